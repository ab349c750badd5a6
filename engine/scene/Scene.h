#pragma once
// scene_c: an aggregate that also owns the settings of one rendered view: clear flags, background and
// viewport rectangles, clip planes, ambient light, global intensities, fog, a global reflection map,
// and two lists of screen processes run before and after the objects are drawn. The game renders each
// scene once per frame with the current time.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/effects/Process.h"
#include "engine/scene/Aggregate.h"
#include "engine/scene/Light.h"

class CMemoryFile;
class CScriptLoader;
class CScriptParameters;
class map_c;
class renderer_c;

class scene_c : public aggregate_c {
public:
    // At most this many lights reach the renderer each frame.
    static constexpr int kMaxLights = 8;
    // The smallest near clip depth handed to the renderer: a depth range starting at 0 is not one
    // a depth buffer can hold.
    static constexpr float kMinNearClip = 1.0e-3f;

    scene_c(const char* name, renderer_c* renderer);
    // The aggregate's copy, every setting, clones of the processes and of the reflection map; the
    // selected camera becomes the copy's camera at the same position; the tables start empty.
    scene_c(const scene_c& other);
    ~scene_c() override;

    geom_object_c* clone() const override { return new scene_c(*this); }

    // Draws one frame at this time.
    void render(float time);

    // Reads a scene file: the model scene readers in their order, then "SCENE"; "Unknown file
    // format!" when none accepts.
    static scene_c* load(const char* name, const char* file_name, renderer_c* renderer);
    // The same over a file in memory; null when no reader accepts it.
    static scene_c* create_from_buffer(const char* name, const CMemoryFile& file, renderer_c* renderer);
    // True when the first command of the file is exactly "SCENE".
    static bool test_header(const CMemoryFile& file);
    // Reads another scene file into this scene ("IncludeScene").
    void include(const char* file_name);
    // Loads an object file with the scene's texture settings and inserts it ("LoadObject").
    geom_object_c* load_object(const char* name, const char* file_name, int mesh_options = 0);
    // Runs the commands of a "SCENE" file (after its header) on this scene.
    void read_commands(CScriptLoader& loader);
    // Builds the process of an AddPreProcess / AddPostProcess command.
    process_c* read_process(const CScriptParameters& parameters);

    // Replaces the global reflection map (the old one is deleted).
    void set_background_map(map_c* map);
    map_c* get_background_map() const { return reflection_map_; }

    process_c* find_preprocess(const char* name) const;
    process_c* find_postprocess(const char* name) const;
    void add_preprocess(process_c* p) { pre_processes_.append(p); }
    void add_postprocess(process_c* p) { post_processes_.append(p); }
    void remove_preprocess(process_c* p) { pre_processes_.remove(p); }
    void remove_postprocess(process_c* p) { post_processes_.remove(p); }
    const node_list_c<process_c>& preprocesses() const { return pre_processes_; }
    const node_list_c<process_c>& postprocesses() const { return post_processes_; }

    // Orders the light list by intensity, highest first, and takes at most `limit` lights that can
    // light anything into the light table, with their effective colours.
    void gather_lights(int limit, float global_intensity);
    // Asks every child to prepare its frame into the object table.
    void gather_objects(camera_c* camera);
    // Brings the gathered lights into the space of the matrix and rotation.
    void lights_to_view(const CMatrix34& matrix, const CMatrix3& rotation);

    // The scene's transparency as the game's windows set it: the global object dissolve.
    void set_transparency(float t) { global_object_dissolve = t; }
    float get_transparency() const { return global_object_dissolve; }

    renderer_c* get_renderer() const { return renderer_; }
    camera_c* get_selected_camera() const { return selected_camera_; }
    void select_camera(camera_c* camera) { selected_camera_ = camera; }
    const pointer_table_c<light_c>& light_table() const { return light_table_; }
    const object_table_c& object_table() const { return object_table_; }

    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    float ambient_color[3] = {0.0f, 0.0f, 0.0f};
    float ambient_intensity = 1.0f;
    float effective_ambient[3] = {0.0f, 0.0f, 0.0f};
    float global_object_dissolve = 0.0f;
    float global_light_intensity = 1.0f;
    float global_flare_intensity = 1.0f;
    int32_t flare_size = 0; // 0: chosen per flare
    int32_t specular_map_size = 64;
    float reflection_seam_angle = 0.0f; // radians
    fog_c fog;
    float background_location[2] = {0.0f, 0.0f};
    float background_size[2] = {1.0f, 1.0f};
    float background_color[3] = {0.0f, 0.0f, 0.0f};
    float viewport_location[2] = {0.0f, 0.0f};
    float viewport_size[2] = {1.0f, 1.0f};
    float near_clip_plane = 0.5f;
    float far_clip_plane = 0.0f; // 0: no far limit

protected:
    void camera_removed(camera_c* camera) override;

private:
    bool execute_command(CScriptLoader& loader);

    node_list_c<process_c> pre_processes_;
    node_list_c<process_c> post_processes_;
    map_c* reflection_map_ = nullptr;
    camera_c* selected_camera_ = nullptr;
    pointer_table_c<light_c> light_table_;
    object_table_c object_table_;
    pointer_table_c<light_c> light_order_; // scratch of the light sort, kept between frames
    renderer_c* renderer_;
};
