/*
 * Runs the HUD's map and radar views. Each update decides whether the display works, moves the
 * radar radius by held keys or buttons, gathers the shown objects into point and triangle meshes,
 * places the indicator objects, shades the buttons and raises an attack alarm. Render draws the
 * scenes under the curtain, adds noise when not working, prints the distance and picks the hovered
 * button that update reads. Mouse input over the map moves or turns the environment's camera, and
 * the last alarm lives in the savegame memory.
 */
#include "interface/Radar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/mesh/MeshElement.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "interface/HudQueries.h"
#include "interface/OutlinedText.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace {

// Hot-key rows that widen and narrow the radar radius; key_down raises the flags, key_up lowers
// them, and update applies them each frame.
constexpr int kWidenRow = 5;
constexpr int kNarrowRow = 6;
// The fixed second rotation angle given to the map's camera.
constexpr float kRadarHalfPi = 1.5707963267948966f;
// A triangle's height per unit of its half-width (an equilateral triangle's).
constexpr float kTriangleHeight = 1.732f;
// The contact height in camera space at or below which a radar triangle points down.
constexpr float kFlipHeight = -1.0f;

// Both helpers skip null, so indicator objects the configuration leaves out are simply not
// touched.
void show_radar_object(geom_object_c* o, bool shown)
{
    if (o != nullptr)
        o->set_flags(shown, false);
}

void set_scale(geom_object_c* o, float s)
{
    if (o != nullptr)
        o->scale = CVector3(s, s, s);
}

// A bound widened past the rounding of the arithmetic that placed the points inside it.
float padded(float bound) { return bound + std::fabs(bound) * 1e-4f + 1e-3f; }
// Lowers a bound as padded raises one: padded(100) is 100.011 and padded_low(-100) is -100.011.
float padded_low(float bound) { return bound - std::fabs(bound) * 1e-4f - 1e-3f; }

// Returns the slot after the three floats written, so calls chain through a contact's five points.
float* put(float* p, const CVector3& v)
{
    p[0] = v.x, p[1] = v.y, p[2] = v.z;
    return p + 3;
}

} // namespace

rts_radar_c::rts_radar_c(const char* name, rts_layout_c* level, rts_environment_c* environment, renderer_c* renderer,
                         const config_t& config)
    : rts_window_c(name), level_(level), environment_(environment), renderer_(renderer), c_(config),
      background_(config.background), map_(config.map), map_noise_(config.map_noise), radar_(config.radar),
      radar_noise_(config.radar_noise), buttons_(config.buttons), base_attack_(config.base_attack),
      depot_attack_(config.depot_attack), harvester_attack_(config.harvester_attack), font_(config.font)
{
    // Each view renders into its configured screen rectangle, the same rectangle mouse_move tests
    // for hovering.
    if (map_) {
        map_->viewport_location[0] = c_.map_x, map_->viewport_location[1] = c_.map_y;
        map_->viewport_size[0] = c_.map_width, map_->viewport_size[1] = c_.map_height;
        map_->near_clip_plane = 10.0f;
    }
    if (radar_) {
        radar_->viewport_location[0] = c_.radar_x, radar_->viewport_location[1] = c_.radar_y;
        radar_->viewport_size[0] = c_.radar_width, radar_->viewport_size[1] = c_.radar_height;
        radar_->near_clip_plane = 10.0f;
    }
}

rts_radar_c::~rts_radar_c() = default;

// Clearing the held flags on both activation and deactivation stops a key or button released while
// inactive from zooming on.
void rts_radar_c::activate()
{
    if (active_)
        return;
    rts_window_c::activate();
    left_held_ = widen_ = narrow_ = false;
}

void rts_radar_c::deactivate()
{
    if (!active_)
        return;
    left_held_ = widen_ = narrow_ = false;
    rts_window_c::deactivate();
}

