#include "world/environment/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/AudioDevice.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "base/timer/FrameProfile.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "script/loader/ScriptLoader.h"
#include "world/behaviour/Behaviour.h"
#include "world/blocks/WindowBlocks.h"
#include "world/body/BodySteering.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/NetCommandFront.h"
#include "world/level/CommandFile.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"
#include "world/view/CameraMotion.h"

const char* const kAcousticPresets[kAcousticPresetCount] = {
    "GENERIC",      "PADDED_CELL", "ROOM",    "BATHROOM",  "LIVING_ROOM",      "STONE_ROOM", "AUDITORIUM",
    "CONCERT_HALL", "CAVE",        "ARENA",   "HANGAR",    "CARPETED_HALLWAY", "HALLWAY",    "STONE_CORRIDOR",
    "ALLEY",        "FOREST",      "CITY",    "MOUNTAINS", "QUARRY",           "PLAIN",      "PARKING_LOT",
    "SEWER_PIPE",   "UNDERWATER",  "DRUGGED", "DIZZY",     "PSYCHOTIC",        "NONE"};

namespace {

bool is_environment_command(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

// ---- the order tests

bool can_attack(const rts_object_c& o) { return o.can_attack(); }

bool may_dock_at(const rts_object_c& o, const rts_object_c& target)
{
    if (o.has_class(OBJECT_SINGLE) || o.is_gone() || target.is_gone() || !o.is_same_side(target))
        return false;
    const bool kind_fits =
        (target.has_class(OBJECT_DEPOT) && o.has_class(OBJECT_HARVESTER)) || target.has_class(OBJECT_TRANSPORTER);
    return kind_fits && o.radius <= target.dock_radius;
}

bool fits_portal(const rts_object_c& o, const rts_object_c& portal)
{
    return !o.has_class(OBJECT_SINGLE) && !o.is_gone() && !portal.is_gone() && portal.has_class(OBJECT_PORTAL) &&
           o.radius <= portal.portal_radius;
}

bool may_harvest(const rts_object_c& h, const rts_object_c& target)
{
    if (target.is_destroyed() || !target.has_arrived())
        return false;
    if (h.is_gone() || !h.has_class(OBJECT_HARVESTER) || h.fill_fraction == 1.0f || h.side == nullptr)
        return false;
    if (target.side != nullptr && !h.side->is_enemy(target.side))
        return false;
    if (target.resource_kind == 0) {
        if (!h.has_class(OBJECT_PARASITIC))
            return false;
    } else if (!(h.side->get_resource_quality(&target) > 0.0f)) {
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (!(h.get_motion_limit(i) >= 1.5f * target.get_motion_limit(i)))
            return false;
    return true;
}

void push_unique(rts_object_array_t& array, rts_object_c* o)
{
    if (std::find(array.begin(), array.end(), o) == array.end())
        array.push_back(o);
}

} // namespace

rts_environment_c::rts_environment_c(const char* name, rts_layout_c* level, renderer_c* renderer, CAudioDevice* audio,
                                     CNetCommandFront* hook)
    : rts_view_c(renderer, audio), name_(name), id_(rts_next_object_id()), level_(level), renderer_(renderer),
      audio_(audio), hook_(hook), hud_(name), world_(world_simulation::make_world(this))
{}

rts_environment_c::~rts_environment_c()
{
    deactivate();
    while (rts_object_c* o = get_head()) {
        remove_object(o);
        o->release();
    }
    world_.reset();
    speech_queue_.clear();
    set_camera(nullptr);
    scene_.reset();
    // The HUD list deletes its elements; the motions go with their list.
    current_motion_ = nullptr;
    motions_.clear();
}

// ---- loading

void rts_environment_c::load(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_environment_c::execute_command(const char* line)
{
    CScriptParameters command;
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

bool rts_environment_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (c == nullptr)
        return false;
    if (is_environment_command(c, "ENVIRONMENT")) {
    } else if (is_environment_command(c, "Video")) {
        const char* file = p.GetParameter(1);
        set_scene(nullptr);
        set_scene(scene_c::load("Environment", file, renderer_));
    } else if (is_environment_command(c, "AudioEnvironment")) {
        const char* preset = p.GetParameter(1);
        audio_environment_ = kAcousticPresetNone;
        for (int i = 0; i < kAcousticPresetCount; ++i)
            if (is_environment_command(preset, kAcousticPresets[i])) {
                audio_environment_ = i;
                break;
            }
    } else if (is_environment_command(c, "Float")) {
        set_float_scene(scene_c::load("Float", p.GetParameter(1), renderer_));
    } else if (is_environment_command(c, "Quake")) {
        set_quake_scene(scene_c::load("Quake", p.GetParameter(1), renderer_));
    } else if (is_environment_command(c, "AddMotion")) {
        const char* name = p.GetParameter(1);
        add_motion(new rts_camera_motion_c(name, p.GetParameter(2), renderer_));
    } else if (is_environment_command(c, "RemoveMotion")) {
        rts_camera_motion_c* motion = find_motion(p.GetParameter(1));
        if (motion == current_motion_)
            set_motion(nullptr);
        release_motion(motion);
        motions_.erase(
            std::find_if(motions_.begin(), motions_.end(), [&](const auto& m) { return m.get() == motion; }));
    } else if (is_environment_command(c, "AddWindow")) {
        hud_.add(window_blocks::make_hud_element(p, this));
    } else if (is_environment_command(c, "RemoveWindow")) {
        rts_window_c* window = hud_.find(p.GetParameter(1));
        hud_.remove(window);
        delete window;
    } else {
        return false;
    }
    return true;
}

void rts_environment_c::set_scene(scene_c* scene)
{
    if (scene == nullptr) {
        set_camera(nullptr);
        sun_ = nullptr;
        scene_.reset();
        return;
    }
    scene_.reset(scene);
    scene->set_time_range(0.0f, 0.0f, FLT_MAX, false);
    if (!(scene->far_clip_plane > 0.0f))
        ErrorLog::Fatal("RTS", scene->get_name(), "Far clip plane not defined!");
    radius_ = scene->far_clip_plane * 0.5f;
    pick_sun();
    set_camera(scene->cameras().head());
}

void rts_environment_c::pick_sun()
{
    sun_ = nullptr;
    int shining = 0;
    for (light_c* l = scene_->lights().head(); l != nullptr; l = l->next) {
        if (!(l->intensity > 0.0f))
            continue;
        ++shining;
        if (!l->is_distant())
            ErrorLog::Warn("RTS", l->get_name(), "Non-distant shining light!");
        if (sun_ == nullptr || l->intensity > sun_->intensity)
            sun_ = l;
    }
    if (shining > 1) {
        const CCountedString message = CCountedString::Format("%d shining lights!", shining);
        ErrorLog::Warn("RTS", scene_->get_name(), message.c_str());
    }
}

// ---- ticks and frames

float rts_environment_c::quake_strength() const
{
    float s = 0.0f;
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next()) {
        if (o->side == nullptr || o->is_projectile() || !o->is_explosion_running())
            continue;
        const float distance = (o->position - get_camera_position()).Length();
        if (distance > 0.0f)
            s += o->get_shake() * o->radius / distance;
    }
    return s;
}

void rts_environment_c::step_motions(float time)
{
    bool all_going = true;
    for (const auto& m : motions_)
        if (!m->step(time))
            all_going = false;
    if (!all_going)
        set_motion(nullptr);
}

bool rts_environment_c::update(float time, float dt)
{
    speech_time_ = time;                                  // 1.
    step_motions(time);                                   // 2.
    update_view(time, current_motion_, quake_strength()); // 3.
    update_objects(time, dt);                             // 4.
    world_->update(this, time, dt);                       // 5.
    step_contacts(time, dt);                              // 6.
    service_speech_queue();                               // 7.
    return true;
}

void rts_environment_c::update_objects(float time, float dt)
{
    index_refresh_all();
    neighbours_.clear();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        neighbours_.push_back(o);
    updating_objects_ = true;
    update_cursor_ = 0;
    for (rts_object_c* o = get_head(); o != nullptr;) {
        rts_object_c* next = o->get_next();
        if (!o->update(this, time, dt)) {
            remove_object(o); // also out of the neighbours
            o->release();
        } else {
            if (o->is_destroyed() && !o->is_projectile()) {
                scratch_.assign(1, o);
                world_->stop_command(scratch_, this);
                world_->remove_object(o);
            }
            refresh_index(o);
            ++update_cursor_;
        }
        o = next;
    }
    updating_objects_ = false;
    steered_ = nullptr;
}

void rts_environment_c::step_contacts(float time, float dt)
{
    const double from = contact_clock_ >= 0.0 ? contact_clock_ : static_cast<double>(time) - dt;
    if (!(static_cast<double>(time) > from))
        return;
    contact_clock_ = time;
    volumes_.clear();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        if (o->has_collision_volume()) {
            o->refresh_volume();
            volumes_.push_back(o->get_volume());
        }
    if (volumes_.empty())
        return;
    volume_list_.bind(&volumes_, static_cast<float>(from), time, false);
    const float strength = static_cast<float>(static_cast<double>(time) - from);
    for (const rts_contact_c& c : volume_list_.collide()) {
        c.first->apply_impact(c.second, strength);
        c.second->apply_impact(c.first, strength);
    }
}

// ---- steering

rts_body_surroundings_i* rts_environment_c::surroundings_for(rts_object_c* object)
{
    neighbours_narrowed_ = false;
    shut_scope_gathered_ = false;
    if (!updating_objects_) {
        neighbours_.clear();
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            neighbours_.push_back(o);
    }
    steered_ = object;
    if (updating_objects_ && update_cursor_ < neighbours_.size() && neighbours_[update_cursor_] == object) {
        steered_index_ = update_cursor_;
    } else {
        auto it = std::find(neighbours_.begin(), neighbours_.end(), object);
        steered_index_ = static_cast<std::size_t>(it - neighbours_.begin());
    }
    return this;
}

CVector3 rts_environment_c::get_object_position() const { return steered_ ? steered_->position : CVector3(); }

float rts_environment_c::get_object_radius() const { return steered_ ? steered_->radius : 0.0f; }

void rts_environment_c::narrow_neighbours(const rts_way_scope_t& scope)
{
    // The search for a shut way has just gathered them for this scope.
    neighbours_narrowed_ = shut_scope_gathered_ && same_scope(scope, shut_scope_);
    shut_scope_gathered_ = false;
    if (neighbours_narrowed_)
        return;
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    if (mode == kSpatialIndexOff || steered_ == nullptr)
        return;
    // Each candidate within the steering's reach is kept when it may block the way (a position that is
    // not finite passes the reach).
    const float own = scope.spacing + scope.radius;
    const float scale = std::fabs(scope.spacing) + std::fabs(scope.radius);
    auto may_block = [&](const rts_object_c& o) {
        const float within = own + o.radius;
        const float room = within + (scale + std::fabs(o.radius)) * 1e-4f + 1e-2f;
        const CVector3 d = o.position - scope.position;
        return !(d.Dot(d) > room * room) && rts_way_may_block(scope, o.position, o.radius);
    };
    if (!index_gather(scope.position, steering_reach(scope), near_order_t::list, updating_objects_, steered_, may_block,
                      near_steered_))
        return;
    neighbours_narrowed_ = true;
    if (mode == kSpatialIndexChecked)
        check_neighbours(scope);
}

void rts_environment_c::check_neighbours(const rts_way_scope_t& scope) const
{
    // The neighbours that may block the way, in the order the steering meets them: the walk's and the
    // index's.
    auto counts = [&](const rts_object_c* o) { return rts_way_may_block(scope, o->position, o->radius); };
    std::size_t at = 0;
    for (std::size_t i = 0; i < neighbours_.size(); ++i) {
        if (i == steered_index_ || !counts(neighbours_[i]))
            continue;
        while (at < near_steered_.size() && !counts(near_steered_[at]))
            ++at;
        if (at == near_steered_.size() || near_steered_[at] != neighbours_[i])
            rts_spatial_index_differs("steering neighbours");
        ++at;
    }
    for (; at < near_steered_.size(); ++at)
        if (counts(near_steered_[at]))
            rts_spatial_index_differs("steering neighbours");
}

// The steerings an object skips the search for a shut way after a search that found its way open.
constexpr uint8_t kShutSearchPause = 7;

bool rts_environment_c::is_way_surely_shut(const rts_way_scope_t& scope, bool skip_own_group)
{
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    if (mode == kSpatialIndexOff || steered_ == nullptr || !(scope.distance > 0.0f))
        return false;
    index_entry_t* own = index_entry_of(steered_);
    if (own != nullptr && own->shut_search_pause > 0) {
        --own->shut_search_pause;
        return false;
    }
    if (index_layout_stale_)
        index_lay_out();
    // The neighbours the steering counts (as narrow_neighbours finds them), in the cells' order, until
    // those met shut every way.
    const rts_group_c* group = skip_own_group ? steered_group() : nullptr;
    rts_way_candidates_c candidates(scope.straight);
    float stretch[kRtsWayCandidates] = {};
    std::size_t added = 0;
    bool shut = false;
    // Those met are marked by their list keys: when they do not shut the way, they are the narrowed
    // neighbours the search reads next (every neighbour that adds to the sums), in order.
    const bool visited = grid_.visit(scope.position, steering_reach(scope), [&](uint32_t slot) {
        const index_entry_t& e = index_entries_[slot];
        if (shut || e.object == steered_ || (updating_objects_ && !e.in_snapshot))
            return;
        rts_way_sphere_t sphere;
        const unsigned rings = rts_way_blocking(scope, e.object->position, e.object->radius, sphere);
        if (rings == 0 || (group != nullptr && is_in_group(*e.object, group)))
            return;
        rank_marks_.mark(static_cast<std::size_t>(e.list_key));
        rts_way_add_stretch(candidates, rings, sphere, stretch);
        ++added;
        if (added % 8 == 0)
            shut = rts_way_surely_shut(scope, stretch, added);
    });
    shut = shut || rts_way_surely_shut(scope, stretch, added);
    near_steered_.clear();
    rank_marks_.drain(false, [&](std::size_t rank) { near_steered_.push_back(by_rank_[rank]); });
    // The checked mode narrows again, and compares with the walk.
    shut_scope_gathered_ = visited && !shut && mode != kSpatialIndexChecked;
    shut_scope_ = scope;
    if (shut && mode == kSpatialIndexChecked) {
        narrow_neighbours(scope);
        const rts_way_t way = rts_find_way(scope, *this, skip_own_group);
        if (way.free() || way.straight_blocked < kRtsFreeWayFraction)
            rts_spatial_index_differs("shut way");
    }
    if (own != nullptr)
        own->shut_search_pause = shut ? 0 : kShutSearchPause;
    return shut;
}

float rts_environment_c::steering_reach(const rts_way_scope_t& scope) const
{
    // A neighbour counts when |centre distance| - both radii <= spacing: its centre lies within the
    // spacing plus both radii, the other's at most the largest indexed radius (with room for the rounding).
    const float reach = scope.spacing + scope.radius + index_radius_;
    return reach + std::fabs(reach) * 1e-4f + 1e-2f;
}

bool rts_environment_c::same_scope(const rts_way_scope_t& a, const rts_way_scope_t& b)
{
    return std::memcmp(&a.position, &b.position, sizeof(CVector3)) == 0 &&
           std::memcmp(&a.goal, &b.goal, sizeof(CVector3)) == 0 &&
           std::memcmp(&a.radius, &b.radius, sizeof(float)) == 0 &&
           std::memcmp(&a.spacing, &b.spacing, sizeof(float)) == 0;
}

bool rts_environment_c::is_in_group(const rts_object_c& o, const rts_group_c* group)
{
    const rts_behaviour_c* b = o.get_behaviour();
    return group != nullptr && b != nullptr && b->in_group() && b->get_group() == group;
}

std::size_t rts_environment_c::get_neighbour_count() const
{
    if (neighbours_narrowed_)
        return near_steered_.size();
    return neighbours_.size() - (steered_index_ < neighbours_.size() ? 1 : 0);
}

const rts_object_c* rts_environment_c::neighbour(std::size_t index) const
{
    return neighbours_narrowed_ ? near_steered_[index] : neighbours_[index >= steered_index_ ? index + 1 : index];
}

rts_body_neighbour_t rts_environment_c::get_neighbour_place(std::size_t index) const
{
    const rts_object_c* o = neighbour(index);
    rts_body_neighbour_t n;
    n.position = o->position;
    n.radius = o->radius;
    return n;
}

rts_body_neighbour_t rts_environment_c::get_neighbour(std::size_t index) const
{
    const rts_object_c* o = neighbour(index);
    rts_body_neighbour_t n = get_neighbour_place(index);
    n.same_group = is_in_group(*o, steered_group());
    return n;
}

float rts_environment_c::get_group_spacing() const
{
    return steered_ != nullptr && world_ != nullptr ? world_->get_group_spacing(steered_) : 0.0f;
}

CVector3 rts_environment_c::command_goal(const CVector3& destination, bool exact)
{
    // A member of a formation group goes where its group's reservation holds a place for all of them;
    // the world sets its goal again on its group's step. A goal of its own would be left behind in the
    // world's list (and searched clear of its own group's place, far aside).
    if (steered_ == nullptr || world_ == nullptr || steered_group() != nullptr)
        return destination;
    return world_->command_object(steered_, destination, CMatrix3::Identity(), exact);
}

const rts_group_c* rts_environment_c::steered_group() const
{
    const rts_behaviour_c* b = steered_ != nullptr ? steered_->get_behaviour() : nullptr;
    return b != nullptr && b->in_group() ? b->get_group() : nullptr;
}

void rts_environment_c::service_speech_queue()
{
    if (!active_) {
        speech_queue_.clear();
        speech_front_started_ = false;
        return;
    }
    // A cut scene holds the queue: nothing starts and nothing is dropped until it has ended.
    if (level_->get_active_cut_scene() != nullptr)
        return;
    if (!speech_queue_.empty() && !speech_front_started_) {
        speech_queue_.front()->play();
        speech_front_started_ = true;
    }
    while (!speech_queue_.empty() && !speech_queue_.front()->is_playing()) {
        speech_queue_.pop_front();
        speech_front_started_ = !speech_queue_.empty();
        if (speech_front_started_)
            speech_queue_.front()->play();
    }
}

void rts_environment_c::render(float time, float dt, float curtain)
{
    {
        frame_part_scope_c hud(frame_part_t::hud);
        hud_.update(time, dt);
    }
    if (!active_)
        return;
    if (scene_) {
        frame_part_scope_c walk(frame_part_t::scene_walk);
        scene_->render(time);
    }
    frame_part_scope_c hud(frame_part_t::hud);
    pick_hovered();
    if (hud_.get_second_factor() > 0.0f && renderer_ != nullptr) {
        static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const float g = 1.0f - hud_.get_second_factor();
        const float grey[4] = {g, g, g, 1.0f};
        renderer_->set_viewport_normalised(whole);
        renderer_->multiply_screen(grey);
    }
    hud_.render(time, dt, curtain);
}

void rts_environment_c::pick_hovered()
{
    hovered_ = nullptr;
    hovered_distance_ = 0.0f;
    if (!scene_ || !active_ || !(get_focus_distance() > 0.0f))
        return;
    const CVector3 eye = get_camera_position();
    // 1. The ray: the last pickable object whose shape the ray hits.
    if (geom_object_c* node = scene_->pick(eye, get_view_direction())) {
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            if (o->is_pickable() && node != nullptr &&
                (o->shape == node || o->get_mid_detail_shape() == node || o->get_low_detail_shape() == node))
                hovered_ = o;
        if (hovered_ != nullptr) {
            hovered_distance_ = (hovered_->position - eye).Length();
            return;
        }
    }
    // 2. Otherwise the nearest projected position within the threshold (of equal ones the later).
    float threshold = 0.05f;
    const float near_clip = get_near_clip();
    const float far_clip = get_far_clip();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next()) {
        if (!o->is_pickable())
            continue;
        const CVector3 p = get_projection_matrix().TransformPoint(o->position);
        if (p.z < near_clip || p.z > far_clip)
            continue;
        const float sx = p.x / p.z;
        const float sy = p.y / p.z;
        if (sx < -1.0f || sx > 1.0f || sy < -1.0f || sy > 1.0f)
            continue;
        const float u = (sx + 1.0f) * 0.5f;
        const float v = 0.5f - sy * 0.5f;
        const float du = (u - get_cursor_x()) * 4.0f;
        const float dv = (v - get_cursor_y()) * 3.0f;
        const float d = std::sqrt(du * du + dv * dv);
        if (d <= threshold) {
            hovered_ = o;
            threshold = d;
        }
    }
}

bool rts_environment_c::mouse_move(float x, float y, float dx, float dy)
{
    cursor_x_ = x;
    cursor_y_ = y;
    if (!active_)
        return true;
    cursor_moved(x, y);
    return hud_.mouse_move(x, y, dx, dy);
}

uint32_t rts_environment_c::count_faces()
{
    return hud_.count_faces() + (scene_ ? static_cast<uint32_t>(scene_->get_primitive_count(0)) : 0u);
}

uint32_t rts_environment_c::count_visible_faces()
{
    if (!active_)
        return 0;
    return hud_.count_visible_faces() + (scene_ ? static_cast<uint32_t>(scene_->get_visible_primitive_count(0)) : 0u);
}

void rts_environment_c::activate()
{
    if (active_)
        return;
    active_ = true;
    if (audio_ != nullptr)
        audio_->SetEnvironment(audio_environment_);
    hud_.activate();
    activate_view();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        o->activate_in(this);
}

void rts_environment_c::deactivate()
{
    if (!active_)
        return;
    set_motion(nullptr);
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        o->deactivate_in(this);
    deactivate_view();
    hud_.deactivate();
    active_ = false;
}

// ---- objects

void rts_environment_c::add_object(rts_object_c* object)
{
    if (object == nullptr)
        return;
    object->measure_radius();
    if (object->is_projectile())
        link_tail(object);
    else
        link_head(object);
    const bool unit = !object->is_projectile() && object->side != nullptr;
    if (unit)
        units_.push_back(object);
    index_add(object, unit);
    if (!object->is_projectile() && !object->has_class(OBJECT_VOLATILE) && !object->is_teleporting())
        solid_objects_.push_back(object);
    if (active_)
        object->activate_in(this);
}

void rts_environment_c::remove_object(rts_object_c* object)
{
    if (object == nullptr)
        return;
    object->deactivate_in(this);
    world_->remove_object(object);
    scratch_.assign(1, object);
    orders_.purge_objects(scratch_);
    unlink(object);
    auto it = std::find(neighbours_.begin(), neighbours_.end(), object);
    if (it != neighbours_.end()) {
        const auto index = static_cast<std::size_t>(it - neighbours_.begin());
        neighbours_.erase(it);
        if (index < steered_index_)
            --steered_index_;
        if (updating_objects_ && index < update_cursor_)
            --update_cursor_;
    }
    remove_from(units_, object);
    remove_from(solid_objects_, object);
    index_remove(object);
    if (hovered_ == object)
        hovered_ = nullptr;
}

// ---- the spatial index

namespace {

// World units a side of the index's cells: about the reach of the steering's and the guard's searches.
constexpr float kIndexCell = 32.0f;

} // namespace

const rts_environment_c::index_entry_t* rts_environment_c::index_entry_of(const rts_object_c* object) const
{
    const uint32_t slot = object->spatial_slot;
    if (slot < index_entries_.size() && index_entries_[slot].object == object)
        return &index_entries_[slot];
    return nullptr;
}

void rts_environment_c::index_add(rts_object_c* object, bool unit)
{
    if (index_entry_of(object) != nullptr)
        return;
    uint32_t slot;
    if (!index_free_.empty()) {
        slot = index_free_.back();
        index_free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(index_entries_.size());
        index_entries_.emplace_back();
    }
    index_entry_t& e = index_entries_[slot];
    e.object = object;
    e.unit = unit;
    e.in_snapshot = !updating_objects_; // an object added during the updates is no neighbour until the next
    object->spatial_slot = slot;
    // The key where link_tail and link_head placed it: a projectile's after the last, another's before
    // the first.
    const int64_t key = object->is_projectile() ? tail_key_ : head_key_ - 1;
    const std::size_t live = index_entries_.size() - index_free_.size();
    if (key < 0 || (key >= static_cast<int64_t>(by_rank_.size()) &&
                    tail_key_ - head_key_ > static_cast<int64_t>(2 * live + 1024))) {
        index_rekey();
    } else {
        if (key >= static_cast<int64_t>(by_rank_.size())) {
            by_rank_.resize(std::max<std::size_t>(2 * by_rank_.size(), 1024), nullptr);
            rank_marks_.resize(by_rank_.size());
        }
        e.list_key = key;
        by_rank_[static_cast<std::size_t>(key)] = object;
        if (object->is_projectile())
            tail_key_ = key + 1;
        else
            head_key_ = key;
    }
    grid_.insert(slot, object->position);
    index_radius_ = std::max(index_radius_, object->radius);
    index_note_place(object->position);
}

void rts_environment_c::index_note_place(const CVector3& p)
{
    if (!updating_objects_ && std::isfinite(p.x) && std::isfinite(p.z) && !grid_.covers(p))
        index_layout_stale_ = true;
}

void rts_environment_c::index_lay_out()
{
    rts_ground_rect_t rect;
    for (const index_entry_t& e : index_entries_)
        if (e.object != nullptr)
            rect.add(e.object->position);
    grid_.layout_over(rect, kIndexCell);
    for (uint32_t slot = 0; slot < index_entries_.size(); ++slot)
        if (index_entries_[slot].object != nullptr)
            grid_.move(slot, index_entries_[slot].object->position);
    index_layout_stale_ = false;
}

void rts_environment_c::index_rekey()
{
    // Room for as many more objects as half the list at the head, and at the tail before the ranks grow.
    const std::size_t count = get_object_count();
    const std::size_t room = count / 2 + 256;
    head_key_ = static_cast<int64_t>(room);
    tail_key_ = head_key_;
    by_rank_.assign(count + 2 * room, nullptr);
    rank_marks_.resize(by_rank_.size());
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        if (index_entry_of(o) != nullptr) {
            index_entries_[o->spatial_slot].list_key = tail_key_;
            by_rank_[static_cast<std::size_t>(tail_key_)] = o;
            ++tail_key_;
        }
}

void rts_environment_c::index_remove(rts_object_c* object)
{
    if (index_entry_of(object) == nullptr)
        return;
    const uint32_t slot = object->spatial_slot;
    grid_.erase(slot);
    by_rank_[static_cast<std::size_t>(index_entries_[slot].list_key)] = nullptr;
    index_entries_[slot] = index_entry_t();
    index_free_.push_back(slot);
    object->spatial_slot = rts_spatial_grid_c::kNone;
}

void rts_environment_c::refresh_index(rts_object_c* object)
{
    if (object == nullptr || index_entry_of(object) == nullptr)
        return;
    grid_.move(object->spatial_slot, object->position);
    index_radius_ = std::max(index_radius_, object->radius);
    index_note_place(object->position);
}

void rts_environment_c::index_refresh_all()
{
    bool outside = !grid_.is_laid_out() || index_layout_stale_;
    float radius = 0.0f;
    for (index_entry_t& e : index_entries_) {
        if (e.object == nullptr)
            continue;
        e.in_snapshot = true;
        const CVector3& p = e.object->position;
        radius = std::max(radius, e.object->radius);
        if (!outside && std::isfinite(p.x) && std::isfinite(p.z) && !grid_.covers(p))
            outside = true;
    }
    index_radius_ = radius;
    if (outside) {
        index_lay_out();
        return;
    }
    for (uint32_t slot = 0; slot < index_entries_.size(); ++slot)
        if (index_entries_[slot].object != nullptr)
            grid_.move(slot, index_entries_[slot].object->position);
}

template <class Keep>
bool rts_environment_c::index_gather(const CVector3& centre, float reach, near_order_t order, bool snapshot_only,
                                     const rts_object_c* skip, Keep&& keep, rts_object_array_t& out)
{
    if (index_layout_stale_)
        index_lay_out();
    // A query over more cells than there are objects costs more than the walk.
    const std::size_t cells = grid_.count_query_cells(centre, reach);
    if (cells == 0 || cells > index_entries_.size())
        return false;
    const bool units_only = order == near_order_t::units;
    // The cells' entries first, then the tests: the objects lie scattered in memory, so each is fetched
    // some entries before its test reads it, and the fetches overlap rather than wait one after another.
    gathered_slots_.clear();
    grid_.visit(centre, reach, [&](uint32_t slot) { gathered_slots_.push_back(slot); });
    const std::size_t count = gathered_slots_.size();
    constexpr std::size_t kAhead = 8;
    auto fetch = [&](std::size_t i) {
        if (const rts_object_c* o = index_entries_[gathered_slots_[i]].object)
            __builtin_prefetch(&o->position);
    };
    for (std::size_t i = 0; i < std::min(count, kAhead); ++i)
        fetch(i);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            fetch(i + kAhead);
        const index_entry_t& e = index_entries_[gathered_slots_[i]];
        if (e.object == skip || (snapshot_only && !e.in_snapshot) || (units_only && !e.unit) || !keep(*e.object))
            continue;
        rank_marks_.mark(static_cast<std::size_t>(e.list_key));
    }
    // The list holds the units latest first; units() earliest first.
    out.clear();
    rank_marks_.drain(units_only, [&](std::size_t rank) { out.push_back(by_rank_[rank]); });
    return true;
}

