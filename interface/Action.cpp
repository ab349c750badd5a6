/*
 * Turns left clicks and command hot keys into orders for the selected units and animates the order
 * lines that show them. Each order handler first calls reset to stamp a line record with its
 * destination and the time of the last update. It then walks the environment's objects, collecting
 * units into the reused scratch_ (or targets_) array and pushing each unit's position as a start
 * of that record. Finally it speaks and hands the group to an environment order operation with the
 * issued-locally flag set. update stores the time that reset uses and redraws every record through
 * animate.
 */
#include "interface/Action.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "base/math/Matrix34.h"
#include "engine/objects/GeomObject.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

using namespace hud_selection;

namespace {

// Key codes compared in key_down and key_up; any other code only matters if it equals one of the
// chord letters.
constexpr uint32_t kActionShift = 16;
constexpr uint32_t kActionAlt = 18;
// The chord letters: W, I, N end the level won; G, L, D double the fund.
constexpr uint32_t kLetters[6] = {'W', 'I', 'N', 'G', 'L', 'D'};

// Indexed by line_kind_e, in the same order as the constructor's file array; each name is what
// load_scene_object receives.
const char* const kLineNames[rts_action_c::LINE_KINDS] = {"Move Line", "Attack Line", "Harvest Line", "Dock Line"};

// Compares character by character after tolower and is true only when both strings also end
// together: "None" matches "NONE", but "NON" does not, since the loop stops with *x at 0 and *y at
// 'E'.
bool equal_ignoring_case(const CStr& a, const CStr& b)
{
    const char* x = a.c_str();
    const char* y = b.c_str();
    for (; *x != 0 && *y != 0; ++x, ++y)
        if (std::tolower(static_cast<unsigned char>(*x)) != std::tolower(static_cast<unsigned char>(*y)))
            return false;
    return *x == *y;
}

// An object has a formation when the name is non-empty and is not "NONE" in any letter case.
bool has_formation(const rts_object_c* o)
{
    return o->formation.c_str()[0] != 0 && !equal_ignoring_case(o->formation, CStr("NONE"));
}

} // namespace

rts_action_c::rts_action_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                           CNetCommandFront* net_front, const char* move_line, const char* attack_line,
                           const char* harvest_line, const char* dock_line, float tracing_time,
                           rts_speech_c* rally_speech, bool tweak)
    : rts_window_c(name), level_(level), environment_(environment), net_front_(net_front), tracing_time_(tracing_time),
      rally_speech_(rally_speech), tweak_(tweak)
{
    const char* files[LINE_KINDS] = {move_line, attack_line, harvest_line, dock_line};
    for (int k = 0; k < LINE_KINDS; ++k)
        if (geom_object_c* first = files[k] != nullptr && files[k][0] != 0
                                       ? environment_->load_scene_object(kLineNames[k], files[k])
                                       : nullptr) {
            // The loaded shape starts with the same flags animate gives every line outside its
            // tracing window, so nothing is drawn before the first order.
            first->set_flags(false, false);
            records_[k].lines.push_back(first);
        }
}

// Removes every line of every record, including the clones animate added to the scene.
rts_action_c::~rts_action_c()
{
    for (int k = LINE_KINDS - 1; k >= 0; --k)
        for (geom_object_c* line : records_[k].lines)
            environment_->remove_scene_object(line);
}

rts_object_c* rts_action_c::pointed() const { return environment_->get_hovered_object(); }

void rts_action_c::clear_keys()
{
    shift_ = alt_ = false;
    for (bool& l : letters_)
        l = false;
}

void rts_action_c::activate()
{
    // Skipping a repeated activation keeps held keys intact; clear_keys runs after the base
    // activation so no key held from before counts toward Alt or a chord.
    if (active_)
        return;
    rts_window_c::activate();
    clear_keys();
}

void rts_action_c::deactivate()
{
    if (!active_)
        return;
    clear_keys();
    rts_window_c::deactivate();
}

bool rts_action_c::is_tracing(line_kind_e kind) const
{
    // The window is inclusive at both ends; with the default start_time of FLT_MAX it is closed
    // until reset gives the record a real time.
    const line_record_t& r = records_[kind];
    return r.start_time <= now_ && now_ <= r.start_time + tracing_time_;
}

bool rts_action_c::update(float time, float dt)
{
    now_ = time;
    for (line_record_t& r : records_)
        animate(r);
    return true;
}