int64_t rts_radar_c::round_distance(float distance, int32_t step)
{
    // A step of 0 or less counts as 1. The distance is offset by (step + 1) / 2, truncated, then
    // cut down to a multiple: step 50 turns 124 into 149 then 100, and 125 into 150.
    const int64_t s = step > 0 ? step : 1;
    const auto n = static_cast<int64_t>(static_cast<float>(s + 1) * 0.5f + distance);
    return n - n % s;
}

CVector3 rts_radar_c::map_point(float x, float y) const
{
    // The rectangle's centre is the world origin and its half-width spans range / map_scale.
    // Example: map_x 0, width 0.2, range 1000, scale 1: a pointer at x 0.2 lies 0.1 right of
    // centre, giving ground x 1000; screen y grows downward, so it maps to minus z.
    const float range = environment_->get_radius();
    const float hw = c_.map_width * 0.5f, hh = c_.map_height * 0.5f;
    return CVector3((x - (c_.map_x + hw)) * range / (c_.map_scale * hw), 0.0f,
                    -(y - (c_.map_y + hh)) * range / (c_.map_scale * hh));
}

bool rts_radar_c::is_shown(const rts_object_c* o, float time) const
{
    // Projectiles, and objects neither selectable nor visible, are never drawn.
    if (o->is_projectile() || !hud_queries::is_selectable_or_visible(o))
        return false;
    // Sideless objects are drawn only as resources. Blink example: frequency 2 tests int(4 t), so
    // a selected contact is hidden for t in [0, 0.25), shown in [0.25, 0.5), and so on.
    if (o->side == nullptr && o->resource_kind == RESOURCE_NONE)
        return false;
    // A selected contact blinks; without a frequency it does not blink (and stays shown).
    return !(hud_selection::is_selected(o) && c_.flash_frequency > 0.0f &&
             static_cast<int64_t>(2.0f * time * c_.flash_frequency) % 2 == 0);
}

void rts_radar_c::collect_contacts(float time, float range)
{
    // The lists are emptied even when not working, so a dead display draws no contacts over its
    // noise.
    map_contacts_.clear();
    radar_contacts_.clear();
    if (!working_)
        return;
    const CVector3 centre = environment_->get_camera_position();
    for (const rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (!is_shown(o, time))
            continue;
        // The map keeps contacts within range of the world origin, the radar those within radius_
        // of the camera; one object may land in both.
        if ((o->position - CVector3()).Length() <= range)
            map_contacts_.push_back(o);
        if ((o->position - centre).Length() <= radius_)
            radar_contacts_.push_back(o);
    }
}

void rts_radar_c::colour_of(const rts_object_c* o, float* out) const
{
    // Sideless contacts, resources by is_shown, take the configured default colour.
    const CVector3 c = o->side != nullptr ? o->side->color : c_.default_colour;
    out[0] = c.x, out[1] = c.y, out[2] = c.z;
}

