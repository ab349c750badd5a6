#pragma once
// What a side's SPECIES file defines besides its constants: object classes (the prototypes a side can
// build and the speeches of its units), characters (the speaking persons of the side) and invention
// classes with their inventions (research that, once applied, runs stored command files against the
// side, its classes, its prototypes and, when asked, its living objects). Each has its own keyword data
// file: OBJECT_CLASS, CHARACTER, INVENTION_CLASS, INVENTION.
//
// A side owns its lists; a class owns its prototypes; an invention class owns its inventions.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/strings/CCountedString.h"
#include "base/strings/CStr.h"
#include "world/objects/Object.h"
#include "world/sound/Speech.h"

class CAudioDevice;
class CNetCommandFront;
class CScriptLoader;
class CScriptParameters;
class geom_object_c;
class renderer_c;
class rts_layout_c;
class rts_species_c;

// The length of a spoken text: blank-line breaks + 1 + one fifteenth of a second per character.
float rts_speech_duration(const char* text);

class rts_object_class_c : public rts_object_list_c {
public:
    rts_object_class_c(const char* name, rts_layout_c* level, rts_species_c* side, renderer_c* resources,
                       CAudioDevice* audio, CNetCommandFront* hook);
    // Deletes its prototypes and speeches.
    ~rts_object_class_c() override;

    bool load_script(const char* file_name);
    void load_block(const char* file_name);
    // The OBJECT_CLASS handler: false for a command it does not know.
    bool execute(const CScriptParameters& command);

    const CCountedString& get_name() const { return name_; }
    rts_species_c* get_species() const { return side_; }
    rts_speech_list_c& requests() { return requests_; }
    rts_speech_list_c& acknowledges() { return acknowledges_; }
    // A prototype of the class or anything made from it is still in the game.
    bool is_referenced() const;

    float priority = 0.0f;

private:
    CCountedString name_;
    rts_layout_c* level_;
    rts_species_c* side_;
    renderer_c* resources_;
    CAudioDevice* audio_;
    CNetCommandFront* hook_;
    rts_speech_list_c requests_;
    rts_speech_list_c acknowledges_;
};

class rts_character_c {
public:
    rts_character_c(const char* name, rts_layout_c* level, rts_species_c* side, renderer_c* resources,
                    CAudioDevice* audio);
    ~rts_character_c();

    bool load_script(const char* file_name);
    void load_block(const char* file_name);
    bool execute(const CScriptParameters& command);
    // A console line: split into a command and run; false for an unknown command or an empty line.
    bool execute_command(const char* line);

    const CCountedString& get_name() const { return name_; }
    rts_speech_list_c& speeches() { return speeches_; }
    geom_object_c* get_icon() const { return icon_; }

    CStr nickname;

private:
    CCountedString name_;
    rts_speech_list_c speeches_;
    rts_layout_c* level_;
    rts_species_c* side_;
    renderer_c* resources_;
    CAudioDevice* audio_;
    geom_object_c* icon_ = nullptr;
};

class rts_invention_class_c;

class rts_invention_c {
public:
    rts_invention_c(const char* name, rts_layout_c* level, rts_species_c* side, rts_invention_class_c* owner,
                    renderer_c* resources, CNetCommandFront* hook);
    ~rts_invention_c();

    bool load_script(const char* file_name);
    void load_block(const char* file_name);
    bool execute(const CScriptParameters& command);

    // Runs the species, class and object scripts (nothing when the class is already researched).
    void apply();
    // Runs the three restore scripts the same way (only when researched).
    void revoke();

    const CCountedString& get_name_key() const { return name_; }
    // The nickname.
    const char* get_name() const { return nickname.c_str(); }
    uint32_t get_id() const { return id_; }
    rts_invention_class_c* get_invention_class() const { return owner_; }
    rts_species_c* get_species() const { return side_; }
    bool is_researched() const { return researched_ != 0; }
    void set_researched(bool value) { researched_ = value ? 1 : 0; }
    geom_object_c* get_icon() const { return icon_; }
    const CStr& get_class_filter() const { return class_filter_; }
    const CStr& get_object_class_filter() const { return object_class_filter_; }
    const CStr& get_type_filter() const { return type_filter_; }
    bool get_clone() const { return clone_ != 0; }

    CStr nickname;
    CStr description;
    float cost = 0.0f;

private:
    void run(CScriptLoader* species_script, CScriptLoader* class_script, CScriptLoader* object_script);

    CCountedString name_;
    uint32_t id_;
    rts_layout_c* level_;
    rts_species_c* side_;
    rts_invention_class_c* owner_;
    renderer_c* resources_;
    CNetCommandFront* hook_;
    std::unique_ptr<CScriptLoader> species_script_, species_restore_;
    std::unique_ptr<CScriptLoader> class_script_, class_restore_;
    CStr class_filter_;
    std::unique_ptr<CScriptLoader> object_script_, object_restore_;
    CStr object_class_filter_;
    CStr type_filter_;
    uint32_t clone_ = 0;
    geom_object_c* icon_ = nullptr;
    uint32_t researched_ = 0;
};

class rts_invention_class_c {
public:
    rts_invention_class_c(const char* name, rts_layout_c* level, rts_species_c* side, renderer_c* resources,
                          CNetCommandFront* hook);
    ~rts_invention_class_c();

    bool load_script(const char* file_name);
    void load_block(const char* file_name);
    bool execute(const CScriptParameters& command);

    const CCountedString& get_name() const { return name_; }
    rts_species_c* get_species() const { return side_; }
    // Any of its inventions is researched.
    bool is_researched() const;
    // None: fatal "Could not find invention!" (module "RTS", the name).
    rts_invention_c* find_invention(const char* name) const;
    // The first of that id, or null.
    rts_invention_c* find_invention_by_id(uint32_t id) const;
    const std::vector<std::unique_ptr<rts_invention_c>>& inventions() const { return inventions_; }

private:
    CCountedString name_;
    std::vector<std::unique_ptr<rts_invention_c>> inventions_;
    rts_layout_c* level_;
    rts_species_c* side_;
    renderer_c* resources_;
    CNetCommandFront* hook_;
};
