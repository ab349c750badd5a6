#pragma once
// rts_order_c and rts_order_queue_c: an environment's memory of the group orders still in force. Each
// of the environment's six order operations appends a record, whether or not anything ran here; the
// savegame writes the queue and re-issues each record through the same operations on loading.
//
// A record lives while it has objects to act and, for dock, attack, harvest and teleport, a target. A
// newer order takes its objects away from older ones (purge_sources before every add), and objects
// that leave the environment are taken out of every record (purge_objects). Records keep the order in
// which they were added. The queue never owns the objects it names. Main thread only.

#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"
#include "world/hooks/ObjectArray.h"

class rts_environment_c;

enum order_type_e : uint32_t {
    ORDER_NONE = 0,
    ORDER_MOVE = 1,
    ORDER_DOCK = 2,
    ORDER_ATTACK = 3,
    ORDER_HARVEST = 4,
    ORDER_TELEPORT = 5,
    ORDER_STOP = 6,
};

// Flag bits of a record.
constexpr uint32_t ORDER_MOVE_OPTION = 0x1;
constexpr uint32_t ORDER_ATTACK_OPTION = 0x2;
constexpr uint32_t ORDER_ISSUED_LOCALLY = 0x4;
// A move to the destination itself (a launch's), not to a free place near it.
constexpr uint32_t ORDER_MOVE_EXACT = 0x8;
constexpr uint32_t ORDER_KNOWN_FLAGS =
    ORDER_MOVE_OPTION | ORDER_ATTACK_OPTION | ORDER_ISSUED_LOCALLY | ORDER_MOVE_EXACT;

struct rts_order_c {
    uint32_t type = ORDER_NONE;
    rts_object_array_t sources; // the objects that carry out the order
    rts_object_array_t targets; // the objects acted on (none for move and stop)
    CVector3 destination{};     // move orders only
    uint32_t flags = 0;

    // Type 0, no sources, or (dock, attack, harvest, teleport) no targets.
    bool is_finished() const;
    // For each given object the first source slot holding it is removed.
    void remove_sources(const rts_object_array_t& objects);
    // The same from the sources and then from the targets.
    void remove_objects(const rts_object_array_t& objects);
    // Re-issues the record through the environment's operation of its kind; a finished record does
    // nothing.
    void execute(rts_environment_c& environment) const;
    // Back to the empty record, keeping the blocks of both arrays.
    void reset();
};

class rts_order_queue_c {
public:
    void add_move(const rts_object_array_t& sources, const CVector3& destination, bool move_option, bool issued_locally,
                  bool exact = false);
    void add_dock(rts_object_c* dock, const rts_object_array_t& sources, bool issued_locally);
    void add_attack(const rts_object_array_t& targets, const rts_object_array_t& sources, bool attack_option,
                    bool issued_locally);
    void add_harvest(const rts_object_array_t& targets, const rts_object_array_t& sources, bool issued_locally);
    void add_teleport(rts_object_c* portal, const rts_object_array_t& sources, bool issued_locally);
    void add_stop(const rts_object_array_t& sources, bool issued_locally);

    void purge_sources(const rts_object_array_t& sources);
    void purge_objects(const rts_object_array_t& objects);
    // Empties the queue (the savegame reader calls it before it reads). Every record is reset to the
    // empty record but keeps its arrays' blocks, so that the refill allocates nothing.
    void clear();

    uint32_t get_count() const { return count_; }
    const rts_order_c& get(uint32_t index) const { return records_[index]; }
    // Records held with their blocks, in use or not (the used ones come first).
    std::size_t get_capacity() const { return records_.size(); }

private:
    rts_order_c& append(const rts_object_array_t& sources, uint32_t type, uint32_t flags);
    template <class F> void purge(F&& remove);

    // records_[0, count_) are in force; the rest are empty records kept for their blocks.
    std::vector<rts_order_c> records_;
    uint32_t count_ = 0;
};
