/*
 * Loads the scripted definitions of object classes, characters, invention classes and inventions.
 * Each type's execute handles one parsed command, picked by keyword in any letter case, and
 * returns false for an unknown one. load_script hands the file's first command (the top keyword)
 * and then the rest to execute, while load_block passes each command through rts_load_block.
 * Removals are refused with a warning while the level, an environment or the side still uses the
 * item. An invention keeps readers for species, class and object scripts and their restore
 * scripts, which apply and revoke run through run with the invention's filters.
 */
#include "world/objects/ObjectClass.h"

#include <algorithm>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "base/strings/StrUtil.h"
#include "engine/objects/GeomObject.h"
#include "script/loader/ScriptLoader.h"
#include "world/environment/Environment.h"
#include "world/level/CommandFile.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace {

// Keywords compare without regard to letter case, so "priority" and "PRIORITY" both select the
// Priority command.
bool is_class_command(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

// A filter passes every name when empty, else the equal name (any letter case).
bool passes(const CStr& filter, const char* name)
{
    return filter.IsEmpty() || StrCmpNoCase(filter.c_str(), name) == 0;
}

// A reader over the file, or none for a missing or empty file (applying it then changes nothing). The
// existence query comes first: the size query of an absent name is the file system's fatal report.
std::unique_ptr<CScriptLoader> open_reader(const char* file_name)
{
    // A null reader makes run skip that stage, so a missing or empty script file simply has no
    // effect.
    if (file_name == nullptr || *file_name == '\0' || !FileShell::FileExists(file_name) ||
        FileShell::GetFileSize(file_name) == 0)
        return nullptr;
    return std::make_unique<CScriptLoader>(file_name);
}

// The first command of a file handed to the handler (the top keyword); then the loop over the rest.
template <class T> bool load_script_of(T& self, const char* file_name)
{
    bool answer = false;
    CScriptLoader loader(file_name);
    if (loader.NextCommand() != nullptr) {
        // The return value tells only whether the top keyword was accepted; a file with no command
        // at all returns false.
        answer = self.execute(loader);
        if (!answer)
            ErrorLog::Fatal("RTS", loader.GetCommandName(), "Unknown command!");
        // Every later command must be known too; an unknown one is reported by name, but it does
        // not change the value returned.
        while (loader.NextCommand() != nullptr)
            if (!self.execute(loader))
                ErrorLog::Fatal("RTS", loader.GetCommandName(), "Unknown command!");
    }
    return answer;
}

// A speech still queued to be spoken, by the level or by an environment.
bool speech_in_use(const rts_layout_c* level, const rts_speech_c* speech)
{
    if (level == nullptr)
        return false;
    if (level->is_announced(nullptr, speech))
        return true;
    // Each environment keeps its own speech queue, so every queue is searched; a match in any one
    // counts as in use.
    for (const auto& environment : level->environments()) {
        const auto& queue = environment->speech_queue();
        if (std::find(queue.begin(), queue.end(), speech) != queue.end())
            return true;
    }
    return false;
}

// Removes a speech from its list unless it is still queued (then a warning).
void remove_speech(rts_speech_list_c& list, const rts_layout_c* level, const char* name)
{
    rts_speech_c* speech = list.find(name);
    // The speech stays in the list while it is announced or queued, so a queue entry is never left
    // pointing at a deleted speech.
    if (speech_in_use(level, speech))
        ErrorLog::Warning("RTS", speech->get_name().c_str(), "Speech still in use, not removed!");
    else
        list.remove(speech);
}

} // namespace

// One second per paragraph plus about 0.0667 s (one fifteenth) per character. For example,
// "Hi\n\nGo" has six characters and one break, giving 2 + 6 × 0.0667 ≈ 2.4 s. A null text gives 1
// s.
float rts_speech_duration(const char* text)
{
    if (text == nullptr)
        return 1.0f;
    int breaks = 0;
    std::size_t length = 0;
    // Reading p[1] stays inside the string because p[0] is a newline and not the terminator. Three
    // newlines in a row count as two breaks, since the pairs overlap.
    for (const char* p = text; *p != '\0'; ++p, ++length)
        if (p[0] == '\n' && p[1] == '\n')
            ++breaks;
    return static_cast<float>(breaks + 1) + static_cast<float>(length) * 0.06666667f;
}

// ---- object class

