// The OBJECT commands of a prototype (and of living objects, when an invention runs them): shapes and
// animations, motion, economy, guns and carried templates, role flags. Every command replaces what it
// sets and leaves the rest.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "engine/objects/GeomObject.h"
#include "script/loader/ScriptLoader.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/level/CommandFile.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292519943295f;

bool is(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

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

float animation_length(const geom_object_c* node) { return node ? node->end_time - node->start_time : 0.0f; }

} // namespace

bool rts_object_c::load_script(const char* file_name)
{
    bool answer = false;
    CScriptLoader loader(file_name);
    if (loader.NextCommand() != nullptr) {
        answer = execute(loader);
        if (!answer)
            ErrorLog::Fatal("RTS", loader.GetCommandName(), "Unknown command!");
        while (loader.NextCommand() != nullptr)
            if (!execute(loader))
                ErrorLog::Fatal("RTS", loader.GetCommandName(), "Unknown command!");
    }
    return answer;
}

void rts_object_c::load_block(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_object_c::execute_command(const char* line)
{
    CScriptParameters command;
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

rts_object_c* rts_object_c::make_template(const char* template_name, const char* file_name)
{
    auto* t = new rts_object_c(template_name, level_, side, nullptr, resources_, audio_, hook_);
    t->load_block(file_name);
    return t;
}

void rts_object_c::set_place(rts_object_place_t& place, const CScriptParameters& p)
{
    place.position = p.GetNamedParameterVectorDefault("POSITION", place.position);
    if (p.HasNamedParameter("ROTATION")) {
        place.direction = rts_direction_of_angles(p.GetNamedParameterAngles("ROTATION"));
    } else {
        const CVector3 angles = rts_angles_of_direction(place.direction);
        place.direction = rts_direction_of_angles(CVector3(angles.x, angles.y, 0.0f));
    }
}

bool rts_object_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    const auto number = [&p](int i) { return static_cast<float>(p.GetParameterFloat(i)); };
    const auto named = [&p](const char* key, float fallback) {
        return static_cast<float>(p.GetNamedParameterFloatDefault(key, fallback));
    };
    rts_physical_object_c& body = *body_;
    const auto limits = [this] { return rts_body_limits_from_settings(body_settings_); };

    if (is(c, "OBJECT")) {
        // the top keyword
    } else if (is(c, "Nickname")) {
        nickname = p.GetParameter(1);
    } else if (is(c, "Shape")) {
        const char* file = p.FindParameter(1);
        if (file != nullptr) {
            delete shape;
            shape = geom_object_c::load(name.c_str(), file, resources_);
            current_shape_ = shape;
        }
        if (const char* mid = p.FindNamedParameter("MID_DETAIL")) {
            delete mid_shape_;
            mid_shape_ = geom_object_c::load(name.c_str(), mid, resources_);
        }
        if (const char* low = p.FindNamedParameter("LOW_DETAIL")) {
            delete low_shape_;
            low_shape_ = geom_object_c::load(name.c_str(), low, resources_);
        }
        const float start = shape ? shape->start_time : 0.0f;
        const float end = shape ? shape->end_time : 0.0f;
        ranges_.set(named("LOOP_START", start), named("LOOP_END", end), named("OPERATION_START", 0.0f),
                    named("OPERATION_END", 0.0f), named("OPERATION_LOOP_START", 0.0f),
                    named("OPERATION_LOOP_END", 0.0f), named("MOTION_START", 0.0f), named("MOTION_END", 0.0f),
                    named("MOTION_LOOP_START", 0.0f), named("MOTION_LOOP_END", 0.0f));
        if (file != nullptr)
            measure_shape(file);
        mid_detail_distance = named("MID_DETAIL_DISTANCE", mid_detail_distance);
        low_detail_distance = named("LOW_DETAIL_DISTANCE", low_detail_distance);
        const bool has_scale = p.HasNamedParameter("SCALE");
        const float scale = has_scale ? named("SCALE", 1.0f) : 0.0f;
        scale_min = named("SCALE_MIN", has_scale ? scale : scale_min);
        scale_max = named("SCALE_MAX", has_scale ? scale : scale_max);
        if (const char* f = p.FindNamedParameter("EXPLOSION")) {
            delete explosion_node_;
            explosion_node_ = geom_object_c::load(name.c_str(), f, resources_);
            explosion_duration = shock_wave_duration = animation_length(explosion_node_);
        }
        if (const char* f = p.FindNamedParameter("SHOCK_WAVE")) {
            delete shock_wave_node_;
            shock_wave_node_ = geom_object_c::load(name.c_str(), f, resources_);
            shock_wave_duration = animation_length(shock_wave_node_);
        }
        if (const char* f = p.FindNamedParameter("COMPOSITION")) {
            delete composition_node_;
            composition_node_ = geom_object_c::load(name.c_str(), f, resources_);
            composition_duration = animation_length(composition_node_);
        }
    } else if (is(c, "Icon")) {
        delete icon_;
        icon_ = geom_object_c::load("Icon", p.GetParameter(1), resources_);
    } else if (is(c, "Formation")) {
        const char* f = p.GetParameter(1);
        formation = is(f, "NONE") ? "" : f;
    } else if (is(c, "AddEngineFire")) {
        geom_object_c* fire = p.HasParameter(2) ? geom_object_c::load(p.GetParameter(1), p.GetParameter(2), resources_)
                                                : new null_object_c(p.GetParameter(1));
        fire->position = p.GetNamedParameterVectorDefault("POSITION", CVector3());
        fire->rotation = p.GetNamedParameterAnglesDefault("ROTATION", CVector3());
        engine_fires_.push_back(fire);
    } else if (is(c, "Sound")) {
        const float priority = get_priority();
        if (const char* f = p.FindParameter(1))
            sounds_.set_main(f, priority);
        if (const char* f = p.FindNamedParameter("OPERATION"))
            sounds_.set_operation(f, priority);
        if (const char* f = p.FindNamedParameter("EXPLOSION"))
            sounds_.set_explosion(f, priority);
    } else if (is(c, "LinearVelocity")) {
        body_settings_.linear_velocity = number(1);
        body.set_speed_limit(limits().speed_limit);
    } else if (is(c, "LinearAcceleration")) {
        body_settings_.linear_acceleration = number(1);
        body.set_acceleration(limits().acceleration);
    } else if (is(c, "AngularVelocity")) {
        body_settings_.angular_velocity = number(1);
        body.set_deceleration(limits().deceleration);
    } else if (is(c, "AngularAcceleration")) {
        body_settings_.angular_acceleration = number(1);
        body.set_turning_acceleration(limits().turning_acceleration);
    } else if (is(c, "Spin")) {
        body_settings_.spin = number(1);
        body.set_spin_rate(limits().spin_rate);
    } else if (is(c, "InertiaFactor")) {
        body_settings_.inertia_factor = number(1);
        body.set_lean_limit(limits().lean_limit);
    } else if (is(c, "Maneuverable")) {
        body_settings_.maneuverable = p.GetParameterFlag(1);
        body.set_upright(limits().upright_flag);
        body.set_upright_default(limits().upright_flag);
        class_flags =
            body_settings_.maneuverable ? (class_flags | OBJECT_MANEUVERABLE) : (class_flags & ~OBJECT_MANEUVERABLE);
    } else if (is(c, "Upright")) {
        body_settings_.upright = p.GetParameterFlag(1);
        body.set_level_switch(limits().level_switch);
        class_flags = body_settings_.upright ? (class_flags | OBJECT_UPRIGHT) : (class_flags & ~OBJECT_UPRIGHT);
    } else if (is(c, "Avoidance")) {
        body_settings_.avoidance = p.GetParameterFlag(1);
        body.set_steering_enabled(limits().steering_enabled);
    } else if (is(c, "SensorEfficiency")) {
        sensor_efficiency = number(1);
    } else if (is(c, "Armor")) {
        armor = number(1);
    } else if (is(c, "ShieldQuality")) {
        shield_quality = number(1);
    } else if (is(c, "SensibilityFactor")) {
        sensibility_factor = number(1);
    } else if (is(c, "ImpactForceFactor")) {
        impact_force_factor = number(1);
    } else if (is(c, "PerturbationDuration")) {
        perturbation_duration = number(1);
    } else if (is(c, "Drain")) {
        drain = number(1);
    } else if (is(c, "RegenerationEfficiency")) {
        regeneration_efficiency = number(1);
    } else if (is(c, "ChargeEfficiency")) {
        charge_efficiency = number(1);
    } else if (is(c, "Capacity")) {
        capacity = number(1);
    } else if (is(c, "PowerSupply")) {
        power = number(1);
    } else if (is(c, "PowerConsumption")) {
        power = -number(1);
    } else if (is(c, "Cost")) {
        cost = number(1);
    } else if (is(c, "ParasiteForceFactor")) {
        parasite_force_factor = number(1);
    } else if (is(c, "HarvestPlace")) {
        harvest_place = p.GetParameterVector(1);
    } else if (is(c, "PortalRadius")) {
        portal_radius = number(1);
    } else if (is(c, "TeleportingDuration")) {
        teleporting_duration = number(1);
    } else if (is(c, "TeleportingInterval")) {
        teleporting_interval = number(1);
    } else if (is(c, "DockRadius")) {
        dock_radius = number(1);
    } else if (is(c, "LaunchInterval")) {
        launch_interval = number(1);
    } else if (is(c, "BuildInterval")) {
        build_interval = number(1);
    } else if (is(c, "ShockWaveEfficiency")) {
        shock_wave_efficiency = number(1);
    } else if (is(c, "ShockWaveForceFactor")) {
        shock_wave_force_factor = number(1);
    } else if (is(c, "Resource")) {
        const char* word = p.GetParameter(1);
        if (is(word, "NONE"))
            resource_kind = RESOURCE_NONE;
        else if (is(word, "HYDROGENIUM"))
            resource_kind = RESOURCE_HYDROGENIUM;
        else if (is(word, "FERRUM"))
            resource_kind = RESOURCE_FERRUM;
        else if (is(word, "URANIUM"))
            resource_kind = RESOURCE_URANIUM;
        else
            ErrorLog::Fatal("RTS", word, "Unknown resource!");
    } else if (is(c, "DockingPlace")) {
        set_place(docking_place, p);
    } else if (is(c, "LaunchPlace")) {
        set_place(launch_place, p);
    } else if (is(c, "BuildPlace")) {
        set_place(build_place, p);
    } else if (is(c, "AddGun")) {
        const char* gun_name = p.GetParameter(1);
        const char* file = p.GetParameter(2);
        rts_object_c* shot = make_template(gun_name, file);
        const char* type = nullptr;
        if (shot->has_class(OBJECT_MISSILE))
            type = "BULLET_GUN";
        else if (shot->has_class(OBJECT_LASER))
            type = "LASER_GUN";
        else {
            delete shot;
            ErrorLog::Fatal("RTS", file, "Invalid weapon type!");
            return true;
        }
        const float fire_duration = named("FIRE_DURATION", 0.0f);
        const float fire_interval = named("FIRE_INTERVAL", 0.0f);
        const float series_duration = named("SERIES_DURATION", 0.0f);
        const float series_interval = named("SERIES_INTERVAL", 0.0f);
        behaviour_->add_gun(gun_name, type, 0.0f, p.GetNamedParameterVectorDefault("POSITION", CVector3()),
                            rts_direction_of_angles(p.GetNamedParameterAnglesDefault("ROTATION", CVector3())),
                            named("FIELD_OF_FIRE", 0.0f) * kRadiansPerDegree, named("RANGE", 0.0f),
                            series_interval + series_duration, series_duration, fire_interval + fire_duration,
                            fire_duration, shot, this, named("THRUST", 0.0f));
    } else if (is(c, "RemoveGun")) {
        behaviour_->remove_gun(p.GetParameter(1));
    } else if (is(c, "Annihilator")) {
        if (const char* file = p.FindParameter(1)) {
            set_annihilator(make_template("Annihilator", file), annihilator_quota);
        }
        annihilator_quota =
            static_cast<uint32_t>(p.GetNamedParameterIntDefault("QUOTA", static_cast<int>(annihilator_quota)));
    } else if (is(c, "Obliterator")) {
        if (const char* file = p.FindParameter(1)) {
            set_obliterator(make_template("Obliterator", file), obliterator_quota);
        }
        obliterator_quota =
            static_cast<uint32_t>(p.GetNamedParameterIntDefault("QUOTA", static_cast<int>(obliterator_quota)));
    } else {
        for (const flag_keyword_t& f : kRoleFlags)
            if (is(c, f.keyword)) {
                if (p.GetParameterInt(1) != 0)
                    class_flags |= f.flag;
                else
                    class_flags &= ~f.flag;
                return true;
            }
        return false;
    }
    return true;
}
