#pragma once
// rts_environment_c: one playing area of a level: a 3D scene with the game objects in it, a camera (the
// view it derives from), the HUD, the order queue and the world simulation state of that area. The
// level makes environments from its "AddEnvironment" commands, ticks them every 0.05 s, renders them
// every frame and hands them the input its own windows pass on. Only the level's current environment
// is active: an inactive one still ticks (its objects and world run) but does not render, takes no
// input and plays no speech.
//
// Every order, whoever gives it (HUD, computer opponent, level script, network, savegame), enters the
// world through the six order operations. Each runs here when there is no command hook or the hook's
// IsExecutedLocally(issued locally) answers true, is sent through the hook when one exists and the
// order was issued locally, and is always appended to the order queue (unfiltered, unclamped).
//
// Objects: ordinary ones are linked at the head, projectiles appended at the tail; the list does not
// own them (an object leaving goes back to its prototype's pool through release()).
//
// Its code, by concern: Environment.cpp (making, loading, activation), EnvironmentTick.cpp (the tick
// and its phases), EnvironmentObjects.cpp (objects entering and leaving), EnvironmentSpatial.cpp (the
// spatial index, its searches and the steering's surroundings), EnvironmentOrders.cpp (the six order
// operations) and EnvironmentPresentation.cpp (scene, frame, camera and speech).
//
// Main thread only.

#include <cfloat>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "base/strings/CCountedString.h"
#include "world/body/BodySurroundings.h"
#include "world/environment/OrderQueue.h"
#include "world/hooks/ObjectArray.h"
#include "world/objects/Object.h"
#include "world/view/View.h"
#include "world/volume/SpatialGrid.h"
#include "world/volume/VolumeList.h"
#include "world/window/WindowList.h"

class CAudioDevice;
class CNetCommandFront;
class CScriptParameters;
class geom_object_c;
class light_c;
class renderer_c;
class rts_camera_motion_c;
class rts_group_c;
class rts_layout_c;
class rts_speech_c;
class rts_world_c;
class scene_c;

// The acoustic presets by index ("NONE" = 26: the effect is off).
constexpr int kAcousticPresetCount = 27;
constexpr int kAcousticPresetNone = 26;
extern const char* const kAcousticPresets[kAcousticPresetCount];

// For steering, the environment answers a body's questions about the world around the object it is
// advancing (rts_body_surroundings_i): the other objects of the environment as neighbours, each marked
// when it moves in the steered object's formation group; the group's share of the spacing as the world
// simulation reports it (its formation radius less its leader's radius); and a new steering goal of a
// lone object reserved in the world's goal list (beside the asked point when that spot is taken). A
// member of a formation group is given the asked point: its group's reservation holds its place. No
// object stands on a ground surface.
//
// The spatial index: every object of the environment has an entry in a grid over the ground plane
// (rts_spatial_grid_c), placed where the object stood when it was added, at the start of each tick's
// object updates, after its own update and whenever it is moved from outside (refresh_index). The
// searches of the tick that ask which objects lie within a distance of a point (the steering's
// neighbours, the guard's search) take the grid's candidates within the distance and hand them on as
// the walk over the list or the units array would meet them: each entry keeps its place in the list
// (the units array holds the units in the list's reverse order), and a search marks its candidates'
// places and reads them back in order, without sorting. So every answer, and the world, is the same as
// without the index (rts_spatial_index_mode).
class rts_environment_c : public rts_view_c, public rts_object_list_c, public rts_body_surroundings_i {
public:
    // One line of the speech log: a spoken text and when it was spoken.
    struct spoken_text_t {
        CCountedString text;
        float tick_time = 0.0f;
        float level_time = 0.0f;
    };

    // Takes an object id; the world simulation state comes from the registered maker. The handles are
    // not owned; audio and hook may be null.
    rts_environment_c(const char* name, rts_layout_c* level, renderer_c* renderer, CAudioDevice* audio,
                      CNetCommandFront* hook);
    ~rts_environment_c() override;