void rts_radar_c::grow(contact_mesh_t& m, scene_c* scene, const char* name, uint32_t count, bool radar)
{
    // Rebuilds only when the count outgrows the capacity or no mesh exists; a shrinking count
    // keeps the storage.
    if (count <= m.capacity && m.mesh != nullptr)
        return;
    // Capacity at least doubles, with a floor of 16: capacity 16 and count 17 give 32, so a slowly
    // growing count rebuilds rarely.
    const uint32_t capacity = std::max<uint32_t>({count, m.capacity * 2, 16u});
    if (m.mesh != nullptr)
        scene->remove_object(m.mesh);
    // The old mesh leaves the scene and the struct is reset, so no pointer into the old storage
    // stays in it.
    m = contact_mesh_t{};
    m.mesh = new mesh_c(name, renderer_);
    material_c material;
    material.flags = material_c::VERTEX_COLOR | material_c::DOUBLE_SIDED;
    material.luminosity = 1.0f;
    // Point size and line thickness are fractions of the screen height, 0 without a renderer.
    const float screen = renderer_ != nullptr ? static_cast<float>(renderer_->get_screen_height()) : 0.0f;
    // Each element goes in empty (nothing to merge), then gets its storage.
    if (!radar) {
        material.point_size = screen * c_.point_size;
        m.points = new mesh_c::point_mesh_c("Contacts", renderer_, material);
        m.mesh->add_element(m.points);
        // Each point has one float triple; a vertex refers to its triple and the point list to its
        // vertex, so fill_map only writes floats and colours.
        float* p = m.mesh->alloc_points(capacity);
        mesh_vertex_c* v = m.points->alloc_vertices(capacity);
        mesh_vertex_c** list = m.points->alloc_points(capacity);
        if (p != nullptr && v != nullptr && list != nullptr)
            for (uint32_t i = 0; i < capacity; ++i) {
                v[i].point = p + 3 * i;
                list[i] = &v[i];
            }
    } else {
        // Per contact four points: the stem's foot, the triangle's base ends and its tip; the stem runs
        // from the foot to the middle of the base (a fifth point).
        material.point_size = screen * c_.line_thickness;
        m.lines = new mesh_c::line_mesh_c("Stems", renderer_);
        m.lines->material = material;
        m.triangles = new mesh_c::triangle_mesh_c("Triangles", renderer_);
        m.triangles->material = material;
        m.mesh->add_element(m.lines);
        m.mesh->add_element(m.triangles);
        // Per contact: five points, two stem vertices, one line, three corners and one triangle.
        float* p = m.mesh->alloc_points(capacity * 5);
        mesh_vertex_c* lv = m.lines->alloc_vertices(capacity * 2);
        mesh_line_c* lines = m.lines->alloc_lines(capacity);
        mesh_vertex_c* tv = m.triangles->alloc_vertices(capacity * 3);
        mesh_triangle_c* triangles = m.triangles->alloc_triangles(capacity);
        if (p != nullptr && lv != nullptr && lines != nullptr && tv != nullptr && triangles != nullptr)
            for (uint32_t i = 0; i < capacity; ++i) {
                // Slots per contact: q foot, q+3 and q+6 base ends, q+9 tip, q+12 the base's
                // middle; the stem joins q and q+12, the order fill_radar's put calls write.
                float* q = p + 15 * i;
                lv[2 * i].point = q, lv[2 * i + 1].point = q + 12;
                lines[i].ends[0] = &lv[2 * i], lines[i].ends[1] = &lv[2 * i + 1];
                for (int k = 0; k < 3; ++k) {
                    tv[3 * i + k].point = q + 3 * (k + 1);
                    triangles[i].corners[k] = &tv[3 * i + k];
                }
            }
    }
    m.capacity = capacity;
    if (scene != nullptr)
        scene->insert_object(m.mesh);
}

void rts_radar_c::fill_map(float range)
{
    const auto count = static_cast<uint32_t>(map_contacts_.size());
    // grow keeps the mesh while the new count fits, so only growth costs a rebuild.
    if (count != map_count_ || map_mesh_.mesh == nullptr) {
        grow(map_mesh_, map_.get(), "Map", count, false);
        map_count_ = count;
    }
    // Without point storage nothing is written.
    if (map_mesh_.points == nullptr || map_mesh_.points->points == nullptr)
        return;
    uint32_t i = 0;
    for (const rts_object_c* o : map_contacts_) {
        mesh_vertex_c* v = map_mesh_.points->points[i++];
        // Contacts are flattened onto the ground plane.
        put(v->point, CVector3(o->position.x, 0.0f, o->position.z));
        colour_of(o, v->colour);
    }
    // Only the first i entries are drawn; the spare capacity stays allocated.
    map_mesh_.points->point_count = i;
    map_mesh_.points->vertex_count = i;
    // Every contact lies within the range of the origin on the ground: the box is the map's extent.
    const float reach = padded(range);
    map_mesh_.mesh->set_bounds(CVector3(-reach, 0.0f, -reach), CVector3(reach, 0.0f, reach));
}

