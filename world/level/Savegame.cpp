#include "world/level/Savegame.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/archive/ZrkArchiveBuilder.h"
#include "base/filesystem/DiskFile.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/OutputFile.h"
#include "base/math/Random.h"
#include "base/strings/CCountedString.h"
#include "base/strings/StrUtil.h"
#include "platform/process/StopSignal.h"
#include "world/body/BodyMath.h"
#include "world/hooks/GameHooks.h"
#include "world/level/LevelSeed.h"
#include "world/objects/ExactState.h"
#include "world/objects/ObjectId.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/environment/WorldSimulation.h"
#include "world/level/Layout.h"
#include "world/level/LevelParameters.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/volume/BoundingVolume.h"
#include "world/objects/Species.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Appends one formatted piece; the piece grows as needed.
void put(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put(std::string& text, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const CCountedString piece = CCountedString::FormatV(format, args);
    va_end(args);
    text.append(piece.c_str(), piece.GetLength());
}

// Every number is written so that it reads back to the same bits: an f32 with 9 significant digits,
// an f64 (and an angle in degrees, an f64 product) with 17.
void put_vector(std::string& text, const char* keyword, const CVector3& v)
{
    put(text, "\t\t%s {%.9g %.9g %.9g}\r\n", keyword, static_cast<double>(v.x), static_cast<double>(v.y),
        static_cast<double>(v.z));
}

// Radians as degrees: the f64 product, which the reader's f64 product with the inverse factor narrows
// back to the same f32.
void put_angles(std::string& text, const char* keyword, const CVector3& v)
{
    put(text, "\t\t%s {%.17g %.17g %.17g}\r\n", keyword, v.x * kDegreesPerRadian, v.y * kDegreesPerRadian,
        v.z * kDegreesPerRadian);
}

const char* name_or_none(const rts_species_c* side) { return side != nullptr ? side->get_name().c_str() : "(None)"; }
const char* name_or_none(const rts_object_class_c* c) { return c != nullptr ? c->get_name().c_str() : "(None)"; }

// The ticks the level has run: the tick clock counts from -0.05.
long long ticks_run(const rts_layout_c& level)
{
    return std::llround((level.get_tick_clock() + rts_layout_c::kTickStep) / rts_layout_c::kTickStep);
}

// Not a projectile: destroyed and selling objects are saved with their timers and go on finishing.
bool is_saved(const rts_object_c* object) { return !object->is_projectile(); }

// A record whose every source, or every target of an order that has to have one, is an object the text
// leaves out (a shot) would read back as a finished record, which does nothing and which the queue drops:
// it is left out of the text, so that the text a load gives back is the text loaded.
bool finished_as_written(const rts_order_c& order)
{
    rts_order_c written;
    written.type = order.type;
    for (rts_object_c* o : order.sources)
        if (is_saved(o))
            written.sources.push_back(o);
    for (rts_object_c* o : order.targets)
        if (is_saved(o))
            written.targets.push_back(o);
    return written.is_finished();
}

void put_ids(std::string& text, const char* keyword, const rts_object_array_t& objects)
{
    text += keyword;
    for (const rts_object_c* o : objects)
        if (is_saved(o))
            put(text, " %u", o->get_id());
    text += "\r\n";
}

std::optional<savegame_error_t> put_side(std::string& text, const rts_layout_c& level, const rts_species_c& side)
{
    rts_species_c::saved_t record;
    side.save_state(record);
    if (record.research_queue.size() != record.research_spent.size())
        return savegame_error_t{"Inconsistent research arrays!", side.get_name().c_str()};
    put(text, "\r\nBeginSpecies \"%s\" ID=%u\r\n", side.get_name().c_str(), side.get_id());
    put(text, "\tFund %.17g\r\n", record.fund);
    for (const rts_invention_class_c* option : record.research_options) {
        put(text, "\tInventionClass \"%s\"", option->get_name().c_str());
        for (const auto& invention : option->inventions())
            if (invention->is_researched())
                put(text, " INVENTED=\"%s\"", invention->get_name_key().c_str());
        text += "\r\n";
    }
    // An invention researched in a class that has since left the options (a mission script may take it off
    // the tree) stays researched: a load would otherwise revoke it.
    for (const auto& owner : side.invention_classes())
        if (std::find(record.research_options.begin(), record.research_options.end(), owner.get()) ==
            record.research_options.end())
            for (const auto& invention : owner->inventions())
                if (invention->is_researched())
                    put(text, "\tInvented \"%s\" CLASS=\"%s\"\r\n", invention->get_name_key().c_str(),
                        owner->get_name().c_str());
    for (std::size_t i = 0; i < record.research_queue.size(); ++i) {
        const rts_invention_c* invention = record.research_queue[i];
        put(text, "\tResearchInvention \"%s\" CLASS=\"%s\" COST=%.17g\r\n", invention->get_name_key().c_str(),
            invention->get_invention_class()->get_name().c_str(), record.research_spent[i]);
    }
    // The allies, the team and the switched-off selling and repairing are written only when they differ from a new
    // side's, so a savegame of a level that never set them reads as before.
    for (const rts_species_c* ally : record.allies)
        put(text, "\tAlly \"%s\" ID=%u\r\n", ally->get_name().c_str(), ally->get_id());
    if (record.team != 0)
        put(text, "\tTeam %d\r\n", record.team);
    if (!record.sell_allowed)
        text += "\tBlockSell\r\n";
    if (!record.repair_allowed)
        text += "\tBlockRepair\r\n";
    if (side.get_lost() != 0)
        put(text, "\tLost %u\r\n", side.get_lost());
    // The computer opponent's clocks and random words, so that it thinks at the same ticks and draws
    // the same choices after a load.
    uint32_t words[2] = {0, 0};
    const bool has_words = side.get_ai() != nullptr && side.get_ai()->GetRandomWords(words);
    if (side.is_ai_started() || has_words)
        put(text, "\tOpponent %.17g %.17g %u %u\r\n", side.get_ai_clock(), side.get_ai_time(), words[0], words[1]);
    if (const cAI* ai = side.get_ai()) {
        std::string plans;
        rts_exact_writer_c exact(plans);
        ai->WriteExact(exact);
        if (!plans.empty())
            text += "\tOpponentPlans" + plans + "\r\n";
    }
    text += "EndSpecies\r\n";
    return std::nullopt;
}

// A gun that fires shots of the shot's kind: an object (the first in list order) of the shot's own
// environment, else of the level's environments in their order, and the gun's place among its guns. A
// shot in flight is saved with it, so that the reader clones the same prototype; a shooter of the shot's
// own environment (or of one before it) comes before the shot in the text, where a reader that looks only
// at the objects before a shot finds it too. False for a shot no gun of the level fires any more, and for
// beams (find_beam_gun).
bool find_shot_source(const rts_layout_c& level, const rts_environment_c& home, const rts_object_c& shot,
                      uint32_t& shooter, uint32_t& gun)
{
    if (shot.has_class(OBJECT_LASER))
        return false;
    const auto search = [&](const rts_environment_c& environment) {
        for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
            const rts_behaviour_c* b = o->is_projectile() ? nullptr : o->get_behaviour();
            if (b == nullptr)
                continue;
            for (uint32_t i = 0; i < b->get_gun_count(); ++i) {
                const rts_object_c* p = b->get_guns()[i]->get_shot_prototype();
                if (p != nullptr && p->get_prototype() == shot.get_prototype()) {
                    shooter = o->get_id();
                    gun = i;
                    return true;
                }
            }
        }
        return false;
    };
    if (search(home))
        return true;
    for (const auto& environment : level.environments())
        if (environment.get() != &home && search(*environment))
            return true;
    return false;
}