rts_object_class_c::rts_object_class_c(const char* name, rts_layout_c* level, rts_species_c* side,
                                       renderer_c* resources, CAudioDevice* audio, CNetCommandFront* hook)
    : name_(name), level_(level), side_(side), resources_(resources), audio_(audio), hook_(hook)
{}

rts_object_class_c::~rts_object_class_c()
{
    // Each prototype is unlinked before it is deleted, so the list never holds a freed node. The
    // loop ends when the head is null.
    while (rts_object_c* prototype = get_head()) {
        unlink(prototype);
        delete prototype;
    }
    // The class owns its speech lists and frees them after the prototypes are gone.
    acknowledges_.destroy();
    requests_.destroy();
}

bool rts_object_class_c::load_script(const char* file_name) { return load_script_of(*this, file_name); }

void rts_object_class_c::load_block(const char* file_name)
{
    // Each command of the block goes to execute. Its result goes back to rts_load_block, which
    // handles an unrecognised command.
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_object_class_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (is_class_command(c, "OBJECT_CLASS")) {
        // the top keyword
    } else if (is_class_command(c, "Priority")) {
        priority = static_cast<float>(p.GetParameterFloat(1));
    } else if (is_class_command(c, "AddObject")) {
        // Parameter 1 names the prototype and parameter 2 is its block file, loaded before the
        // prototype joins the class. From then on the class owns it and deletes it on removal or
        // in its destructor.
        auto* prototype = new rts_object_c(p.GetParameter(1), level_, side_, this, resources_, audio_, hook_);
        prototype->load_block(p.GetParameter(2));
        add_object(prototype);
    } else if (is_class_command(c, "RemoveObject")) {
        rts_object_c* prototype = find_object(p.GetParameter(1));
        // A prototype the level still uses stays in the class. Otherwise it is unlinked first and
        // then deleted.
        if (rts_object_prototype_in_use(level_, prototype)) {
            ErrorLog::Warning("RTS", prototype->name.c_str(), "Object still in use, not removed!");
        } else {
            remove_object(prototype);
            delete prototype;
        }
    } else if (is_class_command(c, "AddRequest")) {
        // Requests and acknowledgements are speeches built from a name and an audio parameter,
        // with no text and zero duration.
        requests_.add(new rts_speech_c(p.GetParameter(1), level_, audio_, nullptr, p.GetParameter(2), 0.0f, false));
    } else if (is_class_command(c, "RemoveRequest")) {
        remove_speech(requests_, level_, p.GetParameter(1));
    } else if (is_class_command(c, "AddAcknowledge")) {
        acknowledges_.add(new rts_speech_c(p.GetParameter(1), level_, audio_, nullptr, p.GetParameter(2), 0.0f, false));
    } else if (is_class_command(c, "RemoveAcknowledge")) {
        remove_speech(acknowledges_, level_, p.GetParameter(1));
    } else {
        return false;
    }
    // True marks the command as recognised, so the loaders do not report it.
    return true;
}

bool rts_object_class_c::is_referenced() const
{
    // A class counts as referenced when any of its prototypes is in use, or when any live object
    // in any environment belongs to it. Without a level, only the prototype check runs.
    for (rts_object_c* prototype = get_head(); prototype != nullptr; prototype = prototype->get_next())
        if (rts_object_prototype_in_use(level_, prototype))
            return true;
    if (level_ != nullptr)
        for (const auto& environment : level_->environments())
            for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (o->get_object_class() == this)
                    return true;
    return false;
}

// ---- character

rts_character_c::rts_character_c(const char* name, rts_layout_c* level, rts_species_c* side, renderer_c* resources,
                                 CAudioDevice* audio)
    : nickname(name), name_(name), level_(level), side_(side), resources_(resources), audio_(audio)
{}

rts_character_c::~rts_character_c()
{
    // The character owns its speeches and its icon.
    speeches_.destroy();
    delete icon_;
}

bool rts_character_c::load_script(const char* file_name) { return load_script_of(*this, file_name); }