void rts_radar_c::fill_radar()
{
    const auto count = static_cast<uint32_t>(radar_contacts_.size());
    if (count != radar_count_ || radar_mesh_.mesh == nullptr) {
        grow(radar_mesh_, radar_.get(), "Radar", count, true);
        radar_count_ = count;
    }
    if (radar_mesh_.lines == nullptr || radar_mesh_.lines->lines == nullptr ||
        radar_mesh_.triangles->triangles == nullptr)
        return;
    const CMatrix34& view = environment_->get_view_matrix();
    float* points = radar_mesh_.mesh->get_points();
    uint32_t i = 0;
    for (const rts_object_c* o : radar_contacts_) {
        const CVector3 p = view.TransformPoint(o->position);
        // The width grows with the contact's distance from the view axis in the x-z plane; the
        // height is 1.732 times it, upward unless the contact sits at or below -1. Example: p (3,
        // 2, 4), scale 0.1: w 0.5, h 0.866, base ends at x 2.5 and 3.5, tip at y 2.866, foot at
        // (3, 0, 4).
        const float w = std::sqrt(p.x * p.x + p.z * p.z) * c_.triangle_scale;
        const float h = (p.y > kFlipHeight ? 1.0f : -1.0f) * kTriangleHeight * w;
        float* q = points + 15 * i;
        q = put(q, CVector3(p.x, 0.0f, p.z));
        q = put(q, CVector3(p.x - w, p.y, p.z));
        q = put(q, CVector3(p.x + w, p.y, p.z));
        q = put(q, CVector3(p.x, p.y + h, p.z));
        put(q, p);
        float colour[3];
        colour_of(o, colour);
        // Both stem ends and all three corners take the contact's colour.
        for (int k = 0; k < 2; ++k)
            std::copy(colour, colour + 3, radar_mesh_.lines->vertices[2 * i + k].colour);
        for (int k = 0; k < 3; ++k)
            std::copy(colour, colour + 3, radar_mesh_.triangles->vertices[3 * i + k].colour);
        ++i;
    }
    radar_mesh_.lines->line_count = i;
    radar_mesh_.lines->vertex_count = 2 * i;
    radar_mesh_.triangles->triangle_count = i;
    radar_mesh_.triangles->vertex_count = 3 * i;
    // The bounds depend only on the view and the radius, not on which contacts are drawn.
    set_radar_bounds(view);
}

void rts_radar_c::set_radar_bounds(const CMatrix34& view)
{
    // Every contact lies within the radius of the camera's position c. Through the view matrix (rows
    // r_k, any affine matrix) its point p has p_k = view(c)_k + r_k . d with |d| <= radius, so
    // |p_k - view(c)_k| <= |r_k| radius. A triangle's half-width w is at most the horizontal reach of
    // those bounds times the triangle scale; its base ends reach w sideways, its tip 1.732 w up or down,
    // and the stem's foot lies on the plane y = 0.
    const CVector3 c = view.TransformPoint(environment_->get_camera_position());
    // Each unit axis's image minus the origin's image is a matrix column, so row k is (ex_k, ey_k,
    // ez_k) and half holds |r_k| times the radius.
    const CVector3 origin = view.TransformPoint(CVector3());
    const CVector3 ex = view.TransformPoint(CVector3(1.0f, 0.0f, 0.0f)) - origin;
    const CVector3 ey = view.TransformPoint(CVector3(0.0f, 1.0f, 0.0f)) - origin;
    const CVector3 ez = view.TransformPoint(CVector3(0.0f, 0.0f, 1.0f)) - origin;
    const float r = std::fabs(radius_);
    const CVector3 half(CVector3(ex.x, ey.x, ez.x).Length() * r, CVector3(ex.y, ey.y, ez.y).Length() * r,
                        CVector3(ex.z, ey.z, ez.z).Length() * r);
    const CVector3 lo(padded_low(c.x - half.x), padded_low(c.y - half.y), padded_low(c.z - half.z));
    const CVector3 hi(padded(c.x + half.x), padded(c.y + half.y), padded(c.z + half.z));
    // The largest |x| and |z| in the box bound the horizontal distance that sets a triangle's
    // width, so w is the widest any triangle can be.
    const float across = std::max(std::fabs(lo.x), std::fabs(hi.x));
    const float deep = std::max(std::fabs(lo.z), std::fabs(hi.z));
    const float w = padded(std::sqrt(across * across + deep * deep) * std::fabs(c_.triangle_scale));
    const float h = padded(kTriangleHeight * w);
    // Example without padding: identity view, camera (10, 5, 0), radius 2, scale 0.5: box x 8..12,
    // y 3..7, z -2..2; w = sqrt(148) * 0.5 ≈ 6.08, h ≈ 10.5, giving x 1.92..18.08, y -7.5..17.5, z
    // -2..2. Triangles lie in planes of constant z, so z is not widened.
    radar_mesh_.mesh->set_bounds(CVector3(lo.x - w, std::min(0.0f, lo.y - h), lo.z),
                                 CVector3(hi.x + w, std::max(0.0f, hi.y + h), hi.z));
}