// The gun whose live beam the object is: its owner and its place among the owner's guns; false when
// no gun of the level drives it.
bool find_beam_gun(const rts_layout_c& level, const rts_object_c& beam, uint32_t& owner, uint32_t& gun)
{
    for (const auto& environment : level.environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const rts_behaviour_c* b = o->is_projectile() ? nullptr : o->get_behaviour();
            if (b == nullptr)
                continue;
            for (uint32_t i = 0; i < b->get_gun_count(); ++i)
                if (b->get_guns()[i]->get_beam() == &beam) {
                    owner = o->get_id();
                    gun = i;
                    return true;
                }
        }
    return false;
}

// The prototypes whose pools a savegame keeps, in the order the pool state is written; listed once per
// save, for the pool state and for the templates objects name by their place (PART=).
struct pool_places_t {
    std::vector<rts_object_c*> prototypes;
    std::size_t level_own = 0; // the first entries: the level's own prototypes
};

// An object of no class whose prototype is none of the level's own (an obliterator a blast released is
// cloned from its blaster's template, a shot from its gun's): the template's place in the list of pool
// prototypes, so that a load clones the same template (PART=). Nothing for an object the reader finds by
// its class or TYPE.
std::optional<std::size_t> part_place(const rts_object_c& object, const pool_places_t& pools)
{
    if (object.get_object_class() != nullptr || object.get_level() == nullptr)
        return std::nullopt;
    const auto at = std::find(pools.prototypes.begin(), pools.prototypes.end(), object.get_prototype());
    const auto place = static_cast<std::size_t>(at - pools.prototypes.begin());
    if (at != pools.prototypes.end() && place >= pools.level_own)
        return place;
    return std::nullopt;
}

