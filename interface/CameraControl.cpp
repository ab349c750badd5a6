/*
 * Turns key, mouse and wheel input into camera changes, all issued through the environment's
 * update_camera. The basic moves (move, turn, orbit, frame) derive a new position and
 * heading/pitch from the current camera; move and orbit refuse any step past the sphere of half
 * the far clip or under the ground floor, tested against ground objects gathered at construction.
 * Follow mode marks objects with OBJECT_STATE_POINTED and update re-frames their mean every frame
 * through follow_step, with follow_distance_ as the shared zoom state that follow_centre, orbits
 * and the wheel all read or change. Held-key flags set by key_down/key_up drive update, and
 * bookmarks plus follow state round-trip through write_memory and parse_memory in one fixed field
 * order.
 */
#include "interface/CameraControl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "engine/objects/GeomObject.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"

using namespace hud_selection;

namespace {

constexpr float kCameraPi = std::numbers::pi_v<float>;
// Used to keep turned headings from growing without bound and to pick the short way round in
// nearest_heading.
constexpr float kTwoPi = 2.0f * kCameraPi;
constexpr float kDegree = 0.017453292519943295f;
// Raw key codes matched directly in set_held, not through the level's hotkey rows.
constexpr uint32_t kCameraShift = 16;
constexpr uint32_t kCameraControl = 17;
// The pitch of a multiplayer game's first view: down at the own forces from a playable height.
constexpr float kStartPitch = 0.6108652f; // 35 degrees

// The unit view direction of a heading and pitch (a positive pitch looks down).
CVector3 direction_of(float heading, float pitch)
{
    // A unit vector: heading 0, pitch 0 gives (0,0,1); heading pi/2, pitch 0 gives (1,0,0); the y
    // part is negated so a positive pitch points below the horizon.
    return {std::sin(heading) * std::cos(pitch), -std::sin(pitch), std::cos(heading) * std::cos(pitch)};
}

// Inverse of direction_of for heading; a zero vector gives atan2(0,0), which is 0.
float heading_of(const CVector3& v) { return std::atan2(v.x, v.z); }
// Negated so that a vector pointing downwards yields a positive pitch, matching direction_of.
float pitch_of(const CVector3& v) { return -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

// `h` or h +- 2 pi, whichever lies strictly nearest to `current`.
float nearest_heading(float h, float current)
{
    // Example: h = -3.0, current = 3.1; h + 2pi is about 3.28, only 0.18 away, so that is returned
    // and the view turns the short way. On a tie h itself is kept.
    if (std::fabs(h + kTwoPi - current) < std::fabs(h - current))
        return h + kTwoPi;
    if (std::fabs(h - kTwoPi - current) < std::fabs(h - current))
        return h - kTwoPi;
    return h;
}

// How far a move may come out lower than it started and still count as level below the floor: an orbit
// about a point turns the camera's offset through sines and cosines, which leave its height a few
// millionths off.
constexpr float kLevelSlack = 1.0e-3f;

// The largest coordinate or angle a saved bookmark may hold: far beyond any world.
constexpr float kLargestBookmarkPart = 1.0e6f;

// The follow mode's mark lives in each object's own state_flags, not in this class.
bool marked(const rts_object_c* o) { return (o->state_flags & OBJECT_STATE_POINTED) != 0; }

} // namespace

rts_camera_control_c::rts_camera_control_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                                           scene_c* follow_indicator, const settings_t& settings)
    : rts_window_c(name), level_(level), environment_(environment), follow_indicator_(follow_indicator),
      settings_(settings)
{
    // The ground: what the environment's scene holds before any object of the game is placed (its
    // ground and landscape), as far as the pointer's rays see it.
    if (scene_c* scene = environment_ != nullptr ? environment_->get_scene() : nullptr) {
        // Remembered so ground_under can notice when the environment later shows a different scene
        // and then ignore the stored objects.
        ground_scene_ = scene;
        // Gathered once here; objects added to the scene afterwards are never treated as ground.
        for (geom_object_c* o = scene->objects().head(); o != nullptr; o = o->next)
            if ((o->flags & OBJECT_SEEN_BY_RAYS) != 0)
                ground_.push_back(o);
    }
}

rts_camera_control_c::~rts_camera_control_c() = default;