// Every line is first given the flags of a line that is not drawn, so clones left over from a
// larger earlier group stay off. Inside the window, clones of the first line are added until there
// is one line per start.
void rts_action_c::animate(line_record_t& record)
{
    for (geom_object_c* line : record.lines)
        line->set_flags(false, false);
    if (!(record.start_time <= now_ && now_ <= record.start_time + tracing_time_) || record.lines.empty())
        return;
    // t runs from 0 at the order to 1 when the tracing time has passed.
    const float t = (now_ - record.start_time) / tracing_time_;
    while (record.lines.size() < record.starts.size()) {
        geom_object_c* clone = record.lines.front()->clone();
        environment_->add_scene_object(clone);
        record.lines.push_back(clone);
    }
    // Without starts the mean stays zero, but the loop over starts below then does nothing.
    CVector3 mean{};
    for (const CVector3& s : record.starts)
        mean = mean + s;
    if (!record.starts.empty())
        mean = mean * (1.0f / static_cast<float>(record.starts.size()));
    // Worked values: t = 0 gives k = 0, t = 0.5 gives about 0.29, and t = 1 gives 1.
    const float k = 1.0f - std::cos(t * std::numbers::pi_v<float> * 0.5f);
    // The group's direction of travel: the frame in which each unit's offset from the mean gives its roll.
    const CVector3 travel = record.destination - mean;
    // Heading comes from atan2(x, z), so travel along +z has heading 0; pitch is the negated
    // elevation above the x-z plane.
    const float travel_heading = std::atan2(travel.x, travel.z);
    const float travel_pitch = -std::atan2(travel.y, std::sqrt(travel.x * travel.x + travel.z * travel.z));
    const CMatrix34 to_travel = CMatrix34::RotationX(-travel_pitch) * CMatrix34::RotationY(-travel_heading);
    for (std::size_t i = 0; i < record.starts.size(); ++i) {
        geom_object_c* line = record.lines[i];
        const CVector3& s = record.starts[i];
        const CVector3 v = record.destination - s;
        // The unit's offset from the mean, turned by the inverse of the travel heading and pitch.
        // Its angle in that frame's x-y plane, less a quarter turn, becomes the line's roll: a
        // unit straight above the mean (o.x = 0, o.y > 0) gets roll 0.
        const CVector3 o = to_travel.TransformPoint(s - mean);
        line->position = s;
        line->rotation = CVector3(std::atan2(v.x, v.z), -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)),
                                  std::atan2(o.y, o.x) - std::numbers::pi_v<float> * 0.5f);
        // Scaled uniformly by the distance: a unit 10 away from the destination draws its line
        // scaled 10 on every axis.
        const float length = v.Length();
        line->scale = CVector3(length, length, length);
        // k is the line's transparency: it is solid when the order is given and eases out over the
        // tracing time.
        line->dissolve = k;
        line->time_offset = record.start_time;
        line->set_flags(true, false);
    }
}

void rts_action_c::reset(line_kind_e kind, const CVector3& destination)
{
    // Callers push the new group's starts only after this call; the stamped time is now_ from the
    // last update, so the animation begins with the next one.
    records_[kind].starts.clear();
    records_[kind].destination = destination;
    records_[kind].start_time = now_;
}

void rts_action_c::speak(const rts_object_array_t& group)
{
    // The acknowledging speaker is chosen by highest_priority over the group, with -FLT_MAX as the
    // floor.
    play_acknowledge_speech(environment_, highest_priority(group, -FLT_MAX));
}

bool rts_action_c::left_button_click()
{
    // Returns false once an order has been given, and also for an empty click with nothing
    // selected. It returns true when a pointed object leads to no order.
    rts_object_c* h = pointed();
    const uint32_t n = environment_->count_selected();
    if (h == nullptr) {
        if (n == 0)
            return false;
        const CVector3 p = environment_->get_focus_point();
        // The move record is reset even when Alt turns the click into rally points; those then use
        // the same record.
        reset(LINE_MOVE, p);
        scratch_.clear();
        if (!alt_) {
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                if (is_selected(o)) {
                    scratch_.push_back(o);
                    records_[LINE_MOVE].starts.push_back(o->get_position());
                }
            if (!scratch_.empty()) {
                speak(scratch_);
                environment_->move_group(scratch_, p, false, true);
            }
        } else {
            // With Alt each builder, factory, transporter or portal gets its own rally point; the
            // rally note and speech happen only if at least one did.
            bool any = false;
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                if (is_selected(o) &&
                    o->has_class(OBJECT_BUILDER | OBJECT_FACTORY | OBJECT_TRANSPORTER | OBJECT_PORTAL)) {
                    o->set_rally_point(p, true);
                    records_[LINE_MOVE].starts.push_back(o->get_position());
                    any = true;
                }
            if (any) {
                level_->note_interface_use(rts_layout_c::INTERFACE_USE_RALLY);
                if (rally_speech_)
                    environment_->play_speech(rally_speech_.get());
            }
        }
        return false;
    }
    // n == 1 with H selected means H is the whole selection.
    if (n == 0 || (n == 1 && is_selected(h)))
        return alt_ ? single_unit_command(h) : true;
    if (!alt_) {
        if (h->resource_kind != RESOURCE_NONE)
            harvest(h);
        else if (h->has_class(OBJECT_PORTAL))
            teleport(h);
        else if (can_receive_orders(h))
            attack(h);
        else
            return true;
        return false;
    }
    // With Alt, dock or escort is chosen when H is selectable and is a depot or transporter, or is
    // not an escort itself; otherwise H is attacked if it takes orders.
    if (h->is_selectable() && (h->has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER) || !h->has_class(OBJECT_ESCORT)))
        dock_or_escort(h);
    else if (can_receive_orders(h))
        attack(h);
    else
        return true;
    return false;
}