void put_part(std::string& text, const rts_object_c& object, const pool_places_t& pools)
{
    if (const auto place = part_place(object, pools))
        put(text, " PART=%zu", *place);
}

// Whether a load finds the object's own prototype by what its line names: its template's place (PART=),
// else the first prototype of its TYPE in its side's class, else among the level's own.
bool prototype_named(const rts_layout_c& level, const rts_object_c& object, const pool_places_t& pools)
{
    if (part_place(object, pools))
        return true;
    const rts_object_list_c& list = object.get_species() != nullptr && object.get_object_class() != nullptr
                                        ? static_cast<const rts_object_list_c&>(*object.get_object_class())
                                        : static_cast<const rts_object_list_c&>(level);
    for (const rts_object_c* p = list.get_head(); p != nullptr; p = p->get_next())
        if (StrEqualNoCase(p->get_name().c_str(), object.get_prototype()->get_name().c_str()))
            return p == object.get_prototype();
    return false;
}

// The product templates a builder or factory offers, a line each, naming the template as a ProductTemplate
// line does; `keyword` is the line's, `after` what follows the names (the pool instance a line is of).
void put_product_templates(std::string& text, const char* keyword, const std::vector<rts_object_c*>& templates,
                           const std::string& after = "")
{
    for (const rts_object_c* t : templates)
        put(text, "%s \"%s\" SPECIES=\"%s\" CLASS=\"%s\"%s\r\n", keyword, t->get_name().c_str(),
            name_or_none(t->get_species()), name_or_none(t->get_object_class()), after.c_str());
}

// The product a held factory or builder keeps waiting, with what it kept from its last life: a load makes
// it again for its queue entry before the pools are read back, so that the pool it came from stays as
// saved and it comes out as it would have. A recycled builder or factory offers the products of its last
// life until its products are next set: they follow, a line each (`templates`).
void put_waiting_product(std::string& text, const char* keyword, const char* templates, const rts_object_c& object)
{
    std::string words;
    rts_exact_writer_c out(words);
    if (!object.write_waiting_product(out))
        return;
    text += keyword + words + "\r\n";
    put_product_templates(text, templates, object.get_waiting_product()->product_templates());
}