// May be null when nothing is hovered; every caller checks.
rts_object_c* rts_camera_control_c::pointed() const { return environment_->get_hovered_object(); }

void rts_camera_control_c::clear_held()
{
    // Clearing on both activation and deactivation keeps no held key or button from an earlier
    // activation driving the camera.
    right_button_ = page_up_ = page_down_ = left_ = forward_ = right_ = back_ = shift_ = control_ = false;
}

void rts_camera_control_c::activate()
{
    rts_window_c::activate();
    clear_held();
}

void rts_camera_control_c::deactivate()
{
    clear_held();
    rts_window_c::deactivate();
}

bool rts_camera_control_c::locked() const
{
    // Most input handlers return early while this holds, leaving the camera to the running motion.
    return environment_->get_motion() != nullptr || environment_->get_camera() == nullptr;
}

// The ceiling: a sphere about the origin that move, orbit and frame_own_start never leave.
float rts_camera_control_c::radius() const { return environment_->get_far_clip() * 0.5f; }

// ---- basic moves

void rts_camera_control_c::move(float dx, float dy, float dz, float time)
{
    const CVector3 angles = environment_->get_camera_rotation();
    const float h = angles.x, p = angles.y;
    // With h = 0, p = 0: right = (1,0,0), up = (0,1,0), forward = (0,0,1); the three stay
    // perpendicular for any h and p, so each step moves along the view's own axes.
    const CVector3 right(std::cos(h), 0.0f, -std::sin(h));
    const CVector3 up(std::sin(h) * std::sin(p), std::cos(p), std::cos(h) * std::sin(p));
    const CVector3 forward = direction_of(h, p);
    const float s = settings_.movement_speed;
    const CVector3 target = environment_->get_camera_position() + right * (dx * s) + up * (dy * s) + forward * (dz * s);
    // Near the ceiling a step that would cross it is dropped rather than shortened, so the camera
    // can halt up to one step short of the sphere.
    if (target.Length() > radius())
        return; // the whole step is refused, not clipped
    if (!clear_of_ground(target))
        return; // so is one below the floor
    environment_->update_camera(target, CVector3(h, p, 0.0f), time);
}

bool rts_camera_control_c::ground_under(const CVector3& point, float& height) const
{
    // No ground, or a scene swapped since construction, counts as no ground, which clear_of_ground
    // treats as free to go.
    if (ground_.empty() || environment_->get_scene() != ground_scene_)
        return false;
    const float top = radius();
    // A ray starting radius() above the origin's height at the point's x and z, pointing straight
    // down.
    const float ray[6] = {point.x, top, point.z, 0.0f, -1.0f, 0.0f};
    float hit = FLT_MAX;
    for (geom_object_c* o : ground_)
        hit = std::min(hit, o->intersect_ray(ray, false));
    if (hit == FLT_MAX)
        return false;
    // Example: top 500 and a hit 480 along the ray put the ground at height 20.
    height = top - hit;
    return true;
}

bool rts_camera_control_c::clear_of_ground(const CVector3& target) const
{
    float ground = 0.0f;
    if (!ground_under(target, ground))
        return true; // nothing under it holds the camera
    const CVector3 from = environment_->get_camera_position();
    float ground_from = 0.0f;
    const bool over_ground = ground_under(from, ground_from);
    // The view never cuts into the ground: a camera keeps a near clip distance over it (at least a unit),
    // unless it climbs back out from under it.
    const float near = std::max(environment_->get_near_clip(), 1.0f);
    if (target.y < ground + near && !(over_ground && ground + near - target.y < ground_from + near - from.y))
        return false;
    // The floor: a camera at or above it stays there; one that a jump left below it moves level or
    // climbs, and does not sink further.
    const float floor = std::max(kGroundFloor, near);
    if (target.y >= ground + floor)
        return true;
    const bool was_below = over_ground && from.y < ground_from + floor;
    return was_below && target.y >= from.y - kLevelSlack;
}

