// The behaviours of an object's tick: production, selling, repair, regeneration, charging, shock waves,
// annihilators and obliterators, docking and cargo, launching and rally points, harvesting, stealth,
// healing and guarding.

#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

bool rts_object_c::is_engaged() const
{
    if ((state_flags & (OBJECT_STATE_LAUNCHED | OBJECT_STATE_PLACED | OBJECT_STATE_MARKED)) != 0)
        return true;
    const rts_behaviour_c* b = behaviour_.get();
    return b != nullptr && (b->get_target() || b->is_attacking() || b->has_fired());
}

bool rts_object_c::is_busy() const
{
    return !has_arrived() || (behaviour_ && behaviour_->get_mode() != rts_behaviour_c::kIdle) || is_engaged() ||
           is_launching() || is_building() || is_composing() || is_decomposing();
}