// The product templates and the production queue of a record, each line's keyword after `prefix`
// ("Cargo" for a carried object's).
void put_templates(std::string& text, const rts_object_state_t& record, const char* prefix)
{
    for (const rts_object_c* t : record.product_templates)
        put(text, "\t\t%sProductTemplate \"%s\" SPECIES=\"%s\" CLASS=\"%s\"\r\n", prefix, t->get_name().c_str(),
            name_or_none(t->get_species()), name_or_none(t->get_object_class()));
    // An object's four queue arrays are checked to be of one length before it is written; a carried
    // object's are kept so by the same operations.
    const std::size_t n = std::min({record.queue_prototypes.size(), record.queue_ids.size(), record.queue_names.size(),
                                    record.queue_spent.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const rts_object_c* p = record.queue_prototypes[i];
        put(text, "\t\t%sAssembleTemplate \"%s\" ID=%u SPECIES=\"%s\" CLASS=\"%s\" TYPE=\"%s\" COST=%.17g\r\n", prefix,
            record.queue_names[i].c_str(), record.queue_ids[i], name_or_none(p->get_species()),
            name_or_none(p->get_object_class()), p->get_prototype()->get_name().c_str(), record.queue_spent[i]);
    }
}

// The carried objects, each with its running state and its guns' held shots, as an object's: it leaves
// the transporter as it went aboard. A carried builder or factory keeps its products and its queue, with
// the product it holds waiting. A carried carrier's own cargo follows it, each line naming its carrier
// (IN=), so that a load puts it back aboard that carrier; an object's own cargo names none.
void put_cargo(std::string& text, const std::vector<rts_object_c*>& cargo_list, uint32_t carrier,
               const pool_places_t& pools)
{
    for (const rts_object_c* cargo : cargo_list) {
        rts_object_state_t carried;
        cargo->save_state(carried);
        put(text, "\t\tCargo \"%s\" ID=%u", cargo->get_name().c_str(), cargo->get_id());
        if (carrier != 0)
            put(text, " IN=%u", carrier);
        put(text, " SPECIES=\"%s\" CLASS=\"%s\"", name_or_none(cargo->get_species()),
            name_or_none(cargo->get_object_class()));
        put_part(text, *cargo, pools);
        put(text, " TYPE=\"%s\" ENERGY=%.9g CHARGED=%.9g FILLED=%.9g TACTICS=%u TEAM=%u STATES=%u\r\n",
            cargo->get_prototype()->get_name().c_str(), static_cast<double>(carried.energy),
            static_cast<double>(carried.charged), static_cast<double>(carried.filled), carried.tactics, carried.team,
            carried.states);
        text += "\t\tCargoExact";
        rts_exact_writer_c exact(text);
        cargo->write_exact(exact);
        text += "\r\n";
        if (cargo->get_behaviour() != nullptr && cargo->get_behaviour()->get_gun_count() > 0) {
            text += "\t\tCargoHeldShots";
            cargo->write_held_shots(exact);
            text += "\r\n";
        }
        put_templates(text, carried, "Cargo");
        put_waiting_product(text, "\t\tCargoWaitingProduct", "\t\tCargoWaitingProductTemplate", *cargo);
        put_cargo(text, carried.cargo, cargo->get_id(), pools);
    }
}

// A shot in flight names a gun that fires its kind; a beam names the gun that drives it (BEAM=1).
struct shot_source_t {
    uint32_t shooter = 0, gun = 0;
    bool beam = false;
};

std::optional<savegame_error_t> put_object(std::string& text, const rts_object_c& object, const pool_places_t& pools,
                                           const shot_source_t* shot_source = nullptr)
{
    rts_object_state_t record;
    object.save_state(record);
    const std::size_t n = record.queue_prototypes.size();
    if (record.queue_ids.size() != n || record.queue_names.size() != n || record.queue_spent.size() != n)
        return savegame_error_t{"Inconsistent assemble arrays!", object.get_name().c_str()};

    put(text, "\r\n\tBeginObject \"%s\" ID=%u", object.get_name().c_str(), object.get_id());
    if (object.get_species() != nullptr)
        put(text, " SPECIES=\"%s\"", object.get_species()->get_name().c_str());
    if (object.get_object_class() != nullptr)
        put(text, " CLASS=\"%s\"", object.get_object_class()->get_name().c_str());
    if (shot_source != nullptr)
        put(text, shot_source->beam ? " SHOOTER=%u GUN=%u BEAM=1" : " SHOOTER=%u GUN=%u", shot_source->shooter,
            shot_source->gun);
    else
        put_part(text, object, pools); // a shot names its gun instead: the reader clones the gun's prototype
    put(text, " TYPE=\"%s\"\r\n", object.get_prototype()->get_name().c_str());
    put_vector(text, "Position", record.position);
    put_angles(text, "Rotation", record.rotation);
    put_vector(text, "Orientation", record.orientation);
    put_vector(text, "Direction", record.direction);
    put_vector(text, "LinearVelocity", record.linear_velocity);
    put_angles(text, "AngularVelocity", record.angular_velocity);
    put(text, "\t\tDriftRadius %.9g\r\n", static_cast<double>(record.drift_radius));
    put(text, "\t\tEnergy %.9g\r\n", static_cast<double>(record.energy));
    put(text, "\t\tCharged %.9g\r\n", static_cast<double>(record.charged));
    put(text, "\t\tFilled %.9g\r\n", static_cast<double>(record.filled));
    put_cargo(text, record.cargo, 0, pools);
    put_vector(text, "RallyPoint", record.rally_point);
    put_templates(text, record, "");
    put(text, "\t\tTactics %u\r\n", record.tactics);
    put(text, "\t\tTeam %u\r\n", record.team);
    put(text, "\t\tStates %u\r\n", record.states & ~OBJECT_STATE_NOT_SAVED);
    // A collision volume placed by the last contact step: the load places it there again, so that the
    // next step sweeps it from where it was (a fresh volume does not sweep).
    if (object.get_volume() != nullptr && object.get_volume()->was_updated())
        text += "\t\tSwept\r\n";
    // The running state word for word (timers, body, behaviour, guns): the load goes on from it.
    text += "\t\tExact";
    rts_exact_writer_c exact(text);
    object.write_exact(exact);
    text += "\r\n";
    // What the shot instances its guns hold keep from earlier lives (they go back to their pool).
    if (object.get_behaviour() != nullptr && object.get_behaviour()->get_gun_count() > 0) {
        text += "\t\tHeldShots";
        object.write_held_shots(exact);
        text += "\r\n";
    }
    put_waiting_product(text, "\t\tWaitingProduct", "\t\tWaitingProductTemplate", object);
    // A portal whose traveller a taken exit holds inside: since when, so that the traveller comes out at
    // the same tick after a load. Written only during a hold, so that a text without it reads as before.
    if (object.get_behaviour() != nullptr && object.get_behaviour()->is_exit_held())
        put(text, "\t\tExitHeld %.9g\r\n", static_cast<double>(object.get_behaviour()->get_exit_held_since()));
    text += "\tEndObject\r\n";
    return std::nullopt;
}

// What the environment's interface keeps of the game, after its objects (the lines name them): the
// objects the camera follows, the message lines, and each HUD element's memory (camera bookmarks, what
// the prompts have announced). Nothing is written for an environment that keeps none of them.
void put_interface(std::string& text, const rts_environment_c& environment)
{
    std::string lines, follow;
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next())
        if (is_saved(o) && (o->state_flags & OBJECT_STATE_POINTED) != 0)
            put(follow, " %u", o->get_id());
    if (!follow.empty())
        lines += "\tFollow" + follow + "\r\n";
    rts_exact_writer_c exact(lines);
    for (const rts_environment_c::spoken_text_t& line : environment.speech_log()) {
        lines += "\tMessage";
        exact.f(line.tick_time);
        exact.f(line.level_time);
        exact.s(line.text.c_str());
        lines += "\r\n";
    }
    std::string words;
    rts_exact_writer_c memory(words);
    for (const rts_window_c* w = environment.hud().get_head(); w != nullptr; w = w->get_next()) {
        words.clear();
        if (!w->write_memory(memory))
            continue;
        lines += "\tWindow";
        exact.s(w->get_name().c_str());
        lines += words;
        lines += "\r\n";
    }
    if (!lines.empty())
        text += "\r\n" + lines;
}