void rts_camera_control_c::turn(float yaw, float pitch, float time)
{
    const CVector3 angles = environment_->get_camera_rotation();
    // fmod keeps the heading within (-2pi, 2pi), the sign following the summed angle.
    const float h = std::fmod(angles.x + yaw * settings_.rotation_speed, kTwoPi);
    // Clamped so turning in place never looks straight up or down.
    const float p = std::clamp(angles.y + pitch * settings_.rotation_speed, -kTurnPitchLimit, kTurnPitchLimit);
    environment_->update_camera(environment_->get_camera_position(), CVector3(h, p, 0.0f), time);
}

void rts_camera_control_c::orbit(const CVector3& centre, float yaw, float pitch, float time)
{
    const CVector3 offset = environment_->get_camera_position() - centre;
    const float length = offset.Length();
    // The camera keeps its distance from centre; only the offset's heading and pitch change, the
    // pitch clamped so the offset never reaches straight over or under centre.
    const float h = heading_of(offset) - yaw * settings_.rotation_speed;
    const float p =
        std::clamp(pitch_of(offset) + pitch * settings_.rotation_speed, -kOrbitPitchLimit, kOrbitPitchLimit);
    CVector3 position = centre + direction_of(h, p) * length;
    const float r = radius();
    float pulled = -1.0f;
    if (position.Length() > r) {
        // Pulled back along the view ray towards the centre onto the sphere.
        CVector3 u = centre - position;
        u.Normalize();
        // Solving |position + u t| = r gives t^2 + 2bt + c = 0; the smaller root -b - sqrt(b^2 -
        // c) is where the path towards centre first enters the sphere.
        const float b = position.x * u.x + position.y * u.y + position.z * u.z;
        const float c = position.Length() * position.Length() - r * r;
        const float disc = b * b - c;
        if (disc >= 0.0f) {
            // Example: r 100, centre at origin, position (0,0,120): u = (0,0,-1), b = -120, c =
            // 4400, disc 10000, t = 20, landing at (0,0,100).
            const float t = -b - std::sqrt(disc);
            if (t >= 0.0f) {
                position = position + u * t;
                pulled = t;
            }
        }
    }
    // An orbit that would take the camera below its floor is refused whole, as a key move is.
    if (!clear_of_ground(position))
        return;
    // The follow distance shrinks by the same amount the camera was pulled in, floored by
    // follow_step at its framing distance.
    if (pulled >= 0.0f && following_)
        follow_step(pulled, 0.0f);
    // The view is aimed back at centre, whatever the clamp or the pull did to the position.
    const CVector3 look = centre - position;
    environment_->update_camera(position, CVector3(heading_of(look), pitch_of(look), 0.0f), time);
}

void rts_camera_control_c::frame(const CVector3& point, float distance, float time)
{
    const CVector3 from = environment_->get_camera_position();
    CVector3 direction = point - from;
    // A zero-length direction stays zero, giving heading and pitch 0.
    if (direction.Length() > 0.0f)
        direction.Normalize();
    // A distance of zero or less keeps the position and only turns the view to face the point.
    const CVector3 position = distance > 0.0f ? point - direction * distance : from;
    const float current = environment_->get_camera_rotation().x;
    const float h = nearest_heading(heading_of(direction), current);
    environment_->update_camera(position, CVector3(h, pitch_of(direction), 0.0f), time);
}

// ---- follow mode and framing

void rts_camera_control_c::clear_marks()
{
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        o->state_flags &= ~OBJECT_STATE_POINTED;
}

void rts_camera_control_c::follow_step(float dt, float time)
{
    // Mean of the marked objects' positions; a motion running or no marked objects end follow
    // mode.
    int count = 0;
    CVector3 mean{};
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (marked(o)) {
            mean = mean + o->get_position();
            ++count;
        }
    if (environment_->get_motion() != nullptr || count == 0) {
        following_ = false;
        return;
    }
    mean = mean * (1.0f / static_cast<float>(count));
    float r = 0.0f;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (marked(o))
            r = std::max(r, (o->get_position() - mean).Length() + o->radius);
    // Example: focus_distance 20, r 15, focus_zoom 2 gives d = 30.
    const float d = std::max(settings_.focus_distance, r * settings_.focus_zoom);
    // Entering follow mode starts at the framing distance d.
    if (!following_)
        follow_distance_ = d;
    // A positive dt zooms in, never past d; a negative one zooms out with no upper bound here.
    // Example: d 30, distance 50, dt 10 gives 40; dt 40 gives 10, raised to 30.
    follow_distance_ -= dt;
    // Written as a negated >= so a NaN distance is also reset to d; FLT_MAX from middle_action
    // always lands on d.
    if (!(follow_distance_ >= d))
        follow_distance_ = d;
    frame(mean, follow_distance_, time);
    following_ = true;
}