bool rts_action_c::single_unit_command(rts_object_c* h)
{
    // Checks run in a fixed order: harvester, then transporter, then full charge, which must equal
    // 1.0 exactly. A harvester with no depot still counts as handled.
    if (!h->is_selectable())
        return true;
    if (h->has_class(OBJECT_HARVESTER)) {
        if (rts_object_c* depot = find_nearest_depot(environment_, h)) {
            reset(LINE_DOCK, depot->get_position());
            records_[LINE_DOCK].starts.push_back(h->get_position());
            play_acknowledge_speech(environment_, h);
            environment_->dock_object(depot, {h}, true);
        }
        return false;
    }
    if (h->has_class(OBJECT_TRANSPORTER)) {
        play_acknowledge_speech(environment_, h);
        h->unload(true);
        return false;
    }
    if (h->charged == 1.0f) {
        play_acknowledge_speech(environment_, h);
        h->blast(true);
        return false;
    }
    return true;
}

void rts_action_c::attack(rts_object_c* target)
{
    reset(LINE_ATTACK, target->get_position());
    scratch_.clear();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o != target && is_selected(o) && o->has_class(OBJECT_MILITARY)) {
            scratch_.push_back(o);
            records_[LINE_ATTACK].starts.push_back(o->get_position());
        }
    if (scratch_.empty())
        return;
    speak(scratch_);
    environment_->attack_group_to_group({target}, scratch_, true, true);
}

void rts_action_c::harvest(rts_object_c* target)
{
    reset(LINE_HARVEST, target->get_position());
    scratch_.clear();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o != target && is_selected(o) && o->has_class(OBJECT_HARVESTER)) {
            scratch_.push_back(o);
            records_[LINE_HARVEST].starts.push_back(o->get_position());
        }
    if (scratch_.empty())
        return;
    // The clicked resource is the first target. Each further harvester adds the nearest resource
    // not yet chosen, measured from the clicked one. Example: three harvesters, fields B at 5 and
    // C at 9 from the clicked A give targets A, B, C; with only A and B the loop stops at A, B.
    targets_.assign(1, target);
    for (std::size_t i = 1; i < scratch_.size(); ++i) {
        rts_object_c* nearest = nullptr;
        float best = FLT_MAX;
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
            if (o->resource_kind == RESOURCE_NONE || std::find(targets_.begin(), targets_.end(), o) != targets_.end())
                continue;
            const float d = (o->get_position() - target->get_position()).Length();
            if (d < best) {
                best = d;
                nearest = o;
            }
        }
        if (nearest == nullptr)
            break;
        targets_.push_back(nearest);
    }
    speak(scratch_);
    environment_->harvest(targets_, scratch_, true);
}

void rts_action_c::teleport(rts_object_c* portal)
{
    reset(LINE_DOCK, portal->get_position());
    scratch_.clear();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o != portal && is_selected(o)) {
            scratch_.push_back(o);
            records_[LINE_DOCK].starts.push_back(o->get_position());
        }
    if (scratch_.empty())
        return;
    speak(scratch_);
    environment_->teleport_objects(portal, scratch_, true);
}

void rts_action_c::dock_or_escort(rts_object_c* target)
{
    // Both the dock and the move record are reset, because one click can send some units to dock
    // and others to escort.
    reset(LINE_DOCK, target->get_position());
    reset(LINE_MOVE, target->get_position());
    scratch_.clear();
    targets_.clear(); // the escort list
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (o == target || !is_selected(o))
            continue;
        // Docking wins: any selected unit goes to a transporter target, and a harvester goes to a
        // depot target. Only the rest are checked for an escort match of equal formation names.
        if ((o->has_class(OBJECT_HARVESTER) && target->has_class(OBJECT_DEPOT)) ||
            target->has_class(OBJECT_TRANSPORTER)) {
            scratch_.push_back(o);
            records_[LINE_DOCK].starts.push_back(o->get_position());
        } else if (o->has_class(OBJECT_ESCORT) && !target->has_class(OBJECT_ESCORT) && has_formation(o) &&
                   has_formation(target) && equal_ignoring_case(o->formation, target->formation)) {
            targets_.push_back(o);
            records_[LINE_MOVE].starts.push_back(o->get_position());
        }
    }
    if (!scratch_.empty()) {
        speak(scratch_);
        environment_->dock_object(target, scratch_, true);
    }
    if (!targets_.empty()) {
        speak(targets_);
        // The target is appended after speaking, so it is ordered to its own position together
        // with its escorts but does not choose the speaker.
        targets_.push_back(target);
        environment_->move_group(targets_, target->get_position(), false, true);
    }
}