std::optional<savegame_error_t> put_objects(std::string& text, const rts_environment_c& environment,
                                            const pool_places_t& pools)
{
    put(text, "\r\nBeginEnvironment \"%s\" ID=%u\r\n", environment.get_name().c_str(), environment.get_id());
    const CVector3& position = environment.get_camera_position();
    const CVector3& rotation = environment.get_camera_rotation();
    put(text, "\tCameraPosition {%.9g %.9g %.9g}\r\n", static_cast<double>(position.x), static_cast<double>(position.y),
        static_cast<double>(position.z));
    put(text, "\tCameraRotation {%.17g %.17g %.17g}\r\n", rotation.x * kDegreesPerRadian,
        rotation.y * kDegreesPerRadian, rotation.z * kDegreesPerRadian);
    // The distance the pointer's depth stands at, also while the pointer is off the scene.
    put(text, "\tTargetDistance %.9g\r\n", static_cast<double>(environment.get_stored_focus_distance()));
    // The time of the environment's last contact step and of its last tick.
    put(text, "\tClocks %.17g %.9g\r\n", environment.get_contact_clock(),
        static_cast<double>(environment.get_speech_time()));
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
        shot_source_t source;
        const rts_layout_c* level = environment.get_level();
        if (is_saved(o)) {
            if (auto error = put_object(text, *o, pools))
                return error;
        } else if (level != nullptr && o->has_class(OBJECT_LASER)) {
            source.beam = true;
            if (find_beam_gun(*level, *o, source.shooter, source.gun))
                if (auto error = put_object(text, *o, pools, &source))
                    return error;
        } else if (level != nullptr && find_shot_source(*level, environment, *o, source.shooter, source.gun)) {
            if (auto error = put_object(text, *o, pools, &source))
                return error;
        } else if (level != nullptr && prototype_named(*level, *o, pools)) {
            // A shot whose gun has left the game (its shooter was destroyed) flies on to its end: the
            // reader clones it from its own prototype, named as any object's is.
            if (auto error = put_object(text, *o, pools))
                return error;
        }
    }
    put_interface(text, environment);
    text += "EndEnvironment\r\n";
    return std::nullopt;
}