CVector3 rts_camera_control_c::follow_centre() const
{
    const CVector3 angles = environment_->get_camera_rotation();
    // The point follow_distance_ ahead along the view, which is the followed mean after
    // follow_step has framed it.
    return environment_->get_camera_position() + direction_of(angles.x, angles.y) * follow_distance_;
}

void rts_camera_control_c::frame_object(rts_object_c* object)
{
    // Jumping to one object ends follow mode and drops every mark.
    clear_marks();
    following_ = false;
    // Example: radius 10, focus_zoom 3, focus_distance 20 frames from 30.
    frame(object->get_position(), std::max(settings_.focus_distance, object->radius * settings_.focus_zoom),
          settings_.focus_time);
}

void rts_camera_control_c::frame_selection()
{
    rts_object_array_t selected;
    collect_selected(environment_, selected);
    // An empty selection does nothing, leaving follow mode as it was.
    if (selected.empty())
        return;
    clear_marks();
    following_ = false;
    CVector3 mean{};
    for (rts_object_c* o : selected)
        mean = mean + o->get_position();
    mean = mean * (1.0f / static_cast<float>(selected.size()));
    float r = 0.0f;
    for (rts_object_c* o : selected)
        r = std::max(r, (o->get_position() - mean).Length() + o->radius);
    // Same mean and enclosing radius as follow_step, applied once instead of every frame.
    frame(mean, std::max(settings_.focus_distance, r * settings_.focus_zoom), settings_.focus_time);
}

void rts_camera_control_c::frame_leader()
{
    rts_object_c* leader = nullptr;
    float top = 0.0f;
    // Only a positive priority can win, since top starts at 0; on a tie the earlier object in the
    // list is kept.
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o->is_selectable() && o->get_priority() > top) {
            top = o->get_priority();
            leader = o;
        }
    if (leader != nullptr)
        frame_object(leader);
}

bool rts_camera_control_c::side_extent(const rts_species_c* side, CVector3& mean, float& r) const
{
    const auto counts = [side](const rts_object_c* o) {
        // Null side counts every object that has any species.
        return side != nullptr ? o->get_species() == side : o->get_species() != nullptr;
    };
    int count = 0;
    mean = CVector3{};
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (counts(o)) {
            mean = mean + o->get_position();
            ++count;
        }
    if (count == 0)
        return false;
    mean = mean * (1.0f / static_cast<float>(count));
    r = 0.0f;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (counts(o))
            r = std::max(r, (o->get_position() - mean).Length() + o->radius);
    return true;
}

void rts_camera_control_c::frame_everything()
{
    // Follow mode ends even when there is nothing to frame.
    clear_marks();
    following_ = false;
    CVector3 mean;
    float r = 0.0f;
    if (side_extent(nullptr, mean, r))
        frame(mean, std::max(settings_.focus_distance, r * settings_.focus_zoom), settings_.focus_time);
}

void rts_camera_control_c::frame_own_start()
{
    const CSavegameCatalogue* setup = level_->get_setup();
    const rts_species_c* side = level_->get_active_species();
    CVector3 mean;
    float r = 0.0f;
    // Acts only for a multiplayer game with an active side, an unlocked view and at least one
    // object of that side.
    if (setup == nullptr || setup->kind != GAME_KIND_MULTIPLAYER || side == nullptr || locked() ||
        !side_extent(side, mean, r))
        return;
    // From behind the forces, looking down over them towards the middle of the map (the origin), where
    // the starts face; forces in the middle keep the scene camera's heading.
    float h = environment_->get_camera_rotation().x;
    // Forces exactly at the origin have no direction towards it, so the current heading is kept.
    if (mean.x * mean.x + mean.z * mean.z > 0.0f)
        h = vector_heading(-mean);
    const float distance = std::max(settings_.focus_distance, r * settings_.focus_zoom);
    // Stepping back along the view from the mean, with a positive pitch, puts the camera above and
    // behind the forces.
    const CVector3 position = mean - direction_of(h, kStartPitch) * distance;
    // Refused whole when outside the ceiling sphere; the ground floor is not tested on this path.
    if (position.Length() > radius())
        return;
    environment_->update_camera(position, CVector3(h, kStartPitch, 0.0f), 0.0f);
}