    // ---- loading
    // Reads an "ENVIRONMENT" file; an unknown command is fatal "Unknown command!" (module "RTS").
    void load(const char* file_name);
    // A console line; false for an unknown command or an empty line (reported nowhere).
    bool execute_command(const char* line);
    // The ENVIRONMENT handler: false for a command it does not know.
    bool execute(const CScriptParameters& command);

    // ---- the window event operations (called by the level)
    // Once per tick: tick time and 0.05.
    bool update(float time, float dt);
    // Once per frame.
    void render(float time, float dt, float curtain);
    // Once per frame, after the level's windows: what the HUD draws on top of them (its tooltips and
    // the pointer). Nothing while the environment is not the active one.
    void render_over(float time, float dt, float curtain);
    bool mouse_move(float x, float y, float dx, float dy);
    bool mouse_wheel(float delta) { return hud_.mouse_wheel(delta); }
    bool left_button_down() { return hud_.left_button_down(); }
    bool left_button_up() { return hud_.left_button_up(); }
    bool left_button_click() { return hud_.left_button_click(); }
    bool left_button_double_click() { return hud_.left_button_double_click(); }
    bool right_button_down() { return hud_.right_button_down(); }
    bool right_button_up() { return hud_.right_button_up(); }
    bool right_button_click() { return hud_.right_button_click(); }
    bool right_button_double_click() { return hud_.right_button_double_click(); }
    bool middle_button_down() { return hud_.middle_button_down(); }
    bool middle_button_up() { return hud_.middle_button_up(); }
    bool middle_button_click() { return hud_.middle_button_click(); }
    bool middle_button_double_click() { return hud_.middle_button_double_click(); }
    bool key_down(uint32_t code) { return hud_.key_down(code); }
    bool key_up(uint32_t code) { return hud_.key_up(code); }
    bool key_hit(uint32_t code) { return hud_.key_hit(code); }
    bool key_char(uint32_t code) { return hud_.key_char(code); }
    uint32_t count_faces();
    uint32_t count_visible_faces();

    // Called by the level when it changes its current environment.
    void activate();
    void deactivate();
    bool is_active() const { return active_; }

    // ---- objects
    void add_object(rts_object_c* object) override;
    void remove_object(rts_object_c* object) override;
    const rts_object_array_t& units() const { return units_; }
    const rts_object_array_t& solid_objects() const { return solid_objects_; }
    // The objects that may lie within `distance` (3D) of `centre`: every object nearer is among them, as
    // is every object whose position is not a number; in the order of the object list or of units()
    // (only units then). A superset: the caller applies its exact test. Valid until the next call.
    // Without the index (or for a centre or distance that is not finite) it is the whole list or units().
    enum class near_order_t { list, units };
    // World units: the reach of a nearest-object search's first try (it doubles until it answers).
    static constexpr float kNearestFirstReach = 64.0f;
    const rts_object_array_t& objects_near(const CVector3& centre, float distance, near_order_t order);
    // Whether the last objects_near or any_unit_along narrowed the list (false: it answered or walked the
    // whole list or units()).
    bool last_near_narrowed() const { return near_narrowed_; }
    // The walk "over the object list, among the objects `accept` takes, the nearest to `centre`": the
    // first in list order whose distance |position - centre| is below the best so far, the best starting
    // at `limit` (with `take_first` the first object taken counts whatever its distance). Answers that
    // object (null for none) and its distance in `*distance` (`limit` for none). The index narrows it
    // with widening searches; the answer is the walk's, ties and all. Checked in the checked mode.
    template <class Accept>
    rts_object_c* nearest_object(const CVector3& centre, float limit, bool take_first, Accept&& accept,
                                 float* distance = nullptr);
    // Whether any unit (of units()) passes `test`, where `test` answers false for every unit whose centre
    // lies farther from the segment from `a` to `b` than its radius plus `margin` (3D; the index bounds
    // it on the ground plane). The answer does not depend on the order the units are met in: the index
    // walks only the cells along the segment, from `a` on, and stops at the first unit that passes;
    // without it, every unit. Checked in the checked mode.
    template <class Test> bool any_unit_along(const CVector3& a, const CVector3& b, float margin, Test&& test);
    // Places the object's index entry where the object stands now: called by whatever moves an object
    // of this environment during the tick outside the object's own update.
    void refresh_index(rts_object_c* object);
    // Places every index entry where its object stands now. The searches from outside the tick's object
    // updates (the computer opponent's, the level script's) call it before a batch of searches, since
    // objects may have been moved since the index last saw them. Nothing during the object updates.
    void refresh_index_all()
    {
        if (!updating_objects_)
            index_refresh_all();
    }
    // The index's grid, for tests that look at its layout.
    const rts_spatial_grid_c& spatial_grid() const { return grid_; }
    uint32_t count_selected() const;
    void unselect_all();