// One line per saved object that leads a running group, in object-list order: the leader's id, then
// the other members' ids in member order (the leader is not repeated: a member named twice would
// join the rebuilt group twice). Members that are not saved are left out like everywhere else, since
// the reader could not find them. Answers whether a line was written.
bool put_formations(std::string& text, const rts_environment_c& environment)
{
    const rts_world_c* world = environment.get_world();
    if (world == nullptr)
        return false;
    std::vector<rts_world_group_t> groups;
    world->list_groups(groups);
    bool wrote = false;
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
        if (!is_saved(o))
            continue;
        for (const rts_world_group_t& group : groups) {
            if (group.leader != o || group.members.empty())
                continue;
            put(text, "\tFormation %u", o->get_id());
            for (const rts_object_c* member : group.members)
                if (member != o && is_saved(member))
                    put(text, " %u", member->get_id());
            // Where a moving group goes: the load sends it on there instead of to its leader's place.
            // An attacking group's targets (those saved): the load sends it on at them.
            bool any_target = false;
            for (const rts_object_c* t : group.targets)
                any_target = any_target || is_saved(t);
            if (group.attacking && any_target) {
                text += " TARGETS=\"";
                bool first = true;
                for (const rts_object_c* t : group.targets)
                    if (is_saved(t)) {
                        put(text, first ? "%u" : " %u", t->get_id());
                        first = false;
                    }
                put(text, "\" ATTACKONLY=%u", group.attack_only ? 1u : 0u);
            } else if (group.moving)
                put(text, " DESTINATION={%.9g %.9g %.9g}", static_cast<double>(group.destination.x),
                    static_cast<double>(group.destination.y), static_cast<double>(group.destination.z));
            text += "\r\n";
            wrote = true;
        }
    }
    return wrote;
}

// A Link line per saved portal linked to a saved portal: its id, the linked portal's id and that
// portal's environment's id (a line that would lose an id is left out whole). Answers whether a line
// was written.
bool put_links(std::string& text, const rts_environment_c& environment)
{
    bool wrote = false;
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
        if (!is_saved(o) || !o->has_class(OBJECT_PORTAL))
            continue;
        const rts_behaviour_c& b = *o->get_behaviour();
        const rts_object_c* linked = b.get_portal_link();
        const rts_environment_c* where = b.get_portal_link_environment();
        if (linked == nullptr || where == nullptr || !is_saved(linked))
            continue;
        put(text, "\tLink %u %u %u\r\n", o->get_id(), linked->get_id(), where->get_id());
        wrote = true;
    }
    return wrote;
}