void rts_camera_control_c::follow_pointed()
{
    rts_object_c* h = pointed();
    if (h == nullptr)
        return;
    clear_marks();
    // Resetting following_ first makes follow_step start again from the framing distance.
    following_ = false;
    h->state_flags |= OBJECT_STATE_POINTED;
    follow_step(0.0f, settings_.focus_time);
}

void rts_camera_control_c::follow_selection()
{
    clear_marks();
    following_ = false;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (is_selected(o))
            o->state_flags |= OBJECT_STATE_POINTED;
    // With nothing selected no object is marked, so follow_step leaves follow mode off.
    follow_step(0.0f, settings_.focus_time);
}

void rts_camera_control_c::middle_action()
{
    rts_object_c* h = pointed();
    if (following_) {
        // While following with nothing hovered, FLT_MAX resets the follow distance to the framing
        // distance.
        if (h == nullptr)
            follow_step(FLT_MAX, settings_.focus_time);
        else
            follow_pointed();
    } else if (h != nullptr) {
        frame_object(h);
    } else {
        // Not following and nothing hovered: frame the environment's focus point at the plain
        // focus distance.
        frame(environment_->get_focus_point(), settings_.focus_distance, settings_.focus_time);
    }
}

// ---- window operations

bool rts_camera_control_c::update(float time, float dt)
{
    const void* motion = environment_->get_motion();
    // On the first update, and whenever the running motion changes, the pointer is let into the
    // scene only if no motion runs.
    if (motion != motion_ || !motion_seen_) {
        if (!motion_seen_)
            frame_own_start();
        environment_->set_pointer_in_scene(motion == nullptr);
        motion_ = motion;
        motion_seen_ = true;
    } else if (motion != nullptr) {
        // While the same motion keeps running the pointer is kept out every frame.
        environment_->set_pointer_in_scene(false);
    }
    // The motion bookkeeping above runs even while the element is inactive.
    if (!active_)
        return true;
    // Re-tracks the marked objects each frame and ends follow mode when they vanish or a motion
    // starts.
    follow_step(0.0f, 0.0f);
    // Control held suspends key movement, leaving control plus a bookmark key to store the
    // bookmark.
    if (control_ || locked())
        return true;
    const float s = level_->get_movement_speed() * dt;
    // With the right button held, forward and back climb and descend instead.
    const bool up = page_up_ || (forward_ && right_button_);
    const bool down = page_down_ || (back_ && right_button_);
    if (following_) {
        // The per-frame step s, scaled by kDegree, becomes the orbit angle.
        const float a = s * kDegree;
        // Computed once, so every orbit this frame turns about the same point.
        const CVector3 centre = follow_centre();
        if (left_)
            orbit(centre, -a, 0.0f, 0.0f);
        if (right_)
            orbit(centre, a, 0.0f, 0.0f);
        if (forward_ && !right_button_)
            follow_step(s * settings_.movement_speed, 0.0f);
        if (back_ && !right_button_)
            follow_step(-s * settings_.movement_speed, 0.0f);
        if (up)
            orbit(centre, 0.0f, -a, 0.0f);
        if (down)
            orbit(centre, 0.0f, a, 0.0f);
        return true;
    }
    // Each held direction is a separate move checked on its own, so if one axis would cross a
    // limit the others still go.
    if (left_)
        move(-s, 0.0f, 0.0f, 0.0f);
    if (right_)
        move(s, 0.0f, 0.0f, 0.0f);
    if (forward_ && !right_button_)
        move(0.0f, 0.0f, s, 0.0f);
    if (back_ && !right_button_)
        move(0.0f, 0.0f, -s, 0.0f);
    if (up)
        move(0.0f, s, 0.0f, 0.0f);
    if (down)
        move(0.0f, -s, 0.0f, 0.0f);
    return true;
}

void rts_camera_control_c::render(float time, float dt, float curtain)
{
    if (!following_ || !follow_indicator_)
        return;
    // The curtain value is handed on as the indicator's transparency.
    follow_indicator_->set_transparency(curtain);
    follow_indicator_->render(time);
}