void rts_radar_c::place_indicators(float range)
{
    const CVector3 camera = environment_->get_camera_position();
    const CVector3 ground(camera.x, 0.0f, camera.z);
    const float zoom = environment_->get_zoom();
    if (map_) {
        if (camera_c* map_camera = map_->get_selected_camera()) {
            // The map camera stands over the origin at range * zoom / map_scale: range 1000, zoom
            // 1, scale 2 put it at 500.
            map_camera->position = CVector3(0.0f, range * map_camera->zoom / c_.map_scale, 0.0f);
            map_camera->rotation = CVector3(0.0f, kRadarHalfPi, 0.0f);
        }
    }
    if (geom_object_c* o = c_.camera_indicator) {
        o->position = ground;
        // Turned by the opposite of the camera's heading.
        o->rotation = CVector3(-environment_->get_camera_rotation().x, 0.0f, 0.0f);
        set_scale(o, c_.camera_indicator_scale);
    }
    if (geom_object_c* o = c_.region_indicator) {
        o->position = ground;
        set_scale(o, radius_ * c_.region_indicator_scale);
    }
    if (geom_object_c* o = c_.map_distance_indicator) {
        // The distance indicators show only while the zoom is positive, and scale with it.
        show_radar_object(o, zoom > 0.0f);
        o->position = ground;
        set_scale(o, zoom);
    }
    // The event indicator's scene plays once from the last alarm's time (its end held). Before any alarm
    // that time is -FLT_MAX: any time since lies past the scene's end (time - (-FLT_MAX) rounds to
    // FLT_MAX, finite), so the scene stands at its end.
    if (geom_object_c* o = c_.event_indicator) {
        o->position = alarm_position_;
        set_scale(o, c_.event_indicator_scale);
        o->set_time_range(alarm_time_, o->start_time, o->end_time, false);
    }
    // The radar looks at the camera's surroundings from above and behind, tilted by the radar angle, from
    // a distance that keeps the radius in view.
    camera_c* radar_camera = radar_ ? radar_->get_selected_camera() : nullptr;
    if (radar_camera != nullptr) {
        const float d = radius_ * c_.radar_scale;
        // Placed at distance d from the origin at the radar angle: radius 100, scale 2, angle 0.5
        // give d 200, y 95.9, z -175.5.
        radar_camera->position = CVector3(0.0f, d * std::sin(c_.radar_angle), -d * std::cos(c_.radar_angle));
        radar_camera->rotation = CVector3(0.0f, c_.radar_angle, 0.0f);
    }
    // The horizon hangs from the radar's camera (its shape is made in that camera's frame for a radius of
    // 1), so the radius is all it takes.
    set_scale(c_.horizon_indicator, radius_);
    show_radar_object(c_.radar_distance_indicator, zoom > 0.0f);
    set_scale(c_.radar_distance_indicator, zoom);
    if (geom_object_c* o = c_.target_indicator) {
        show_radar_object(o, zoom > 0.0f);
        o->position = CVector3(0.0f, 0.0f, zoom);
        const CVector3 eye = radar_camera != nullptr ? radar_camera->position : CVector3();
        // The target marker sits zoom units along z, its scale growing linearly with its distance
        // from the radar's eye.
        set_scale(o, c_.target_indicator_scale * (o->position - eye).Length());
    }
}