void put_orders(std::string& text, rts_environment_c& environment)
{
    put(text, "\r\nBeginEnvironment \"%s\" ID=%u\r\n", environment.get_name().c_str(), environment.get_id());
    const bool links = put_links(text, environment);
    bool separate = put_formations(text, environment) || links;
    // The world's running operations word for word: with them the load restores the groups and records
    // as they were instead of giving the orders below again.
    if (const rts_world_c* world = environment.get_world(); world != nullptr && world->has_exact_state()) {
        text += "\tWorld";
        rts_exact_writer_c exact(text);
        world->write_exact(exact);
        text += "\r\n";
    }
    const rts_order_queue_c& orders = environment.orders();
    for (uint32_t i = 0; i < orders.get_count(); ++i) {
        const rts_order_c& order = orders.get(i);
        if (finished_as_written(order))
            continue;
        if (separate)
            text += "\r\n";
        separate = true;
        text += "\tBeginOrder\r\n";
        put(text, "\t\tType %u\r\n", order.type);
        if (!order.sources.empty())
            put_ids(text, "\t\tSource", order.sources);
        if (!order.targets.empty())
            put_ids(text, "\t\tTarget", order.targets);
        put(text, "\t\tDestination {%.9g %.9g %.9g}\r\n", static_cast<double>(order.destination.x),
            static_cast<double>(order.destination.y), static_cast<double>(order.destination.z));
        put(text, "\t\tFlags %u\r\n", order.flags);
        text += "\tEndOrder\r\n";
    }
    text += "EndEnvironment\r\n";
}

} // namespace

void savegame_pool_prototypes(const rts_layout_c& level, std::vector<rts_object_c*>& out, bool with_parts)
{
    out.clear();
    for (rts_object_c* p = level.rts_object_list_c::get_head(); p != nullptr; p = p->get_next())
        out.push_back(p);
    for (const auto& side : level.species())
        for (const auto& c : side->object_classes())
            for (rts_object_c* p = c->get_head(); p != nullptr; p = p->get_next())
                out.push_back(p);
    if (!with_parts)
        return;
    std::unordered_set<const rts_object_c*> listed(out.begin(), out.end());
    std::vector<rts_object_c*> parts;
    for (std::size_t i = 0; i < out.size(); ++i) {
        parts.clear();
        out[i]->list_part_prototypes(parts);
        for (rts_object_c* part : parts)
            if (listed.insert(part).second)
                out.push_back(part);
    }
}

bool savegame_parts_moved(const rts_layout_c& level, const std::vector<std::string>& pool_words)
{
    const std::optional<std::size_t> pools = rts_object_c::count_pools(pool_words);
    if (!pools)
        return false;
    std::vector<rts_object_c*> listed;
    savegame_pool_prototypes(level, listed);
    return *pools > listed.size();
}

std::optional<savegame_error_t> build_savegame_text(const rts_layout_c& level, std::string& text)
{
    const char* level_name = level.get_name().c_str();
    if (level.get_active_cut_scene() != nullptr)
        return savegame_error_t{"Could not save active cut-scene!", level_name};
    if (level.has_ended())
        return savegame_error_t{"Could not save aborted level!", level_name};

    text.clear();
    text += "SAVEGAME\r\n\r\n";
    put(text, "Layout \"%s\" ID=%u\r\n", level_name, level.get_id());
    if (const rts_species_c* side = level.get_active_species())
        put(text, "ActiveSpecies \"%s\" ID=%u\r\n", side->get_name().c_str(), side->get_id());
    if (const rts_environment_c* environment = level.get_active_environment())
        put(text, "ActiveEnvironment \"%s\" ID=%u\r\n", environment->get_name().c_str(), environment->get_id());
    put(text, "CurrentObjective %d\r\n", level.get_objective_index());
    put(text, "LevelTime %.17g\r\n", level.get_level_time());
    std::vector<float> parameters;
    level.save_level_parameters(parameters);
    text += level_parameters::format(parameters);
    put(text, "Highlight %u\r\n", level.get_highlight() ? 1u : 0u);
    // The level clock, the tick clock, the level-manager clock (seconds) and the ticks run, so that the
    // game goes on from the saved tick.
    put(text, "Clocks %.17g %.17g %.17g %lld\r\n", level.get_level_clock(), level.get_tick_clock(),
        level.get_script_clock(), static_cast<long long>(ticks_run(level)));
    // The object-id counter and the world's random streams (the Park-Miller word, the motion generator's
    // two words, the level's seed) and the level script's random words.
    put(text, "LastId %u\r\n", rts_last_object_id());
    const rts_random_state_t motion = rts_get_random_state();
    put(text, "Random %d %u %u %u\r\n", static_cast<int>(WorldRandom().Word()), motion.s1, motion.s2, level_seed());
    uint32_t words[2] = {0, 0};
    if (level.get_level_manager() != nullptr && level.get_level_manager()->GetRandomState(words))
        put(text, "ScriptRandom %u %u\r\n", words[0], words[1]);
    // The script's globals: its timers and memories go on as they were.
    if (level.get_level_manager() != nullptr) {
        std::string globals;
        rts_exact_writer_c exact(globals);
        level.get_level_manager()->SaveGlobals(exact);
        if (!globals.empty())
            text += "ScriptGlobals" + globals + "\r\n";
    }

    pool_places_t pools;
    savegame_pool_prototypes(level, pools.prototypes);
    for (const rts_object_c* p = level.rts_object_list_c::get_head(); p != nullptr; p = p->get_next())
        ++pools.level_own;
    for (const auto& side : level.species())
        if (auto error = put_side(text, level, *side))
            return error;
    for (const auto& environment : level.environments())
        if (auto error = put_objects(text, *environment, pools))
            return error;
    for (const auto& environment : level.environments())
        put_orders(text, *environment);
    // The prototypes' pools, so that recycled objects come back as they would have.
    text += "PoolState";
    {
        rts_exact_writer_c exact(text);
        for (const rts_object_c* p : pools.prototypes)
            p->write_pool(exact);
    }
    text += "\r\n";
    // The products the pools' waiting builders and factories offer from their last life (a recycled one
    // offers them until its products are next set), a line each, naming the pool by its place in the list
    // above and the instance by its place in the pool. Nothing for an instance that offers none.
    for (std::size_t place = 0; place < pools.prototypes.size(); ++place) {
        const std::vector<rts_object_c*>& pool = pools.prototypes[place]->get_pool();
        for (std::size_t instance = 0; instance < pool.size(); ++instance)
            put_product_templates(text, "PoolProductTemplate", pool[instance]->product_templates(),
                                  " POOL=" + std::to_string(place) + " INSTANCE=" + std::to_string(instance));
    }
    // The end of the text: a file cut anywhere before it is refused.
    text += "\r\nEndSavegame\r\n";
    return std::nullopt;
}