bool rts_camera_control_c::mouse_move(float x, float y, float dx, float dy)
{
    if (locked() || (dx == 0.0f && dy == 0.0f))
        return true;
    const float sensitivity = level_->get_mouse_sensitivity();
    const float yaw = sensitivity * dx * kDegree;
    float pitch = sensitivity * dy * kDegree;
    if (level_->get_invert_mouse())
        pitch = -pitch;
    // Following orbits about the followed point, the right button orbits about the point get_zoom
    // ahead, otherwise the camera turns in place.
    if (following_) {
        orbit(follow_centre(), yaw, pitch, 0.0f);
    } else if (right_button_) {
        const CVector3 angles = environment_->get_camera_rotation();
        orbit(environment_->get_camera_position() + direction_of(angles.x, angles.y) * environment_->get_zoom(), yaw,
              pitch, 0.0f);
    } else {
        turn(yaw, pitch, 0.0f);
    }
    return true;
}

bool rts_camera_control_c::mouse_wheel(float delta)
{
    // The wheel acts only with something hovered or while following; otherwise it passes on.
    if (locked() || (pointed() == nullptr && !following_))
        return true;
    float w = level_->get_wheel_sensitivity() * delta;
    if (level_->get_invert_wheel())
        w = -w;
    // Both branches change the distance by w times wheel_speed_factor times movement_speed (move
    // applies movement_speed itself), so a positive w moves closer either way.
    if (!following_)
        move(0.0f, 0.0f, w * settings_.wheel_speed_factor, settings_.zooming_time);
    else
        follow_step(settings_.wheel_speed_factor * settings_.movement_speed * w, settings_.zooming_time);
    return false;
}

bool rts_camera_control_c::right_button_down()
{
    right_button_ = true;
    return false;
}

bool rts_camera_control_c::right_button_up()
{
    right_button_ = false;
    return false;
}

bool rts_camera_control_c::right_button_click()
{
    // Ends follow mode only when no forward or back key is held and nothing is selected; otherwise
    // the click passes on.
    if (forward_ || back_ || environment_->count_selected() != 0)
        return true;
    clear_marks();
    following_ = false;
    return false;
}

bool rts_camera_control_c::middle_button_click()
{
    if (!locked())
        middle_action();
    return false;
}

bool rts_camera_control_c::set_held(uint32_t code, bool held, bool& answer)
{
    // One row per held-key flag: the hotkey row, the member it sets and the answer key_down/key_up
    // return for it.
    struct row_t {
        int row;
        bool rts_camera_control_c::*byte;
        bool answer;
    };
    static const row_t rows[] = {
        {36, &rts_camera_control_c::forward_, true},  {37, &rts_camera_control_c::back_, true},
        {34, &rts_camera_control_c::left_, false},    {35, &rts_camera_control_c::right_, false},
        {38, &rts_camera_control_c::page_up_, false}, {39, &rts_camera_control_c::page_down_, false},
    };
    // The first matching row wins, so a code bound to two rows sets only the first.
    for (const row_t& r : rows)
        if (level_->is_hotkey(code, r.row)) {
            this->*r.byte = held;
            answer = r.answer;
            return true;
        }
    if (code == kCameraShift) {
        shift_ = held;
        answer = true;
        return true;
    }
    if (code == kCameraControl) {
        control_ = held;
        answer = true;
        return true;
    }
    // Unmatched codes leave answer at the caller's default of true.
    return false;
}

bool rts_camera_control_c::key_down(uint32_t code)
{
    bool answer = true;
    set_held(code, true, answer);
    return answer;
}

bool rts_camera_control_c::key_up(uint32_t code)
{
    bool answer = true;
    set_held(code, false, answer);
    return answer;
}