void rts_radar_c::alarm(float time)
{
    // Written as a negation, so a NaN time or period also suppresses the alarm; cut scenes silence
    // it too.
    if (level_->get_active_cut_scene() != nullptr || !(time >= alarm_time_ + c_.event_period))
        return;
    rts_object_c* attacked = nullptr;
    for (const rts_object_c* unit : environment_->units()) {
        if (!hud_queries::is_attacking(unit))
            continue;
        rts_object_c* target = hud_queries::attack_target(unit);
        if (target == nullptr || !target->is_selectable())
            continue;
        // Only builders, factories, depots, harvesters or targets of positive value count; the
        // highest priority wins, ties keeping the first found.
        if (!target->has_class(OBJECT_BUILDER | OBJECT_FACTORY | OBJECT_DEPOT | OBJECT_HARVESTER) &&
            !(hud_queries::positive_value(target) > 0.0f))
            continue;
        if (attacked == nullptr || target->get_priority() > attacked->get_priority())
            attacked = target;
    }
    // Another attack on the last alarmed target stays silent, and alarm_time_ is not renewed.
    if (attacked == nullptr || attacked->get_id() == alarm_id_)
        return;
    rts_speech_c* cue = nullptr;
    // A builder, factory or valued target gets the base cue before harvester, then depot; a null
    // cue plays nothing, but the alarm is still recorded.
    if (attacked->has_class(OBJECT_BUILDER | OBJECT_FACTORY) || hud_queries::positive_value(attacked) > 0.0f)
        cue = base_attack_.get();
    else if (attacked->has_class(OBJECT_HARVESTER))
        cue = harvester_attack_.get();
    else if (attacked->has_class(OBJECT_DEPOT))
        cue = depot_attack_.get();
    if (cue != nullptr)
        environment_->play_speech(cue);
    alarm_id_ = attacked->get_id();
    alarm_position_ = attacked->position;
    alarm_time_ = time;
}

bool rts_radar_c::write_memory(rts_exact_writer_c& out) const
{
    // This field order is the order parse_memory reads.
    out.u(alarm_id_);
    out.v(alarm_position_);
    out.f(alarm_time_);
    return true;
}

bool rts_radar_c::parse_memory(rts_exact_reader_c& in, alarm_memory_t& out)
{
    out.id = in.u();
    out.position = in.v();
    out.time = in.f();
    // Rejects non-finite numbers, a failed read and unread trailing data.
    return std::isfinite(out.position.x) && std::isfinite(out.position.y) && std::isfinite(out.position.z) &&
           std::isfinite(out.time) && in.good() && in.done();
}

bool rts_radar_c::check_memory(rts_exact_reader_c& in) const
{
    // Parses into a scratch copy, so checking changes nothing.
    alarm_memory_t memory;
    return parse_memory(in, memory);
}

void rts_radar_c::read_memory(rts_exact_reader_c& in)
{
    alarm_memory_t memory;
    // A memory that fails to parse leaves the current alarm as it is.
    if (!parse_memory(in, memory))
        return;
    alarm_id_ = memory.id;
    alarm_position_ = memory.position;
    alarm_time_ = memory.time;
}

int rts_radar_c::hovered_index() const
{
    // Position of the hovered button among the buttons scene's objects; update takes 0 as widen, 1
    // as narrow, and -1 as none.
    if (!buttons_ || hovered_button_ == nullptr)
        return -1;
    int i = 0;
    for (geom_object_c* o = buttons_->objects().head(); o != nullptr; o = o->next, ++i)
        if (o == hovered_button_)
            return i;
    return -1;
}