const rts_object_array_t& rts_environment_c::objects_near(const CVector3& centre, float distance, near_order_t order)
{
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    const float reach = std::fabs(distance) * (1.0f + 1e-4f) + 1e-2f;
    // Every object within the distance (3D), with room for the rounding of the callers' own tests; a
    // position that is not finite passes.
    const float reach_squared = reach * reach;
    auto within_reach = [&](const rts_object_c& o) {
        const CVector3 d = o.position - centre;
        return !(d.Dot(d) > reach_squared);
    };
    near_narrowed_ = false;
    if (mode == kSpatialIndexOff || !index_gather(centre, reach, order, false, nullptr, within_reach, near_)) {
        if (order == near_order_t::units)
            return units_;
        near_.clear();
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            near_.push_back(o);
        return near_;
    }
    near_narrowed_ = true;
    if (mode == kSpatialIndexChecked) {
        // The objects within the distance, in order: the walk's and the index's.
        const float squared = distance * distance;
        auto within = [&](const rts_object_c* o) {
            const CVector3 d = o->position - centre;
            return !(d.Dot(d) > squared);
        };
        std::size_t at = 0;
        auto meet = [&](const rts_object_c* o) {
            if (!within(o))
                return;
            while (at < near_.size() && !within(near_[at]))
                ++at;
            if (at == near_.size() || near_[at] != o)
                rts_spatial_index_differs("objects near");
            ++at;
        };
        if (order == near_order_t::units) {
            for (const rts_object_c* o : units_)
                meet(o);
        } else {
            for (const rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
                meet(o);
        }
        for (; at < near_.size(); ++at)
            if (within(near_[at]))
                rts_spatial_index_differs("objects near");
    }
    return near_;
}

void rts_environment_c::remove_from(rts_object_array_t& array, rts_object_c* object)
{
    array.erase(std::remove(array.begin(), array.end(), object), array.end());
}

uint32_t rts_environment_c::count_selected() const
{
    uint32_t n = 0;
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        if ((o->state_flags & OBJECT_STATE_SELECTED) != 0)
            ++n;
    return n;
}

void rts_environment_c::unselect_all()
{
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        o->state_flags &= ~OBJECT_STATE_SELECTED;
}

// ---- the six order operations

CVector3 rts_environment_c::clamp_to_radius(const CVector3& point) const
{
    const float length = point.Length();
    if (length > radius_ && length > 0.0f)
        return point * (radius_ / length);
    return point;
}

void rts_environment_c::move_group(const rts_object_array_t& objects, const CVector3& destination, bool move_only,
                                   bool issued_locally, bool exact)
{
    if (!objects.empty()) {
        const CVector3 clamped = clamp_to_radius(destination);
        if (hook_executes_here(hook_, issued_locally))
            world_->move_group(objects, clamped, this, exact ? 1 : 0, move_only);
        if (hook_sends(hook_, issued_locally))
            hook_->event__Move(objects, clamped);
    }
    orders_.add_move(objects, destination, move_only, issued_locally, exact);
}

void rts_environment_c::dock_object(rts_object_c* target, const rts_object_array_t& objects, bool issued_locally)
{
    scratch_.clear();
    if (target != nullptr && target->has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER))
        for (rts_object_c* o : objects)
            if (may_dock_at(*o, *target))
                scratch_.push_back(o);
    const bool here = hook_executes_here(hook_, issued_locally);
    const bool send = hook_sends(hook_, issued_locally);
    for (rts_object_c* o : scratch_) {
        if (here)
            world_->dock_object(o, target, this);
        if (send)
            hook_->event__Dock(target, o);
    }
    orders_.add_dock(target, objects, issued_locally);
}