    // ---- the six order operations
    // The targets (or the dock, the portal) come first, the objects that carry the order out after them;
    // the world's operations (rts_world_c) take the acting objects first.
    // With `exact` every object is sent to the destination itself, not to a free place near it (a
    // launch chose a free place already).
    void move_group(const rts_object_array_t& objects, const CVector3& destination, bool move_only, bool issued_locally,
                    bool exact = false);
    void dock_object(rts_object_c* target, const rts_object_array_t& objects, bool issued_locally);
    void attack_group_to_group(const rts_object_array_t& targets, const rts_object_array_t& attackers, bool attack_only,
                               bool issued_locally);
    void harvest(const rts_object_array_t& targets, const rts_object_array_t& harvesters, bool issued_locally);
    void teleport_objects(rts_object_c* portal, const rts_object_array_t& objects, bool issued_locally);
    void stop(const rts_object_array_t& objects, bool issued_locally);
    // A point farther from the origin than the radius, scaled onto the sphere of the radius.
    CVector3 clamp_to_radius(const CVector3& point) const;

    // The view's camera request, with the position clamped to the radius first.
    void update_camera(const CVector3& position, const CVector3& rotation, float duration) override;

    // ---- camera motions
    // Takes ownership and appends.
    void add_motion(rts_camera_motion_c* motion);
    // None: fatal "Could not find motion!" (module "RTS", the name).
    rts_camera_motion_c* find_motion(const char* name) const;
    // Nothing when it is the current one; else the old one stops and the new one (if any) starts.
    void set_motion(rts_camera_motion_c* motion);
    rts_camera_motion_c* get_motion() const { return current_motion_; }
    uint32_t get_motion_count() const { return static_cast<uint32_t>(motions_.size()); }

    // ---- speech
    // Logs the cue's text; while active, queues a cue not yet queued, starting it at once when the queue
    // was empty and no cut scene runs. During a cut scene the queue waits: its first cue starts on the
    // first tick after the cut scene has ended.
    void play_speech(rts_speech_c* speech);
    const std::deque<rts_speech_c*>& speech_queue() const { return speech_queue_; }
    const std::vector<spoken_text_t>& speech_log() const { return speech_log_; }
    void clear_speech_log() { speech_log_.clear(); }
    // The log as a savegame gives it back.
    void set_speech_log(std::vector<spoken_text_t> lines) { speech_log_ = std::move(lines); }
    // A line of the game's own (a player who left, a lost host) put into the speech log, so the level's
    // message windows show it as they show spoken texts. Shown only: nothing of the world reads it.
    void post_notice(const char* text);
    void clear_speech_queue() { speech_queue_.clear(); }

    // ---- the scene
    scene_c* get_scene() const { return scene_.get(); }
    // Takes ownership of a scene as "Video" does (tests and the savegame); null removes the scene.
    void set_scene(scene_c* scene);
    float get_near_clip() const;
    // FLT_MAX when the scene's is 0 or there is no scene.
    float get_far_clip() const;
    float get_radius() const { return radius_; }
    light_c* get_sun() const { return sun_; }
    CVector3 get_sun_position() const;
    CVector3 get_sun_direction() const;
    geom_object_c* load_scene_object(const char* name, const char* file_name);
    void add_scene_object(geom_object_c* object);
    void remove_scene_object(geom_object_c* object);
    // Takes a node out of the scene without deleting it (the shapes a game object owns).
    void unlink_scene_object(geom_object_c* object);
    void set_scene_object_parent(geom_object_c* object, geom_object_c* parent);