bool rts_radar_c::update(float time, float dt)
{
    const float range = environment_->get_radius();
    const rts_species_c* side = level_->get_active_species();
    // Without an active side, or with a negative power balance, the display stops working: no
    // contacts, and render adds the noise scenes.
    working_ = side != nullptr && side->get_power_balance() >= 0.0f;

    bool widen = widen_, narrow = narrow_;
    // Holding the left button on a radar button zooms like the key.
    if (radar_hovered_ && left_held_) {
        const int button = hovered_index();
        widen = widen || button == 0;
        narrow = narrow || button == 1;
    }
    // The limits are range and radius_min in whichever order; a radius of 0 or less starts at
    // their middle. Example: range 1000, min 200, speed 100: from 600, half a second of widening
    // gives 650; widening and narrowing together cancel.
    const float lo = std::min(range, c_.radius_min), hi = std::max(range, c_.radius_min);
    if (radius_ <= 0.0f)
        radius_ = (lo + hi) * 0.5f;
    const float before = radius_;
    if (widen)
        radius_ = std::min(radius_ + dt * c_.zooming_speed, hi);
    if (narrow)
        radius_ = std::max(radius_ - dt * c_.zooming_speed, lo);
    if (radius_ != before)
        level_->note_interface_use(rts_layout_c::INTERFACE_USE_RADAR);

    // Contacts are gathered before the meshes are filled, and the indicators read the radius set
    // above.
    collect_contacts(time, range);
    fill_map(range);
    fill_radar();
    place_indicators(range);

    if (buttons_) {
        const int hovered = radar_hovered_ ? hovered_index() : -1;
        int i = 0;
        // The hovered button shows selected while held and active otherwise; every other button
        // shows inactive.
        for (geom_object_c* o = buttons_->objects().head(); o != nullptr; o = o->next, ++i)
            o->dissolve =
                i == hovered ? (left_held_ ? c_.dissolve_selected : c_.dissolve_active) : c_.dissolve_inactive;
    }
    alarm(time);
    return true;
}

void rts_radar_c::pick_button()
{
    hovered_button_ = nullptr;
    if (!buttons_ || buttons_->get_selected_camera() == nullptr)
        return;
    const CVector3 eye = buttons_->get_selected_camera()->position;
    // Maps the pointer onto the button plane: (0.5, 0.5) goes to the origin, x spans 8 units and y
    // 6, flipped upward; the ray starts at the camera's eye.
    CVector3 direction = CVector3((pointer_x_ - 0.5f) * 8.0f, (0.5f - pointer_y_) * 6.0f, 0.0f) - eye;
    direction.NormalizeFast();
    geom_object_c* hit = buttons_->pick(eye, direction);
    // Only a hit among the scene's top-level objects counts, matching hovered_index's numbering.
    for (geom_object_c* o = buttons_->objects().head(); o != nullptr; o = o->next)
        if (o == hit)
            hovered_button_ = hit;
}

void rts_radar_c::render(float time, float, float curtain)
{
    // Background, map and radar draw first, noise over them, then the distance text, buttons last.
    for (scene_c* s : {background_.get(), map_.get(), radar_.get()})
        if (s != nullptr) {
            s->set_transparency(curtain);
            s->render(time);
        }
    if (!working_)
        for (scene_c* s : {map_noise_.get(), radar_noise_.get()})
            if (s != nullptr) {
                s->set_transparency(curtain);
                s->render(time);
            }
    if (font_) {
        const float zoom = environment_->get_zoom();
        char text[32];
        // Shows the zoom when positive, else the radius, rounded to the distance step by
        // round_distance.
        std::snprintf(text, sizeof text, "%lld",
                      static_cast<long long>(round_distance(zoom > 0.0f ? zoom : radius_, c_.distance_step)));
        // Transparency runs from the configured value at curtain 0 to 1 at curtain 1.
        const float colour[3] = {c_.distance_colour.x, c_.distance_colour.y, c_.distance_colour.z};
        // Over the same dark outline as the other read-outs: the pale digits stand on ice and sand too.
        outlined_text::draw(*font_, c_.distance_x, c_.distance_y, text, colour,
                            (1.0f - curtain) * c_.distance_transparency + curtain, false, 1);
    }
    if (buttons_) {
        buttons_->set_transparency(curtain);
        buttons_->render(time);
        // The hovered_button_ found here is what update reads for zooming and shading.
        if (radar_hovered_)
            pick_button();
    }
}