void rts_environment_c::attack_group_to_group(const rts_object_array_t& targets, const rts_object_array_t& attackers,
                                              bool attack_only, bool issued_locally)
{
    scratch_.clear();
    for (rts_object_c* o : attackers)
        if (can_attack(*o))
            scratch_.push_back(o);
    if (!scratch_.empty() && !targets.empty()) {
        if (hook_executes_here(hook_, issued_locally))
            world_->attack_group_to_group(scratch_, targets, this, attack_only);
        if (hook_sends(hook_, issued_locally))
            hook_->event__Attack(scratch_, targets, attack_only);
    }
    orders_.add_attack(targets, attackers, attack_only, issued_locally);
}

void rts_environment_c::harvest(const rts_object_array_t& targets, const rts_object_array_t& harvesters,
                                bool issued_locally)
{
    scratch_.clear();
    scratch_targets_.clear();
    for (rts_object_c* h : harvesters)
        for (rts_object_c* t : targets)
            if (may_harvest(*h, *t)) {
                push_unique(scratch_, h);
                push_unique(scratch_targets_, t);
            }
    if (!scratch_.empty() && !scratch_targets_.empty()) {
        if (hook_executes_here(hook_, issued_locally))
            world_->harvest(scratch_, scratch_targets_, this);
        if (hook_sends(hook_, issued_locally))
            hook_->event__Harvest(scratch_, scratch_targets_);
    }
    orders_.add_harvest(targets, harvesters, issued_locally);
}