    // ---- steering
    // The surroundings of `object` for its body's advance (this environment, steering that object).
    rts_body_surroundings_i* surroundings_for(rts_object_c* object);
    CVector3 get_object_position() const override;
    float get_object_radius() const override;
    float get_group_spacing() const override;
    void narrow_neighbours(const rts_way_scope_t& scope) override;
    std::size_t get_neighbour_count() const override;
    rts_body_neighbour_t get_neighbour(std::size_t index) const override;
    rts_body_neighbour_t get_neighbour_place(std::size_t index) const override;
    bool is_way_surely_shut(const rts_way_scope_t& scope, bool skip_own_group) override;
    CVector3 command_goal(const CVector3& destination, bool exact) override;
    // The formation group the steered object moves in, if any.
    const rts_group_c* steered_group() const;
    // How far from the steered object a neighbour of the way search of `scope` may stand (its centre).
    float steering_reach(const rts_way_scope_t& scope) const;
    // Whether two way searches start from one place with one size towards one goal, keeping one spacing.
    static bool same_scope(const rts_way_scope_t& a, const rts_way_scope_t& b);
    // Whether `o` moves in `group` (none: false).
    static bool is_in_group(const rts_object_c& o, const rts_group_c* group);
    // The steered object's neighbour `index` (narrowed or from the walk's list).
    const rts_object_c* neighbour(std::size_t index) const;

    // ---- state
    const CCountedString& get_name() const { return name_; }
    uint32_t get_id() const { return id_; }
    rts_layout_c* get_level() const { return level_; }
    CNetCommandFront* get_hook() const { return hook_; }
    rts_window_list_c& hud() { return hud_; }
    const rts_window_list_c& hud() const { return hud_; }
    rts_order_queue_c& orders() { return orders_; }
    rts_world_c* get_world() const { return world_.get(); }
    int get_audio_environment() const { return audio_environment_; }
    rts_object_c* get_hovered_object() const { return hovered_; }
    float get_hovered_distance() const { return hovered_distance_; }
    // The tick time of the last contact step (-1 before the first).
    double get_contact_clock() const { return contact_clock_; }
    // The time of the last tick as the speech log stamps it.
    float get_speech_time() const { return speech_time_; }
    // A savegame puts both back, so the first tick after a load spans what it would have spanned.
    void set_clocks(double contact_clock, float speech_time)
    {
        contact_clock_ = contact_clock;
        speech_time_ = speech_time;
    }
    rts_volume_list_c& volume_list() { return volume_list_; }

private:
    float quake_strength() const;
    void step_motions(float time);
    void update_objects(float time, float dt);
    // The contact step of the tick: the volumes of the objects that have one are moved to where the
    // objects stand, the collision pass runs over the span since the previous step, and each contact
    // does its impact both ways with the span's length (seconds) as its strength. Every tick, so that a
    // shot that touches its target for a single tick (it destroys itself when it comes to rest there)
    // is never lost between two steps; the strength per second of contact stays that of a step of
    // 0.2 s with strength 0.2.
    void step_contacts(float time, float dt);
    void service_speech_queue();
    // The object under the pointer and its distance from the camera: the ray's hit, else the object
    // whose projected position lies nearest the pointer on screen (pick_hovered_on_screen).
    void pick_hovered();
    void pick_hovered_on_screen();
    void pick_sun();
    static void remove_from(rts_object_array_t& array, rts_object_c* object);
    // The spatial index (see the class comment).
    struct index_entry_t {
        rts_object_c* object = nullptr;
        int64_t list_key = 0;    // ascending in list order; descending in units() order among the units
        bool unit = false;       // in units()
        bool in_snapshot = true; // among the steering's neighbours of this tick's updates
        // The steerings of the object left before it looks for a shut way again: an object whose way
        // its crowd did not shut rarely finds it shut at the next steps (saves the search's cost in a
        // sparse battle). Only the cost depends on it, never an answer.
        uint8_t shut_search_pause = 0;
    };
    const index_entry_t* index_entry_of(const rts_object_c* object) const;
    index_entry_t* index_entry_of(const rts_object_c* object)
    {
        return const_cast<index_entry_t*>(std::as_const(*this).index_entry_of(object));
    }
    void index_add(rts_object_c* object, bool unit);
    void index_remove(rts_object_c* object);
    // Every entry to where its object stands (a new layout when one has left the grid's rectangle), all
    // in the snapshot.
    void index_refresh_all();
    // An entry placed outside the grid's rectangle between the ticks' object updates (a level's objects
    // as it is loaded, a script's placements, a world step run on its own) marks the layout stale: the
    // next search lays the grid out over every object first, rather than answer from the edge cells
    // that hold them all. During the updates the next tick's refresh lays it out.
    void index_note_place(const CVector3& p);
    // Lays the grid out over where every object stands and places every entry there.
    void index_lay_out();
    // Gives every entry a new list key, in list order, with room on both sides: when a key would leave
    // the ranks' range, or the keys have spread (removed objects leave gaps) much wider than the objects
    // they number.
    void index_rekey();
    // The candidates within `reach` (ground plane) of `centre` that `keep` takes, in list order or in
    // units() order (units only), into `out`: marked by their keys' ranks and read back in order, never
    // sorted. False when the grid cannot bound the query.
    template <class Keep>
    bool index_gather(const CVector3& centre, float reach, near_order_t order, bool snapshot_only,
                      const rts_object_c* skip, Keep&& keep, rts_object_array_t& out);
    void check_neighbours(const rts_way_scope_t& scope) const;