void rts_character_c::load_block(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_character_c::execute_command(const char* line)
{
    CScriptParameters command;
    // A null line or one that fails to parse returns false without reaching execute.
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

bool rts_character_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (is_class_command(c, "CHARACTER")) {
        // the top keyword
    } else if (is_class_command(c, "Nickname")) {
        nickname = p.GetParameter(1);
    } else if (is_class_command(c, "Icon")) {
        // The old icon is freed before it is replaced, so repeated Icon commands keep only the
        // last picture.
        delete icon_;
        icon_ = geom_object_c::load_interface_picture("Icon", p.GetParameter(1), resources_);
    } else if (is_class_command(c, "AddSpeech")) {
        const char* text = p.GetParameter(2);
        const char* time = p.FindNamedParameter("TIME");
        // The duration is measured from the TIME text when one is given, and from the speech text
        // otherwise.
        const float duration = rts_speech_duration(time != nullptr ? time : text);
        speeches_.add(
            new rts_speech_c(p.GetParameter(1), level_, audio_, text, p.FindNamedParameter("AUDIO"), duration, true));
    } else if (is_class_command(c, "RemoveSpeech")) {
        remove_speech(speeches_, level_, p.GetParameter(1));
    } else {
        return false;
    }
    return true;
}

// ---- invention class

rts_invention_class_c::rts_invention_class_c(const char* name, rts_layout_c* level, rts_species_c* side,
                                             renderer_c* resources, CNetCommandFront* hook)
    : name_(name), level_(level), side_(side), resources_(resources), hook_(hook)
{}

// Clearing the vector destroys every invention through its unique_ptr.
rts_invention_class_c::~rts_invention_class_c() { inventions_.clear(); }

bool rts_invention_class_c::load_script(const char* file_name) { return load_script_of(*this, file_name); }

void rts_invention_class_c::load_block(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_invention_class_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (is_class_command(c, "INVENTION_CLASS")) {
        // the top keyword
    } else if (is_class_command(c, "AddInvention")) {
        // The invention is loaded from the block named by parameter 2 and then owned by the
        // class's vector.
        auto invention = std::make_unique<rts_invention_c>(p.GetParameter(1), level_, side_, this, resources_, hook_);
        invention->load_block(p.GetParameter(2));
        inventions_.push_back(std::move(invention));
    } else if (is_class_command(c, "RemoveInvention")) {
        rts_invention_c* invention = find_invention(p.GetParameter(1));
        // An invention the side still counts in its research is kept. Otherwise it is erased by
        // pointer identity, which destroys it.
        if (side_ != nullptr && side_->count_research_of(invention) > 0) {
            ErrorLog::Warning("RTS", invention->get_name_key().c_str(), "Invention still in use, not removed!");
        } else {
            inventions_.erase(std::remove_if(inventions_.begin(), inventions_.end(),
                                             [&](const auto& i) { return i.get() == invention; }),
                              inventions_.end());
        }
    } else {
        return false;
    }
    return true;
}

bool rts_invention_class_c::is_researched() const
{
    // One researched invention is enough. apply relies on this to stop running the scripts once
    // any invention of the class counts as researched.
    return std::any_of(inventions_.begin(), inventions_.end(), [](const auto& i) { return i->is_researched(); });
}

rts_invention_c* rts_invention_class_c::find_invention(const char* invention_name) const
{
    for (const auto& i : inventions_)
        if (StrCmpNoCase(i->get_name_key().c_str(), invention_name) == 0)
            return i.get();
    // A missing name is fatal. The null return follows only if the error report returns.
    ErrorLog::Fatal("RTS", invention_name, "Could not find invention!");
    return nullptr;
}

rts_invention_c* rts_invention_class_c::find_invention_by_id(uint32_t id) const
{
    // Unlike find_invention, a missing id is not an error: the caller receives null.
    for (const auto& i : inventions_)
        if (i->get_id() == id)
            return i.get();
    return nullptr;
}

// ---- invention

rts_invention_c::rts_invention_c(const char* name, rts_layout_c* level, rts_species_c* side,
                                 rts_invention_class_c* owner, renderer_c* resources, CNetCommandFront* hook)
    : nickname(name), name_(name), id_(rts_next_object_id()), level_(level), side_(side), owner_(owner),
      resources_(resources), hook_(hook)
{}

// The invention owns its icon.
rts_invention_c::~rts_invention_c() { delete icon_; }

bool rts_invention_c::load_script(const char* file_name) { return load_script_of(*this, file_name); }

void rts_invention_c::load_block(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_invention_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (is_class_command(c, "INVENTION")) {
        // the top keyword
    } else if (is_class_command(c, "Nickname")) {
        nickname = p.GetParameter(1);
    } else if (is_class_command(c, "Description")) {
        description = p.GetParameter(1);
    } else if (is_class_command(c, "SpeciesScript")) {
        // The scripts are opened when the invention is loaded. The RESTORE named parameter gives
        // the script that revoke runs.
        species_script_ = open_reader(p.GetParameter(1));
        species_restore_ = open_reader(p.FindNamedParameter("RESTORE"));
    } else if (is_class_command(c, "ObjectClassScript")) {
        class_script_ = open_reader(p.GetParameter(1));
        class_restore_ = open_reader(p.FindNamedParameter("RESTORE"));
        // CLASS limits the class script to classes with that name.
        class_filter_ = p.FindNamedParameter("CLASS");
    } else if (is_class_command(c, "ObjectScript")) {
        object_script_ = open_reader(p.GetParameter(1));
        object_restore_ = open_reader(p.FindNamedParameter("RESTORE"));
        object_class_filter_ = p.FindNamedParameter("CLASS");
        type_filter_ = p.FindNamedParameter("TYPE");
        // A nonzero CLONE also applies the object script to live objects, not just to prototypes.
        clone_ = static_cast<uint32_t>(p.GetNamedParameterIntDefault("CLONE", 0));
    } else if (is_class_command(c, "Icon")) {
        delete icon_;
        icon_ = geom_object_c::load_interface_picture("Icon", p.GetParameter(1), resources_);
    } else if (is_class_command(c, "Cost")) {
        cost = static_cast<float>(p.GetParameterFloat(1));
    } else {
        return false;
    }
    return true;
}

// The stages run in a fixed order: side, classes, prototypes, then live objects. A null reader
// skips its own stage only, except that a null object script also ends the walk before the live
// objects.
void rts_invention_c::run(CScriptLoader* species_script, CScriptLoader* class_script, CScriptLoader* object_script)
{
    if (side_ == nullptr)
        return;
    // Species commands are executed by the side itself.
    if (species_script != nullptr)
        rts_run_commands(*species_script, [this](const CScriptParameters& p) { return side_->execute(p); });
    if (class_script != nullptr)
        for (const auto& object_class : side_->object_classes())
            if (passes(class_filter_, object_class->get_name().c_str()))
                rts_run_commands(*class_script,
                                 [&object_class](const CScriptParameters& p) { return object_class->execute(p); });
    if (object_script == nullptr)
        return;
    // Prototypes are chosen by two filters: their class name must pass CLASS and their own name
    // must pass TYPE.
    for (const auto& object_class : side_->object_classes()) {
        if (!passes(object_class_filter_, object_class->get_name().c_str()))
            continue;
        for (rts_object_c* prototype = object_class->get_head(); prototype != nullptr;
             prototype = prototype->get_next())
            if (passes(type_filter_, prototype->name.c_str()))
                rts_run_commands(*object_script,
                                 [prototype](const CScriptParameters& p) { return prototype->execute(p); });
    }
    // Without CLONE, or without a level to walk, only the prototypes are changed.
    if (clone_ == 0 || level_ == nullptr)
        return;
    for (const auto& environment : level_->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            // Only objects of the invention's own side that belong to a class are changed. The
            // same class and type filters apply, with the type taken from the object's prototype
            // name.
            if (o->side != side_ || o->get_object_class() == nullptr)
                continue;
            if (passes(object_class_filter_, o->get_object_class()->get_name().c_str()) &&
                passes(type_filter_, o->get_prototype()->name.c_str()))
                rts_run_commands(*object_script, [o](const CScriptParameters& p) { return o->execute(p); });
        }
}

void rts_invention_c::apply()
{
    // When the owning class already counts as researched, nothing runs and researched_ is left as
    // it is.
    if (owner_ != nullptr && owner_->is_researched())
        return;
    run(species_script_.get(), class_script_.get(), object_script_.get());
    // The flag is set after the scripts run. revoke depends on it.
    researched_ = 1;
}

void rts_invention_c::revoke()
{
    // Revoke acts only after a successful apply. It runs the restore readers through the same
    // filters and then clears the flag, so a second revoke does nothing.
    if (researched_ == 0)
        return;
    run(species_restore_.get(), class_restore_.get(), object_restore_.get());
    researched_ = 0;
}