void rts_environment_c::teleport_objects(rts_object_c* portal, const rts_object_array_t& objects, bool issued_locally)
{
    scratch_.clear();
    if (portal != nullptr && portal->has_class(OBJECT_PORTAL))
        for (rts_object_c* o : objects)
            if (fits_portal(*o, *portal))
                scratch_.push_back(o);
    if (!scratch_.empty()) {
        if (hook_executes_here(hook_, issued_locally))
            world_->teleport_objects(scratch_, portal, this);
        if (hook_sends(hook_, issued_locally))
            hook_->event__Teleport(scratch_, portal);
    }
    orders_.add_teleport(portal, objects, issued_locally);
}

void rts_environment_c::stop(const rts_object_array_t& objects, bool issued_locally)
{
    if (!objects.empty()) {
        if (hook_executes_here(hook_, issued_locally))
            world_->stop_command(objects, this);
        if (hook_sends(hook_, issued_locally))
            hook_->event__Stop(objects);
    }
    orders_.add_stop(objects, issued_locally);
}

void rts_environment_c::update_camera(const CVector3& position, const CVector3& rotation, float duration)
{
    rts_view_c::update_camera(clamp_to_radius(position), rotation, duration);
}

// ---- camera motions

void rts_environment_c::add_motion(rts_camera_motion_c* motion)
{
    if (motion != nullptr)
        motions_.emplace_back(motion);
}