bool rts_camera_control_c::key_hit(uint32_t code)
{
    if (locked())
        return true;
    if (level_->is_hotkey(code, 0)) {
        // One key toggles follow mode: ends it, or follows the hovered object when nothing is
        // selected, else the selection.
        if (following_) {
            clear_marks();
            following_ = false;
        } else if (environment_->count_selected() == 0) {
            follow_pointed();
        } else {
            follow_selection();
        }
        return false;
    }
    if (level_->is_hotkey(code, 2)) {
        middle_action();
        return false;
    }
    if (level_->is_hotkey(code, 1)) {
        if (environment_->count_selected() != 0)
            frame_selection();
        else if (rts_object_c* h = pointed())
            frame_object(h);
        return false;
    }
    if (level_->is_hotkey(code, 21) || level_->is_hotkey(code, 20) || level_->is_hotkey(code, 16)) {
        frame_selection();
        return false;
    }
    if (level_->is_hotkey(code, 3)) {
        frame_leader();
        return false;
    }
    if (level_->is_hotkey(code, 4)) {
        frame_everything();
        return false;
    }
    for (int row = 7; row <= 15; ++row)
        if (level_->is_hotkey(code, row)) {
            frame_selection();
            return false;
        }
    for (int i = 0; i < 4; ++i) {
        if (!level_->is_hotkey(code, kBookmarkRows + i))
            continue;
        // With shift or control held the key stores the current view; otherwise it jumps to a
        // stored one, and an unset bookmark still consumes the key.
        if (shift_ || control_) {
            bookmark_position_[i] = environment_->get_camera_position();
            bookmark_angles_[i] = environment_->get_camera_rotation();
            bookmark_set_[i] = true;
        } else if (bookmark_set_[i]) {
            clear_marks();
            following_ = false;
            // The stored heading is shifted by a full turn where that turns the view the short
            // way.
            const float h = nearest_heading(bookmark_angles_[i].x, environment_->get_camera_rotation().x);
            environment_->update_camera(bookmark_position_[i], CVector3(h, bookmark_angles_[i].y, 0.0f),
                                        settings_.focus_time);
        }
        return false;
    }
    return true;
}

// ---- what a savegame keeps

bool rts_camera_control_c::write_memory(rts_exact_writer_c& out) const
{
    // The field order here is the one parse_memory reads back: follow flag, distance, then each
    // bookmark's flag, position and angles.
    out.b(following_);
    out.f(follow_distance_);
    for (int i = 0; i < 4; ++i) {
        out.b(bookmark_set_[i]);
        out.v(bookmark_position_[i]);
        out.v(bookmark_angles_[i]);
    }
    return true;
}

bool rts_camera_control_c::parse_memory(rts_exact_reader_c& in, memory_t& out)
{
    // Only 0 or 1 is accepted; the flag is true only for 1.
    const auto flag = [&in](bool& value) {
        const uint32_t word = in.u();
        value = word == 1;
        return word <= 1;
    };
    const auto within = [](const CVector3& v) {
        return std::fabs(v.x) <= kLargestBookmarkPart && std::fabs(v.y) <= kLargestBookmarkPart &&
               std::fabs(v.z) <= kLargestBookmarkPart;
    };
    // Reading continues after a failed check so every field is consumed; fits collects the result.
    bool fits = flag(out.following);
    out.follow_distance = in.f();
    fits = fits && out.follow_distance >= 0.0f;
    for (int i = 0; i < 4; ++i) {
        // The flag call comes first in the && so it runs even after fits turned false, keeping the
        // reader in step.
        fits = flag(out.bookmark_set[i]) && fits;
        out.bookmark_position[i] = in.v();
        out.bookmark_angles[i] = in.v();
        fits = fits && within(out.bookmark_position[i]) && within(out.bookmark_angles[i]);
    }
    // Also rejects a read error and any data left over after the last bookmark.
    return fits && in.good() && in.done();
}

bool rts_camera_control_c::check_memory(rts_exact_reader_c& in) const
{
    memory_t memory;
    // Parses into a throwaway copy, leaving the element's state untouched.
    return parse_memory(in, memory);
}

void rts_camera_control_c::read_memory(rts_exact_reader_c& in)
{
    memory_t memory;
    // All or nothing: invalid data leaves every field as it was; the marks themselves are restored
    // with the objects.
    if (!parse_memory(in, memory))
        return;
    following_ = memory.following;
    follow_distance_ = memory.follow_distance;
    for (int i = 0; i < 4; ++i) {
        bookmark_set_[i] = memory.bookmark_set[i];
        bookmark_position_[i] = memory.bookmark_position[i];
        bookmark_angles_[i] = memory.bookmark_angles[i];
    }
}
