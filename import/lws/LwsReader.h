#pragma once
// lws_reader_c: reads a LightWave scene file ("LWSC", version line 3 or 1) into a scene: it loads
// each object file the scene names through the engine, makes null objects, lights and cameras, reads
// their animation into envelopes, puts lens flares on lights, and sets the ambient light, fog,
// background colour and time range. The two dialects share the records, the main loop, the flares,
// the name de-duplication and the linking; dialect 1 writes colours as integers, envelopes without
// braces with frame numbers, and parents and targets as object numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <deque>
#include <vector>

#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "import/common/TextFileReader.h"
#include "engine/flare/FlareDesc.h"
#include "engine/flare_object/Flare.h"

class camera_c;
class entity_c;
class envelope_c;
class geom_object_c;
class light_c;
class renderer_c;
class scene_c;

class lws_reader_c : public text_file_reader_c {
public:
    explicit lws_reader_c(const CMemoryFile& file);
    ~lws_reader_c() override;

    bool check_header3() { return check_header("3"); }
    bool check_header1() { return check_header("1"); }
    void read_scene3(scene_c& scene, renderer_c* renderer) { read_scene(scene, renderer, 3); }
    void read_scene1(scene_c& scene, renderer_c* renderer) { read_scene(scene, renderer, 1); }

private:
    struct object_record_c {
        std::unique_ptr<geom_object_c> object; // until the scene takes it
        geom_object_c* pointer = nullptr;      // stays valid after that
        int32_t morph_target = 0;              // 1-based object number, 0 = none
    };
    struct item_record_c {
        entity_c* entity = nullptr;
        uint32_t parent = 0; // item id (dialect 3) or object number (dialect 1); 0 = none
        uint32_t target = 0;
    };
    struct light_record_c {
        std::unique_ptr<light_c> light;
        light_c* pointer = nullptr;
        std::unique_ptr<flare_desc_c> desc; // the flare's picture is painted from it
        std::unique_ptr<flare_c> flare;
        flare_c* flare_pointer = nullptr;
        bool distortion = false;
    };

    bool check_header(const char* version);
    void read_scene(scene_c& scene, renderer_c* renderer, int dialect);
    bool keyword(const char* word);
    bool object_keyword(const char* word);
    bool light_keyword(const char* word);
    bool flare_keyword(const char* word);
    bool scene_keyword(const char* word);

    // Values that may be animated.
    void read_value(float* field, entity_c* owner, float scale);
    void read_envelope3(float* field, entity_c* owner, float scale);
    void read_envelope1(float* field, entity_c* owner, float scale);
    void read_motion(entity_c* entity, int channels);
    // The frame, spline kind, tension, continuity and bias that end a dialect-1 key; then, unless
    // `envelope` is null, a new key of it with these and the first `count` of `values`.
    void read_key_shape(envelope_c* envelope, const float* values, int count);
    void read_colour(float* colour);
    void read_end_behaviour(int32_t* behaviour);
    float frame_rate();
    void skip_to(const char* word);
    void expect(const char* word, const char* message);

    void load_object(const char* path, int layer);
    void add_object(geom_object_c* object);
    void add_camera(const char* name);
    void make_flare();
    void finish();
    void make_names_unique();
    void link();
    geom_object_c* object_number(uint32_t n) const;
    entity_c* item(uint32_t id) const;

    scene_c* scene_ = nullptr;
    renderer_c* renderer_ = nullptr;
    int dialect_ = 3;

    std::deque<object_record_c> objects_;
    std::deque<item_record_c> items_;
    std::deque<light_record_c> lights_;
    std::deque<std::unique_ptr<camera_c>> cameras_;

    geom_object_c* current_object_ = nullptr;
    object_record_c* current_object_record_ = nullptr;
    entity_c* current_entity_ = nullptr;
    item_record_c* current_item_ = nullptr;
    light_c* current_light_ = nullptr;
    light_record_c* current_light_record_ = nullptr;
    camera_c* current_camera_ = nullptr;

    int32_t first_frame_ = 1;
    int32_t last_frame_ = 0;
    int32_t frame_step_ = 0;
    float frame_rate_ = 0.0f; // frames per second x frame step
};