rts_camera_motion_c* rts_environment_c::find_motion(const char* name) const
{
    for (const auto& m : motions_)
        if (StrCmpNoCase(m->get_name().c_str(), name) == 0)
            return m.get();
    ErrorLog::Fatal("RTS", name, "Could not find motion!");
    return nullptr;
}

void rts_environment_c::set_motion(rts_camera_motion_c* motion)
{
    if (motion == current_motion_)
        return;
    if (current_motion_ != nullptr)
        current_motion_->stop();
    current_motion_ = motion;
    if (motion != nullptr)
        motion->start();
}

// ---- speech

void rts_environment_c::post_notice(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    speech_log_.push_back({CCountedString(text), speech_time_, static_cast<float>(level_->get_level_time())});
}

void rts_environment_c::play_speech(rts_speech_c* speech)
{
    if (speech == nullptr)
        return;
    if (!speech->get_text().IsEmpty())
        speech_log_.push_back({speech->get_text(), speech_time_, static_cast<float>(level_->get_level_time())});
    if (!active_)
        return;
    if (std::find(speech_queue_.begin(), speech_queue_.end(), speech) != speech_queue_.end())
        return;
    // During a cut scene the cue waits in the queue, unheard, and starts when the cut scene has ended
    // (service_speech_queue); otherwise the first cue of an empty queue starts at once.
    if (speech_queue_.empty() && level_->get_active_cut_scene() == nullptr) {
        speech->play();
        speech_front_started_ = true;
    } else if (speech_queue_.empty()) {
        speech_front_started_ = false;
    }
    speech_queue_.push_back(speech);
}