    CCountedString name_;
    uint32_t id_;
    rts_layout_c* level_;
    renderer_c* renderer_;
    CAudioDevice* audio_;
    CNetCommandFront* hook_;

    std::vector<std::unique_ptr<rts_camera_motion_c>> motions_;
    rts_camera_motion_c* current_motion_ = nullptr;
    rts_order_queue_c orders_;
    std::vector<spoken_text_t> speech_log_;
    float speech_time_ = 0.0f;
    rts_window_list_c hud_;
    std::deque<rts_speech_c*> speech_queue_; // not owned
    bool speech_front_started_ = false;      // the queue's first cue was started (false: it waits)
    std::unique_ptr<scene_c> scene_;
    float radius_ = 0.0f;
    light_c* sun_ = nullptr;
    int audio_environment_ = kAcousticPresetNone;
    rts_object_array_t units_;         // ordinary objects of a side
    rts_object_array_t solid_objects_; // not projectile, not volatile, not teleporting
    rts_object_c* hovered_ = nullptr;
    float hovered_distance_ = 0.0f;
    rts_volume_list_c volume_list_;
    rts_volume_array_t volumes_; // bound to the volume list each contact step
    double contact_clock_ = -1.0;
    std::unique_ptr<rts_world_c> world_;
    float cursor_x_ = 0.5f;
    float cursor_y_ = 0.5f;
    bool active_ = false;
    // Steering: the objects in list order (rebuilt every tick) and the one being advanced.
    rts_object_array_t neighbours_;
    rts_object_c* steered_ = nullptr;
    std::size_t steered_index_ = 0;
    std::size_t update_cursor_ = 0;
    bool updating_objects_ = false;
    std::vector<index_entry_t> index_entries_; // by slot
    std::vector<uint32_t> index_free_;         // slots to reuse
    rts_spatial_grid_c grid_;
    // The list keys are ranks from 0: a key that would fall below 0 or far beyond the objects' count
    // renumbers them (index_rekey).
    int64_t head_key_ = 0;                 // the list's first key (one less for the next linked at the head)
    int64_t tail_key_ = 0;                 // one more than the list's last key
    std::vector<rts_object_c*> by_rank_;   // the object of each key, or null
    rts_rank_marks_c rank_marks_;          // the ordered searches' candidates, by rank
    std::vector<uint32_t> gathered_slots_; // the entries of a search's cells, before their tests