std::optional<savegame_error_t> save_game(const rts_layout_c& level, const char* archive_path, const char* entry_name)
{
    std::string text;
    if (auto error = build_savegame_text(level, text))
        return error;
    const char* location = archive_path != nullptr ? archive_path : "";
    if (archive_path == nullptr || *archive_path == '\0' || entry_name == nullptr)
        return savegame_error_t{"Invalid path!", location};
    // The archive is made in memory and written beside the target with every write checked, then
    // renamed into place: a missing folder or a full disk is answered and the previous file stays.
    CZrkArchiveBuilder builder;
    builder.Add(entry_name, std::vector<unsigned char>(text.begin(), text.end()));
    const std::vector<unsigned char> bytes = builder.Build();
    const std::string target = FileShell::DiskPath(archive_path, true).c_str();
    const std::string temporary = target + ".tmp";
    // An end on a stop signal that cuts the write short removes the temporary file.
    plat::TemporaryFileGuard guard(temporary.c_str());
    // The bytes reach the disk (fsync) before the rename makes them the savegame: a crash or a power
    // cut leaves either the old file or the new one, never a part of one.
    // A write over the file-size limit fails (EFBIG) and is answered as a full disk is.
    plat::IgnoreFileSizeSignal();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int reason = errno;
        return savegame_error_t{DiskCreateErrorText(reason),
                                std::string(location) + " (" + std::strerror(reason) + ")"};
    }
    std::size_t done = 0;
    int reason = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (reason == 0 && ::fsync(fd) != 0)
        reason = errno;
    if (::close(fd) != 0 && reason == 0)
        reason = errno;
    if (reason == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        reason = errno;
    if (reason != 0) {
        ::unlink(temporary.c_str());
        return savegame_error_t{DiskWriteErrorText(reason), std::string(location) + " (" + std::strerror(reason) + ")"};
    }
    guard.Release();
    // The folder's entry for the new name reaches the disk as well.
    const std::string folder = std::filesystem::path(target).parent_path().string();
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return std::nullopt;
}

void WriteSavegame(const rts_layout_c& level, const char* archive_path, const char* entry_name)
{
    if (auto error = save_game(level, archive_path, entry_name))
        ErrorLog::Fatal("RTS", error->location.c_str(), error->message.c_str());
}