// ---- the scene

float rts_environment_c::get_near_clip() const { return scene_ ? scene_->near_clip_plane : 0.0f; }

float rts_environment_c::get_far_clip() const
{
    return scene_ && scene_->far_clip_plane != 0.0f ? scene_->far_clip_plane : FLT_MAX;
}

CVector3 rts_environment_c::get_sun_position() const { return sun_ ? sun_->world_position : CVector3{}; }

CVector3 rts_environment_c::get_sun_direction() const { return sun_ ? sun_->direction : CVector3(0.0f, 0.0f, 1.0f); }

geom_object_c* rts_environment_c::load_scene_object(const char* name, const char* file_name)
{
    return scene_ ? scene_->load_object(name, file_name) : nullptr;
}

void rts_environment_c::add_scene_object(geom_object_c* object)
{
    if (scene_ && object != nullptr)
        scene_->insert_object(object);
}

void rts_environment_c::remove_scene_object(geom_object_c* object)
{
    if (scene_ && object != nullptr)
        scene_->remove_object(object);
}

void rts_environment_c::unlink_scene_object(geom_object_c* object)
{
    if (scene_ && object != nullptr)
        scene_->unlink_object(object);
}

void rts_environment_c::set_scene_object_parent(geom_object_c* object, geom_object_c* parent)
{
    if (scene_ && object != nullptr && object->get_parent() != parent)
        scene_->set_object_parent(object, parent);
}