bool rts_radar_c::mouse_move(float x, float y, float dx, float dy)
{
    pointer_x_ = x, pointer_y_ = y;
    // Hover starts only while the environment has the pointer in its scene or this window already
    // holds it, so it is not taken from another window; over either view the scene loses the
    // pointer, and leaving hands it back.
    const bool was = over_any();
    const bool on_map = c_.map_x <= x && x <= c_.map_x + c_.map_width && c_.map_y <= y && y <= c_.map_y + c_.map_height;
    const bool on_radar =
        c_.radar_x <= x && x <= c_.radar_x + c_.radar_width && c_.radar_y <= y && y <= c_.radar_y + c_.radar_height;
    const bool may_take = was || environment_->is_pointer_in_scene();
    map_hovered_ = on_map && may_take;
    radar_hovered_ = on_radar && may_take;
    if (over_any())
        environment_->set_pointer_in_scene(false);
    else if (was)
        environment_->set_pointer_in_scene(true);
    if (!radar_hovered_)
        hovered_button_ = nullptr;
    // Dragging on the map turns the camera's heading toward the pointed ground point without
    // moving it; a point straight below the camera has no heading and is skipped.
    if (map_hovered_ && left_held_ && (dx != 0.0f || dy != 0.0f)) {
        const CVector3 point = map_point(x, y);
        const CVector3 camera = environment_->get_camera_position();
        const CVector3 to(point.x - camera.x, 0.0f, point.z - camera.z);
        if (std::fabs(to.x) > 1.1920929e-7f || std::fabs(to.z) > 1.1920929e-7f) {
            CVector3 rotation = environment_->get_camera_rotation();
            rotation.x = vector_heading(to);
            environment_->update_camera(camera, rotation, 0.0f);
        }
    }
    return !over_any();
}

bool rts_radar_c::left_button_down()
{
    // The held flag is set even off the views; it drives map drags and button holds.
    left_held_ = true;
    // A press on the map jumps the camera to that ground point, keeping its height and rotation.
    if (map_hovered_) {
        const CVector3 point = map_point(pointer_x_, pointer_y_);
        const CVector3 camera = environment_->get_camera_position();
        environment_->update_camera(CVector3(point.x, camera.y, point.z), environment_->get_camera_rotation(), 0.0f);
        level_->note_interface_use(rts_layout_c::INTERFACE_USE_RADAR);
    }
    return !over_any();
}

bool rts_radar_c::left_button_up()
{
    // A release is always passed on.
    left_held_ = false;
    return true;
}

bool rts_radar_c::key_down(uint32_t code)
{
    // Only the two radar keys are consumed.
    if (level_->is_hotkey(code, kWidenRow)) {
        widen_ = true;
        return false;
    }
    if (level_->is_hotkey(code, kNarrowRow)) {
        narrow_ = true;
        return false;
    }
    return true;
}

bool rts_radar_c::key_up(uint32_t code)
{
    if (level_->is_hotkey(code, kWidenRow)) {
        widen_ = false;
        return false;
    }
    if (level_->is_hotkey(code, kNarrowRow)) {
        narrow_ = false;
        return false;
    }
    return true;
}

uint32_t rts_radar_c::count_faces()
{
    uint32_t n = 0;
    // Counts every scene, noise included.
    for (scene_c* s :
         {background_.get(), map_.get(), radar_.get(), buttons_.get(), map_noise_.get(), radar_noise_.get()})
        n += s != nullptr ? s->get_primitive_count(0) : 0;
    return n;
}

uint32_t rts_radar_c::count_visible_faces()
{
    uint32_t n = 0;
    for (scene_c* s : {background_.get(), map_.get(), radar_.get(), buttons_.get()})
        n += s != nullptr ? s->get_visible_primitive_count(0) : 0;
    // Noise faces count as visible only when render draws them.
    if (!working_)
        for (scene_c* s : {map_noise_.get(), radar_noise_.get()})
            n += s != nullptr ? s->get_visible_primitive_count(0) : 0;
    return n;
}
