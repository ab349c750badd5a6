// The OBJECT commands of a prototype (and of living objects, when an invention runs them): shapes and
// animations, motion, economy, guns and carried templates, role flags. Every command replaces what it
// sets and leaves the rest.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "engine/objects/GeomObject.h"
#include "script/loader/ScriptLoader.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/CommandFile.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"

namespace {

// Degrees to radians; FIELD_OF_FIRE is written in degrees.
constexpr float kObjectFileRadiansPerDegree = 0.017453292519943295f;

// Keywords and word values match without regard to case.
bool is_word(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

struct flag_keyword_t {
    const char* keyword;
    uint32_t flag;
};

// Role flags: 0 clears, anything else sets.
const flag_keyword_t kRoleFlags[] = {
    {"Military", OBJECT_MILITARY},
    {"Healer", OBJECT_HEALER},
    {"Kamikaze", OBJECT_KAMIKAZE},
    {"Stationary", OBJECT_STATIONARY},
    {"Guard", OBJECT_GUARD},
    {"Escort", OBJECT_ESCORT},
    {"Mirror", OBJECT_MIRROR},
    {"Stealth", OBJECT_STEALTH},
    {"StealthDetector", OBJECT_STEALTH_DETECTOR},
    {"Missile", OBJECT_MISSILE},
    {"Homing", OBJECT_HOMING},
    {"Laser", OBJECT_LASER},
    {"Sellable", OBJECT_SELLABLE},
    {"Repairable", OBJECT_REPAIRABLE},
    {"Builder", OBJECT_BUILDER},
    {"Factory", OBJECT_FACTORY},
    {"Depot", OBJECT_DEPOT},
    {"Harvester", OBJECT_HARVESTER},
    {"Parasitic", OBJECT_PARASITIC},
    {"Reclaimer", OBJECT_RECLAIMER},
    {"Portal", OBJECT_PORTAL},
    {"Transporter", OBJECT_TRANSPORTER},
    {"Demolisher", OBJECT_DEMOLISHER},
    {"Single", OBJECT_SINGLE},
    {"Volatile", OBJECT_VOLATILE},
    {"Explosive", OBJECT_EXPLOSIVE},
};

// A missing node has zero length.
float animation_length(const geom_object_c* node) { return node ? node->end_time - node->start_time : 0.0f; }

// A portal whose transfer delay outlasts its window lets its travellers out at the window's end: the
// file read says so once, with the values, so that its author sees the delay is not the one written.
void warn_of_a_late_transfer(const rts_object_c& o, const char* file_name)
{
    // Only portals whose teleporting duration exceeds the clamped range are reported.
    if (!o.has_class(OBJECT_PORTAL) || !(o.teleporting_duration > o.get_clamped_range()))
        return;
    char message[200];
    // snprintf truncates the message to fit the 200-byte buffer.
    std::snprintf(message, sizeof message,
                  "TeleportingDuration %g outlasts the transfer window (TeleportingInterval %g, LaunchInterval %g): "
                  "the traveller comes out at the window's end!",
                  static_cast<double>(o.teleporting_duration), static_cast<double>(o.teleporting_interval),
                  static_cast<double>(o.launch_interval));
    // A warning, not a fatal error: loading goes on with the values as written.
    ErrorLog::Warning("RTS", file_name, message);
}

} // namespace

bool rts_object_c::load_script(const char* file_name)
{
    bool answer = false;
    CScriptLoader loader(file_name);
    // The returned answer reflects only the first command; an empty file returns false, yet the
    // portal check still runs.
    if (loader.NextCommand() != nullptr) {
        answer = execute(loader);
        if (!answer)
            ErrorLog::Fatal("RTS", loader.GetCommandName(), "Unknown command!");
        while (loader.NextCommand() != nullptr)
            if (!execute(loader))
                ErrorLog::Fatal("RTS", loader.GetCommandName(), "Unknown command!");
    }
    // The portal check runs after the whole file, so values set in any order are checked together.
    warn_of_a_late_transfer(*this, file_name);
    return answer;
}

void rts_object_c::load_block(const char* file_name)
{
    // The block reader hands each command to execute, and the portal check follows once the block
    // is read.
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
    warn_of_a_late_transfer(*this, file_name);
}

bool rts_object_c::execute_command(const char* line)
{
    CScriptParameters command;
    // A null line or one that parses to no command returns false without running anything.
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

rts_object_c* rts_object_c::make_template(const char* template_name, const char* file_name)
{
    // Held until it has read its file: a fatal report while reading (which the console survives) frees it.
    auto t = std::make_unique<rts_object_c>(template_name, level_, side, nullptr, resources_, audio_, hook_);
    t->load_block(file_name);
    // Ownership passes to the caller as a raw pointer.
    return t.release();
}

void rts_object_c::set_place(rts_object_place_t& place, const CScriptParameters& p)
{
    // Without POSITION, the old position stays.
    place.position = p.GetNamedParameterVectorDefault("POSITION", place.position);
    if (p.HasNamedParameter("ROTATION")) {
        place.direction = rts_direction_of_angles(p.GetNamedParameterAngles("ROTATION"));
    } else {
        // Without ROTATION, the current direction keeps its first two angles and loses the third,
        // which is set to zero.
        const CVector3 angles = rts_angles_of_direction(place.direction);
        place.direction = rts_direction_of_angles(CVector3(angles.x, angles.y, 0.0f));
    }
}

// The handlers of the OBJECT keywords, one short function each, in the order of the file's table. They
// are the reader's, not the object's: the object's own operations stay in its class.
struct rts_object_file_c {
    using object_t = rts_object_c;
    using params_t = CScriptParameters;

    static float number(const params_t& p, int i) { return static_cast<float>(p.GetParameterFloat(i)); }
    static float named(const params_t& p, const char* key, float fallback)
    {
        return static_cast<float>(p.GetNamedParameterFloatDefault(key, fallback));
    }
    static rts_body_limits_t limits(const object_t& o) { return rts_body_limits_from_settings(o.body_settings_); }
    // Whatever geom_object_c::load returns is owned from here on; a null result gives an empty
    // pointer.
    static std::unique_ptr<geom_object_c> load(const object_t& o, const char* node_name, const char* file)
    {
        return std::unique_ptr<geom_object_c>(geom_object_c::load(node_name, file, o.resources_));
    }

    // The OBJECT header keyword is accepted and does nothing, so it never counts as unknown.
    static void top(object_t&, const params_t&) {}
    static void nickname(object_t& o, const params_t& p) { o.nickname = p.GetParameter(1); }

    // Shape, in its seven steps. Each new node is loaded before the old one goes (a load that fails leaves
    // the object whole); on a living object it takes the old node's place in the scene.
    static void shape(object_t& o, const params_t& p)
    {
        // 1. The shapes.
        const char* file = p.FindParameter(1);
        if (file != nullptr) {
            // The children are moved to the new main shape right after it replaces the old one.
            o.replace_shape(load(o, o.name.c_str(), file));
            o.hang_children_on_shape();
        }
        if (const char* mid = p.FindNamedParameter("MID_DETAIL"))
            o.replace_node(o.mid_shape_, load(o, o.name.c_str(), mid), false);
        if (const char* low = p.FindNamedParameter("LOW_DETAIL"))
            o.replace_node(o.low_shape_, load(o, o.name.c_str(), low), false);
        o.current_shape_ = o.shape; // the level of detail is chosen again at the next update
        // 2. The animation ranges.
        const float start = o.shape ? o.shape->start_time : 0.0f;
        const float end = o.shape ? o.shape->end_time : 0.0f;
        o.ranges_.set(named(p, "LOOP_START", start), named(p, "LOOP_END", end), named(p, "OPERATION_START", 0.0f),
                      named(p, "OPERATION_END", 0.0f), named(p, "OPERATION_LOOP_START", 0.0f),
                      named(p, "OPERATION_LOOP_END", 0.0f), named(p, "MOTION_START", 0.0f),
                      named(p, "MOTION_END", 0.0f), named(p, "MOTION_LOOP_START", 0.0f),
                      named(p, "MOTION_LOOP_END", 0.0f));
        // 3. The box and the collision volume.
        if (file != nullptr)
            o.measure_shape(file);
        // 4. Distances and scales.
        o.mid_detail_distance = named(p, "MID_DETAIL_DISTANCE", o.mid_detail_distance);
        o.low_detail_distance = named(p, "LOW_DETAIL_DISTANCE", o.low_detail_distance);
        const bool has_scale = p.HasNamedParameter("SCALE");
        // SCALE sets both bounds unless they are named: SCALE 2 with SCALE_MAX 3 gives a minimum
        // of 2 and a maximum of 3; without SCALE, missing bounds keep their values.
        const float scale = has_scale ? named(p, "SCALE", 1.0f) : 0.0f;
        o.scale_min = named(p, "SCALE_MIN", has_scale ? scale : o.scale_min);
        o.scale_max = named(p, "SCALE_MAX", has_scale ? scale : o.scale_max);
        // 5. to 7. The effect nodes and their durations.
        if (const char* f = p.FindNamedParameter("EXPLOSION"))
            o.explosion_duration = o.shock_wave_duration = replace_effect(o, o.explosion_node_, f);
        if (const char* f = p.FindNamedParameter("SHOCK_WAVE"))
            o.shock_wave_duration = replace_effect(o, o.shock_wave_node_, f);
        if (const char* f = p.FindNamedParameter("COMPOSITION"))
            o.composition_duration = replace_effect(o, o.composition_node_, f);
        if (file != nullptr && o.shape != nullptr && o.is_active())
            o.shape->stop_animation(); // as activation leaves it: each frame gives it its clip
    }
    // An effect node hangs on the shape and stays still until its effect starts; its length is read
    // before a living object's copy is stopped.
    static float replace_effect(object_t& o, std::unique_ptr<geom_object_c>& slot, const char* file)
    {
        // Effect nodes are replaced with the flag set to true, unlike the detail shapes above.
        o.replace_node(slot, load(o, o.name.c_str(), file), true);
        const float length = animation_length(slot.get());
        if (slot != nullptr && o.is_active())
            slot->stop_animation();
        return length;
    }

    static void icon(object_t& o, const params_t& p)
    {
        // A picture of the build menu, its caption kept sharp; the old icon goes once the new one is read.
        o.icon_.reset(geom_object_c::load_interface_picture("Icon", p.GetParameter(1), o.resources_));
    }
    static void formation(object_t& o, const params_t& p)
    {
        const char* f = p.GetParameter(1);
        // NONE, in any case, clears the formation to an empty string.
        o.formation = is_word(f, "NONE") ? "" : f;
    }
    static void add_engine_fire(object_t& o, const params_t& p)
    {
        // With a file, the node named by the first parameter is loaded from it; without one, a
        // null_object_c of that name is made.
        std::unique_ptr<geom_object_c> made = p.HasParameter(2) ? load(o, p.GetParameter(1), p.GetParameter(2))
                                                                : std::make_unique<null_object_c>(p.GetParameter(1));
        geom_object_c* fire = made.get();
        fire->position = p.GetNamedParameterVectorDefault("POSITION", CVector3());
        fire->rotation = p.GetNamedParameterAnglesDefault("ROTATION", CVector3());
        // The raw pointer stays valid after the move, because the vector now owns the node.
        o.engine_fires_.push_back(std::move(made));
        // On a living object the fire is linked into the scene under the shape and its animation
        // starts looping; inactive objects get theirs linked elsewhere.
        if (o.is_active() && o.scene_owner_ != nullptr) { // as activation links the others
            o.scene_owner_->add_scene_object(fire);
            o.scene_owner_->set_scene_object_parent(fire, o.shape);
            fire->start_animation(o.time, true);
        }
    }
    static void sound(object_t& o, const params_t& p)
    {
        // Each sound slot is replaced only when named, and all of them use the object's current
        // priority.
        const float priority = o.get_priority();
        if (const char* f = p.FindParameter(1))
            o.sounds_.set_main(f, priority);
        if (const char* f = p.FindNamedParameter("OPERATION"))
            o.sounds_.set_operation(f, priority);
        if (const char* f = p.FindNamedParameter("EXPLOSION"))
            o.sounds_.set_explosion(f, priority);
    }

    // Motion: each value into the body settings, then the body's limit that it feeds.
    static void linear_velocity(object_t& o, const params_t& p)
    {
        // limits(o) recomputes every limit from the settings, but each handler pushes only the one
        // shown to the body.
        o.body_settings_.linear_velocity = number(p, 1);
        o.body_->set_speed_limit(limits(o).speed_limit);
    }
    static void linear_acceleration(object_t& o, const params_t& p)
    {
        o.body_settings_.linear_acceleration = number(p, 1);
        o.body_->set_acceleration(limits(o).acceleration);
    }
    static void angular_velocity(object_t& o, const params_t& p)
    {
        o.body_settings_.angular_velocity = number(p, 1);
        o.body_->set_deceleration(limits(o).deceleration);
    }
    static void angular_acceleration(object_t& o, const params_t& p)
    {
        o.body_settings_.angular_acceleration = number(p, 1);
        o.body_->set_turning_acceleration(limits(o).turning_acceleration);
    }
    static void spin(object_t& o, const params_t& p)
    {
        o.body_settings_.spin = number(p, 1);
        o.body_->set_spin_rate(limits(o).spin_rate);
    }
    static void inertia_factor(object_t& o, const params_t& p)
    {
        o.body_settings_.inertia_factor = number(p, 1);
        o.body_->set_lean_limit(limits(o).lean_limit);
    }
    static void maneuverable(object_t& o, const params_t& p)
    {
        // One flag feeds the body's upright state, its default and the OBJECT_MANEUVERABLE role
        // bit.
        o.body_settings_.maneuverable = p.GetParameterFlag(1);
        o.body_->set_upright(limits(o).upright_flag);
        o.body_->set_upright_default(limits(o).upright_flag);
        set_flag(o, OBJECT_MANEUVERABLE, o.body_settings_.maneuverable);
    }
    static void upright(object_t& o, const params_t& p)
    {
        o.body_settings_.upright = p.GetParameterFlag(1);
        o.body_->set_level_switch(limits(o).level_switch);
        set_flag(o, OBJECT_UPRIGHT, o.body_settings_.upright);
    }
    static void avoidance(object_t& o, const params_t& p)
    {
        o.body_settings_.avoidance = p.GetParameterFlag(1);
        o.body_->set_steering_enabled(limits(o).steering_enabled);
    }
    static void set_flag(object_t& o, uint32_t flag, bool on)
    {
        // Sets or clears exactly the given bits of class_flags.
        o.class_flags = on ? (o.class_flags | flag) : (o.class_flags & ~flag);
    }

    // Economy and capabilities: one number each.
    template <float rts_object_c::*field> static void number_field(object_t& o, const params_t& p)
    {
        // One instantiation per table entry writes the first parameter into the named float field.
        o.*field = number(p, 1);
    }
    static void power_supply(object_t& o, const params_t& p) { o.power = number(p, 1); }
    // Supply and consumption share power, with consumption stored negative: PowerConsumption 5
    // gives −5, and the later command wins.
    static void power_consumption(object_t& o, const params_t& p) { o.power = -number(p, 1); }
    static void harvest_place(object_t& o, const params_t& p) { o.harvest_place = p.GetParameterVector(1); }
    static void resource(object_t& o, const params_t& p)
    {
        static const struct {
            const char* word;
            int32_t kind;
        } kResources[] = {{"NONE", RESOURCE_NONE},
                          {"HYDROGENIUM", RESOURCE_HYDROGENIUM},
                          {"FERRUM", RESOURCE_FERRUM},
                          {"URANIUM", RESOURCE_URANIUM}};
        const char* word = p.GetParameter(1);
        for (const auto& r : kResources)
            if (is_word(word, r.word)) {
                o.resource_kind = r.kind;
                return;
            }
        // A word matching none of the four entries is a fatal report.
        ErrorLog::Fatal("RTS", word, "Unknown resource!");
    }
    static void docking_place(object_t& o, const params_t& p) { o.set_place(o.docking_place, p); }
    static void launch_place(object_t& o, const params_t& p) { o.set_place(o.launch_place, p); }
    static void build_place(object_t& o, const params_t& p) { o.set_place(o.build_place, p); }

    // Weapons and carried templates.
    static void add_gun(object_t& o, const params_t& p)
    {
        const char* gun_name = p.GetParameter(1);
        const char* file = p.GetParameter(2);
        // Range, field of fire and position have no default: a gun without them could never engage, so
        // their absence is the reader's report, before anything is made. ROTATION stays optional.
        const float range = static_cast<float>(p.GetNamedParameterFloat("RANGE"));
        const float field_of_fire =
            static_cast<float>(p.GetNamedParameterFloat("FIELD_OF_FIRE")) * kObjectFileRadiansPerDegree;
        const CVector3 position = p.GetNamedParameterVector("POSITION");
        std::unique_ptr<rts_object_c> shot(o.make_template(gun_name, file));
        const char* type = nullptr;
        // Missile is tested first, so a shot with both roles becomes a bullet gun.
        if (shot->has_class(OBJECT_MISSILE))
            type = "BULLET_GUN";
        else if (shot->has_class(OBJECT_LASER))
            type = "LASER_GUN";
        else {
            // The template is freed before the fatal report, so nothing leaks on the error path.
            shot.reset();
            ErrorLog::Fatal("RTS", file, "Invalid weapon type!");
            return;
        }
        // A shot does its damage where its collision volume meets its target: one without a shape (or
        // whose shape gives no box) has no volume, flies and is spent without ever hitting.
        if (!shot->has_collision_volume())
            ErrorLog::Warning("RTS", file, "Shot without a shape hits nothing!");
        const float fire_duration = named(p, "FIRE_DURATION", 0.0f);
        const float fire_interval = named(p, "FIRE_INTERVAL", 0.0f);
        const float series_duration = named(p, "SERIES_DURATION", 0.0f);
        const float series_interval = named(p, "SERIES_INTERVAL", 0.0f);
        // Each period passed is interval plus duration: FIRE_DURATION 0.2 with FIRE_INTERVAL 0.8
        // gives a 1.0 period of which 0.2 fires; the behaviour takes ownership of the shot.
        o.behaviour_->add_gun(gun_name, type, 0.0f, position,
                              rts_direction_of_angles(p.GetNamedParameterAnglesDefault("ROTATION", CVector3())),
                              field_of_fire, range, series_interval + series_duration, series_duration,
                              fire_interval + fire_duration, fire_duration, shot.release(), &o,
                              named(p, "THRUST", 0.0f));
    }
    static void remove_gun(object_t& o, const params_t& p) { o.behaviour_->remove_gun(p.GetParameter(1)); }
    static void annihilator(object_t& o, const params_t& p)
    {
        // A template is made only when a file is given; QUOTA alone changes the quota and keeps
        // the template.
        if (const char* file = p.FindParameter(1))
            o.set_annihilator(o.make_template("Annihilator", file), o.annihilator_quota);
        // Without QUOTA, the quota keeps its previous value.
        o.annihilator_quota =
            static_cast<uint32_t>(p.GetNamedParameterIntDefault("QUOTA", static_cast<int>(o.annihilator_quota)));
    }
    static void obliterator(object_t& o, const params_t& p)
    {
        if (const char* file = p.FindParameter(1))
            o.set_obliterator(o.make_template("Obliterator", file), o.obliterator_quota);
        o.obliterator_quota =
            static_cast<uint32_t>(p.GetNamedParameterIntDefault("QUOTA", static_cast<int>(o.obliterator_quota)));
    }

    struct command_t {
        const char* keyword;
        void (*handler)(object_t&, const params_t&);
    };
    static const command_t kCommands[];
};

// The search runs in this order and stops at the first match.
const rts_object_file_c::command_t rts_object_file_c::kCommands[] = {
    {"OBJECT", &top}, // the top keyword
    {"Nickname", &nickname},
    {"Shape", &shape},
    {"Icon", &icon},
    {"Formation", &formation},
    {"AddEngineFire", &add_engine_fire},
    {"Sound", &sound},
    {"LinearVelocity", &linear_velocity},
    {"LinearAcceleration", &linear_acceleration},
    {"AngularVelocity", &angular_velocity},
    {"AngularAcceleration", &angular_acceleration},
    {"Spin", &spin},
    {"InertiaFactor", &inertia_factor},
    {"Maneuverable", &maneuverable},
    {"Upright", &upright},
    {"Avoidance", &avoidance},
    {"SensorEfficiency", &number_field<&rts_object_c::sensor_efficiency>},
    {"Armor", &number_field<&rts_object_c::armor>},
    {"ShieldQuality", &number_field<&rts_object_c::shield_quality>},
    {"SensibilityFactor", &number_field<&rts_object_c::sensibility_factor>},
    {"ImpactForceFactor", &number_field<&rts_object_c::impact_force_factor>},
    {"PerturbationDuration", &number_field<&rts_object_c::perturbation_duration>},
    {"Drain", &number_field<&rts_object_c::drain>},
    {"RegenerationEfficiency", &number_field<&rts_object_c::regeneration_efficiency>},
    {"ChargeEfficiency", &number_field<&rts_object_c::charge_efficiency>},
    {"Capacity", &number_field<&rts_object_c::capacity>},
    {"PowerSupply", &power_supply},
    {"PowerConsumption", &power_consumption},
    {"Cost", &number_field<&rts_object_c::cost>},
    {"ParasiteForceFactor", &number_field<&rts_object_c::parasite_force_factor>},
    {"HarvestPlace", &harvest_place},
    {"PortalRadius", &number_field<&rts_object_c::portal_radius>},
    {"TeleportingDuration", &number_field<&rts_object_c::teleporting_duration>},
    {"TeleportingInterval", &number_field<&rts_object_c::teleporting_interval>},
    {"DockRadius", &number_field<&rts_object_c::dock_radius>},
    {"LaunchInterval", &number_field<&rts_object_c::launch_interval>},
    {"BuildInterval", &number_field<&rts_object_c::build_interval>},
    {"ShockWaveEfficiency", &number_field<&rts_object_c::shock_wave_efficiency>},
    {"ShockWaveForceFactor", &number_field<&rts_object_c::shock_wave_force_factor>},
    {"Resource", &resource},
    {"DockingPlace", &docking_place},
    {"LaunchPlace", &launch_place},
    {"BuildPlace", &build_place},
    {"AddGun", &add_gun},
    {"RemoveGun", &remove_gun},
    {"Annihilator", &annihilator},
    {"Obliterator", &obliterator},
};

bool rts_object_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    // Table keywords are tried before role flags; a command that matches neither returns false.
    for (const rts_object_file_c::command_t& command : rts_object_file_c::kCommands)
        if (is_word(c, command.keyword)) {
            command.handler(*this, p);
            return true;
        }
    // Role flags: 0 clears, anything else sets.
    for (const flag_keyword_t& f : kRoleFlags)
        if (is_word(c, f.keyword)) {
            // Any non-zero integer sets the role flag, and zero clears it.
            rts_object_file_c::set_flag(*this, f.flag, p.GetParameterInt(1) != 0);
            return true;
        }
    return false;
}
