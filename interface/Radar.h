#pragma once
// rts_radar_c (HUD element "RADAR"): a top-down map of the whole playing area with the objects as
// coloured points, the camera, the radar's region, the focus distance and the last alarm; and a 3D radar
// around the camera with the contacts as stemmed triangles, a horizon, distance and target indicators
// and a read-out of the focus distance (or the radar's radius). It raises spoken alarms when the
// player's base, depots or harvesters are attacked, moves and turns the camera by clicks and drags on
// the map, and widens or narrows the radar's radius with two buttons or two hot keys. While the
// player's side has a negative power balance the radar shows noise and no contacts.
//
// Contacts: the meshes' boxes come from the extents (the map's range, the radar's radius round the
// camera), never from their points. A radar triangle points up while the contact's height in camera space is above -1 and down
// at or below it; its stem runs from the contact's point on the camera's horizontal plane up (or down)
// to the triangle's base. The contact meshes keep their storage between frames and grow only when more
// contacts are needed than ever before.
//
// Scenes, models, font and cues are owned (models through their scenes) and may be null. Main thread
// only.

#include <cfloat>
#include <memory>
#include <vector>

#include "base/math/Vector3.h"
#include "engine/mesh/Mesh.h"
#include "world/window/Window.h"

class geom_object_c;
class renderer_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_speech_c;
class scene_c;
class texture_font_c;

class rts_radar_c : public rts_window_c {
public:
    struct config_t {
        scene_c* background = nullptr;
        scene_c* map = nullptr; // with its "Map Camera"
        float map_x = 0.0f, map_y = 0.0f, map_width = 0.0f, map_height = 0.0f, map_scale = 1.0f;
        geom_object_c* camera_indicator = nullptr;
        float camera_indicator_scale = 1.0f;
        geom_object_c* region_indicator = nullptr;
        float region_indicator_scale = 1.0f;
        geom_object_c* map_distance_indicator = nullptr;
        geom_object_c* event_indicator = nullptr;
        float event_indicator_scale = 1.0f;
        scene_c* map_noise = nullptr;
        scene_c* radar = nullptr; // with its "Radar Camera"
        float radar_x = 0.0f, radar_y = 0.0f, radar_width = 0.0f, radar_height = 0.0f;
        float radar_scale = 1.0f, radar_angle = 0.0f, radius_min = 0.0f, zooming_speed = 0.0f;
        geom_object_c* horizon_indicator = nullptr; // a child of the "Radar Camera"
        geom_object_c* radar_distance_indicator = nullptr;
        geom_object_c* target_indicator = nullptr;
        float target_indicator_scale = 1.0f;
        scene_c* radar_noise = nullptr;
        CVector3 default_colour{1.0f, 1.0f, 1.0f};
        float point_size = 0.0f, line_thickness = 0.0f, triangle_scale = 0.0f, flash_frequency = 0.0f;
        float event_period = 0.0f;
        rts_speech_c* base_attack = nullptr;
        rts_speech_c* depot_attack = nullptr;
        rts_speech_c* harvester_attack = nullptr;
        texture_font_c* font = nullptr;
        float distance_x = 0.0f, distance_y = 0.0f;
        CVector3 distance_colour{1.0f, 1.0f, 1.0f};
        float distance_transparency = 0.0f;
        int32_t distance_step = 1;
        scene_c* buttons = nullptr; // child 0 widens, child 1 narrows
        float dissolve_inactive = 0.0f, dissolve_active = 0.0f, dissolve_selected = 0.0f;
    };

