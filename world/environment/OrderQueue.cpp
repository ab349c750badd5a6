/*
 * Keeps group orders in a vector whose first count_ records are in force; the records after them
 * are emptied ones kept for reuse. Every add first purges its sources from older records. A record
 * that ends up finished is rotated past the used range, keeping the others' order, and then reset.
 * The add then reuses the first spare record or grows the vector. execute replays a record through
 * the environment operation that matches its type.
 */
#include "world/environment/OrderQueue.h"

#include <algorithm>

#include "world/environment/Environment.h"

namespace {

// Only the first occurrence of each listed object is erased. For example, from {a, b, a} with
// objects {a} leaves {b, a}.
void remove_first_each(rts_object_array_t& from, const rts_object_array_t& objects)
{
    for (rts_object_c* o : objects) {
        auto it = std::find(from.begin(), from.end(), o);
        if (it != from.end())
            from.erase(it);
    }
}

} // namespace

bool rts_order_c::is_finished() const
{
    // Move and stop records last as long as they have sources; the other four types also need a
    // target.
    if (type == ORDER_NONE || sources.empty())
        return true;
    if (type == ORDER_DOCK || type == ORDER_ATTACK || type == ORDER_HARVEST || type == ORDER_TELEPORT)
        return targets.empty();
    return false;
}

void rts_order_c::remove_sources(const rts_object_array_t& objects) { remove_first_each(sources, objects); }

void rts_order_c::remove_objects(const rts_object_array_t& objects)
{
    remove_first_each(sources, objects);
    remove_first_each(targets, objects);
}

void rts_order_c::execute(rts_environment_c& environment) const
{
    // A finished targeted record has no targets, so this check keeps targets[0] from being read on
    // an empty array.
    if (is_finished())
        return;
    const bool local = (flags & ORDER_ISSUED_LOCALLY) != 0;
    switch (type) {
    case ORDER_MOVE:
        environment.move_group(sources, destination, (flags & ORDER_MOVE_OPTION) != 0, local,
                               (flags & ORDER_MOVE_EXACT) != 0);
        break;
    case ORDER_DOCK: environment.dock_object(targets[0], sources, local); break;
    case ORDER_ATTACK:
        environment.attack_group_to_group(targets, sources, (flags & ORDER_ATTACK_OPTION) != 0, local);
        break;
    case ORDER_HARVEST: environment.harvest(targets, sources, local); break;
    case ORDER_TELEPORT: environment.teleport_objects(targets[0], sources, local); break;
    case ORDER_STOP: environment.stop(sources, local); break;
    default: break;
    }
}

void rts_order_c::reset()
{
    type = ORDER_NONE;
    sources.clear();
    targets.clear();
    destination = CVector3();
    flags = 0;
}

// A finished record leaves its place by rotating to the end of the used records; the later records
// keep their order and the finished one, emptied, waits there with its blocks.
template <class F> void rts_order_queue_c::purge(F&& remove)
{
    for (uint32_t i = 0; i < count_;) {
        remove(records_[i]);
        if (records_[i].is_finished()) {
            // The rotate moves the finished record to the last used slot and brings the next
            // record into slot i, which is why i is not advanced. For example, with count 3 and
            // record 1 finished, the order becomes 0, 2, 1 and count drops to 2.
            std::rotate(records_.begin() + i, records_.begin() + i + 1, records_.begin() + count_);
            --count_;
            records_[count_].reset();
        } else {
            ++i;
        }
    }
}

void rts_order_queue_c::clear()
{
    // Records past count_ were already reset when they were purged or cleared, so only the used
    // ones need it.
    for (uint32_t i = 0; i < count_; ++i)
        records_[i].reset();
    count_ = 0;
}

void rts_order_queue_c::purge_sources(const rts_object_array_t& sources)
{
    purge([&](rts_order_c& r) { r.remove_sources(sources); });
}

void rts_order_queue_c::purge_objects(const rts_object_array_t& objects)
{
    purge([&](rts_order_c& r) { r.remove_objects(objects); });
}

rts_order_c& rts_order_queue_c::append(const rts_object_array_t& sources, uint32_t type, uint32_t flags)
{
    // Purging first takes the new sources out of older orders. Records left without sources are
    // dropped before a slot is chosen for the new one.
    purge_sources(sources);
    // The vector grows only when every held record is in use; otherwise the spare slot at count_
    // is reused.
    if (count_ == records_.size())
        records_.emplace_back();
    rts_order_c& r = records_[count_++];
    r.reset();
    r.type = type;
    r.sources = sources;
    r.flags = flags;
    return r;
}

void rts_order_queue_c::add_move(const rts_object_array_t& sources, const CVector3& destination, bool move_option,
                                 bool issued_locally, bool exact)
{
    // The options are combined into one flag word. For example, move_option and exact without
    // issued_locally give 0x1 | 0x8 = 0x9.
    rts_order_c& r = append(sources, ORDER_MOVE,
                            (move_option ? ORDER_MOVE_OPTION : 0) | (issued_locally ? ORDER_ISSUED_LOCALLY : 0) |
                                (exact ? ORDER_MOVE_EXACT : 0));
    r.destination = destination;
}

void rts_order_queue_c::add_dock(rts_object_c* dock, const rts_object_array_t& sources, bool issued_locally)
{
    rts_order_c& r = append(sources, ORDER_DOCK, issued_locally ? ORDER_ISSUED_LOCALLY : 0);
    r.targets.assign(1, dock);
}

void rts_order_queue_c::add_attack(const rts_object_array_t& targets, const rts_object_array_t& sources,
                                   bool attack_option, bool issued_locally)
{
    rts_order_c& r = append(sources, ORDER_ATTACK,
                            (attack_option ? ORDER_ATTACK_OPTION : 0) | (issued_locally ? ORDER_ISSUED_LOCALLY : 0));
    r.targets = targets;
}

void rts_order_queue_c::add_harvest(const rts_object_array_t& targets, const rts_object_array_t& sources,
                                    bool issued_locally)
{
    rts_order_c& r = append(sources, ORDER_HARVEST, issued_locally ? ORDER_ISSUED_LOCALLY : 0);
    r.targets = targets;
}

void rts_order_queue_c::add_teleport(rts_object_c* portal, const rts_object_array_t& sources, bool issued_locally)
{
    rts_order_c& r = append(sources, ORDER_TELEPORT, issued_locally ? ORDER_ISSUED_LOCALLY : 0);
    r.targets.assign(1, portal);
}

void rts_order_queue_c::add_stop(const rts_object_array_t& sources, bool issued_locally)
{
    // A stop record names only its sources, so it stays in force until they are purged.
    append(sources, ORDER_STOP, issued_locally ? ORDER_ISSUED_LOCALLY : 0);
}