bool rts_action_c::key_down(uint32_t code)
{
    if (code == kActionShift)
        shift_ = true;
    else if (code == kActionAlt)
        alt_ = true;
    for (int i = 0; i < 6; ++i)
        if (code == kLetters[i])
            letters_[i] = true;
    if (net_front_ == nullptr) {
        if (letters_[0] && letters_[1] && letters_[2])
            level_->set_outcome(1);
        if (letters_[3] && letters_[4] && letters_[5])
            if (rts_species_c* side = level_->get_active_species())
                side->set_fund(2.0 * std::max(side->get_fund(), 1.0));
    }
    return true;
}

bool rts_action_c::key_up(uint32_t code)
{
    if (code == kActionShift)
        shift_ = false;
    else if (code == kActionAlt)
        alt_ = false;
    for (int i = 0; i < 6; ++i)
        if (code == kLetters[i])
            letters_[i] = false;
    return true;
}

bool rts_action_c::key_hit(uint32_t code)
{
    const uint32_t n = environment_->count_selected();
    if (level_->is_hotkey(code, kGatherRow)) {
        if (n == 0)
            return false;
        // The leader is the highest-priority unit for which is_selectable holds; the selected
        // units other than the leader move to its position.
        rts_object_c* leader = nullptr;
        float top = -FLT_MAX;
        for (rts_object_c* u : environment_->units())
            if (u->is_selectable() && u->get_priority() > top) {
                top = u->get_priority();
                leader = u;
            }
        if (leader == nullptr)
            return false;
        reset(LINE_MOVE, leader->get_position());
        scratch_.clear();
        for (rts_object_c* u : environment_->units())
            if (u != leader && is_selected(u)) {
                scratch_.push_back(u);
                records_[LINE_MOVE].starts.push_back(u->get_position());
            }
        if (!scratch_.empty()) {
            speak(scratch_);
            environment_->move_group(scratch_, leader->get_position(), false, true);
        }
        return false;
    }
    if (level_->is_hotkey(code, kStopRow)) {
        if (n != 0) {
            // Stop goes to the whole selection at once, and the use is noted only when something
            // was selected.
            collect_selected(environment_, scratch_);
            speak(scratch_);
            environment_->stop(scratch_, true);
            level_->note_interface_use(rts_layout_c::INTERFACE_USE_STOP);
        }
        return false;
    }
    if (level_->is_hotkey(code, kHarvestersHomeRow)) {
        // The unit array may change while orders run: walk a copy.
        scratch_ = environment_->units();
        for (rts_object_c* u : scratch_)
            if (u->is_selectable() && u->has_class(OBJECT_HARVESTER))
                if (rts_object_c* depot = find_nearest_depot(environment_, u))
                    environment_->dock_object(depot, {u}, true);
        return false;
    }
    if (level_->is_hotkey(code, kSpreadRow)) {
        if (n < 2)
            return false;
        // Each selected unit is ordered alone to the point twice as far from the centre: a unit 3
        // from the centre is sent 6 from it. At least two must be selected.
        CVector3 centre{};
        int count = 0;
        for (rts_object_c* u : environment_->units())
            if (is_selected(u)) {
                centre = centre + u->get_position();
                ++count;
            }
        if (count > 0)
            centre = centre * (1.0f / static_cast<float>(count));
        collect_selected(environment_, scratch_);
        for (rts_object_c* o : scratch_)
            environment_->move_group({o}, centre + (o->get_position() - centre) * 2.0f, false, true);
        play_order_speech(environment_);
        return false;
    }
    if (level_->is_hotkey(code, kDestroyRow)) {
        // Destroy acts only in tweak mode with nothing selected: with Shift it destroys every
        // object in the environment's list, otherwise the pointed one. In every case it returns
        // true.
        if (n == 0 && tweak_) {
            if (shift_) {
                scratch_.clear();
                // The whole list is collected before the first destroy call is made.
                for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                    scratch_.push_back(o);
                for (rts_object_c* o : scratch_)
                    o->destroy(true);
            } else if (rts_object_c* h = pointed()) {
                h->destroy(true);
            }
        }
        return true;
    }
    return true;
}