    rts_radar_c(const char* name, rts_layout_c* level, rts_environment_c* environment, renderer_c* renderer,
                const config_t& config);
    ~rts_radar_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float) override { return !over_any(); }
    bool left_button_down() override;
    bool left_button_up() override;
    bool left_button_click() override { return !over_any(); }
    bool left_button_double_click() override { return !over_any(); }
    bool right_button_down() override { return !over_any(); }
    bool right_button_click() override { return !over_any(); }
    bool right_button_double_click() override { return !over_any(); }
    bool middle_button_down() override { return !over_any(); }
    bool middle_button_click() override { return !over_any(); }
    bool middle_button_double_click() override { return !over_any(); }
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;
    // The last alarm (the object it named, where and when), so that a load neither repeats an alarm
    // already given nor holds back one that is due.
    bool write_memory(rts_exact_writer_c& out) const override;
    bool check_memory(rts_exact_reader_c& in) const override;
    void read_memory(rts_exact_reader_c& in) override;

    float get_radius() const { return radius_; }
    float get_map_scale() const { return c_.map_scale; }
    scene_c* get_buttons() const { return buttons_.get(); }
    scene_c* get_background() const { return background_.get(); }
    scene_c* get_map() const { return map_.get(); }
    scene_c* get_radar() const { return radar_.get(); }
    bool is_working() const { return working_; }
    uint32_t get_map_contacts() const { return map_count_; }
    uint32_t get_radar_contacts() const { return radar_count_; }
    uint32_t get_last_alarm_id() const { return alarm_id_; }
    float get_last_alarm_time() const { return alarm_time_; }
    // The read-out's text for a distance: rounded to the nearest step (a step of 0 or less counts as 1).
    static int64_t round_distance(float distance, int32_t step);
    // The world point (x, z) under a pointer position over the map.
    CVector3 map_point(float x, float y) const;

private:
    struct contact_mesh_t {
        mesh_c* mesh = nullptr;
        mesh_c::point_mesh_c* points = nullptr;
        mesh_c::line_mesh_c* lines = nullptr;
        mesh_c::triangle_mesh_c* triangles = nullptr;
        uint32_t capacity = 0;
    };

    bool over_any() const { return map_hovered_ || radar_hovered_; }
    // Whether the object shows as a contact at this time at all (its side or resource, its blinking).
    bool is_shown(const rts_object_c* o, float time) const;
    // One walk over the object list a frame: the contacts of the map (within `range` of the origin) and
    // of the radar (within the radius of the camera), each in list order.
    void collect_contacts(float time, float range);
    void colour_of(const rts_object_c* o, float* out) const;
    void fill_map(float range);
    void fill_radar();
    // The radar mesh's box from the radius round the camera, without walking the points.
    void set_radar_bounds(const CMatrix34& view);
    void grow(contact_mesh_t& m, scene_c* scene, const char* name, uint32_t count, bool radar);
    void place_indicators(float range);
    void alarm(float time);
    struct alarm_memory_t {
        uint32_t id = 0;
        CVector3 position{};
        float time = -FLT_MAX;
    };
    static bool parse_memory(rts_exact_reader_c& in, alarm_memory_t& out);
    int hovered_index() const;
    void pick_button();

    rts_layout_c* level_;
    rts_environment_c* environment_;
    renderer_c* renderer_;
    config_t c_;
    std::unique_ptr<scene_c> background_, map_, map_noise_, radar_, radar_noise_, buttons_;
    std::unique_ptr<rts_speech_c> base_attack_, depot_attack_, harvester_attack_;
    std::unique_ptr<texture_font_c> font_;
    contact_mesh_t map_mesh_, radar_mesh_;
    uint32_t map_count_ = 0, radar_count_ = 0;
    std::vector<const rts_object_c*> map_contacts_, radar_contacts_; // this frame's, reused
    bool map_hovered_ = true;
    bool radar_hovered_ = true;
    float radius_ = 0.0f;
    uint32_t alarm_id_ = 0;
    CVector3 alarm_position_{};
    float alarm_time_ = -FLT_MAX;
    bool working_ = false;
    geom_object_c* hovered_button_ = nullptr;
    float pointer_x_ = 0.5f, pointer_y_ = 0.5f;
    bool left_held_ = false, widen_ = false, narrow_ = false;
};