    float index_radius_ = 0.0f;        // no indexed object is larger (since the last refresh)
    bool index_layout_stale_ = false;  // see index_note_place
    rts_object_array_t near_;          // answer of objects_near
    bool near_narrowed_ = false;       // whether near_ was narrowed by the index
    rts_object_array_t near_steered_;  // the narrowed neighbours of the steered object
    bool neighbours_narrowed_ = false; // the steering reads near_steered_ instead of neighbours_
    bool shut_scope_gathered_ = false; // near_steered_ holds the neighbours of shut_scope_, just searched
    rts_way_scope_t shut_scope_;
    rts_object_array_t scratch_; // reused by the order operations
    rts_object_array_t scratch_targets_;
};

template <class Accept>
rts_object_c* rts_environment_c::nearest_object(const CVector3& centre, float limit, bool take_first, Accept&& accept,
                                                float* distance)
{
    struct result_t {
        rts_object_c* found;
        float best;
        bool unordered; // a distance that is not a number: the walk's answer depends on where it stands
    };
    auto consider = [&](result_t& r, rts_object_c* o) {
        if (!accept(o))
            return;
        const float d = (o->get_position() - centre).Length();
        if (d != d)
            r.unordered = true;
        if ((take_first && r.found == nullptr) || d < r.best) {
            r.found = o;
            r.best = d;
        }
    };
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    result_t answer{nullptr, limit, false};
    bool answered = false;
    // 1. Widening searches: once the best lies within the reach, every object as near or nearer (ties
    //    included) was among the candidates, in list order.
    for (float reach = kNearestFirstReach; mode != kSpatialIndexOff && reach <= FLT_MAX; reach *= 2.0f) {
        const rts_object_array_t& near = objects_near(centre, reach, near_order_t::list);
        result_t r{nullptr, limit, false};
        for (rts_object_c* o : near)
            consider(r, o);
        if (!near_narrowed_) { // the whole list: the walk itself
            answer = r;
            answered = true;
            break;
        }
        if (r.unordered)
            break;
        if ((r.found != nullptr && r.best <= reach) || (r.found == nullptr && !take_first && limit <= reach)) {
            answer = r;
            answered = true;
            break;
        }
    }
    // 2. The walk, when the index could not answer or to check it.
    if (!answered || mode == kSpatialIndexChecked) {
        result_t walk{nullptr, limit, false};
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            consider(walk, o);
        if (answered && (walk.found != answer.found ||
                         (walk.best != answer.best && !(walk.best != walk.best && answer.best != answer.best))))
            rts_spatial_index_differs("nearest object");
        answer = walk;
    }
    if (distance != nullptr)
        *distance = answer.best;
    return answer.found;
}

template <class Test>
bool rts_environment_c::any_unit_along(const CVector3& a, const CVector3& b, float margin, Test&& test)
{
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    auto walk = [&] {
        for (rts_object_c* o : units_)
            if (test(o))
                return true;
        return false;
    };
    near_narrowed_ = false;
    if (mode == kSpatialIndexOff)
        return walk();
    if (index_layout_stale_)
        index_lay_out();
    const float pad = index_radius_ + margin;
    const rts_spatial_grid_c::walk_t answer =
        grid_.visit_segment(a, b, pad + std::fabs(pad) * 1e-4f + 1e-2f, [&](uint32_t slot) {
            const index_entry_t& e = index_entries_[slot];
            return e.unit && test(e.object);
        });
    if (answer == rts_spatial_grid_c::walk_t::unbounded)
        return walk();
    near_narrowed_ = true;
    const bool found = answer == rts_spatial_grid_c::walk_t::stopped;
    if (mode == kSpatialIndexChecked && walk() != found)
        rts_spatial_index_differs("units along a line");
    return found;
}
