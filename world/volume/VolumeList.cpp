#include "world/volume/VolumeList.h"

#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"
#include "world/volume/BoundingVolume.h"

rts_volume_list_c::rts_volume_list_c() { reset(); }

rts_volume_list_c::~rts_volume_list_c() { reset(); }

void rts_volume_list_c::reset()
{
    if (owns_volumes_)
        delete volumes_;
    volumes_ = nullptr;
    contacts_.clear();
    start_ = 0.0f;
    end_ = 1.0f;
    owns_volumes_ = false;
}

void rts_volume_list_c::bind(rts_volume_array_t* volumes, float start, float end, bool owns)
{
    reset();
    volumes_ = volumes;
    start_ = start;
    end_ = end;
    owns_volumes_ = owns;
}

const rts_contact_list_t& rts_volume_list_c::collide()
{
    // 1.
    contacts_.clear();
    if (volumes_ == nullptr || volumes_->size() < 2)
        return contacts_;
    const float dt = end_ - start_;
    entries_.clear();
    for (rts_bounding_volume_c* v : *volumes_) {
        rts_object_c* o = v->get_owner();
        const rts_physical_object_c* body = o->get_body();
        entries_.push_back({v, o, body->get_position(), body->get_speed(), o->radius});
    }
    // 2. Every pair in list order. The three tests are all required; the cheapest runs first (the
    // interaction test with strength 0 only answers).
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const entry_t& a = entries_[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const entry_t& b = entries_[j];
            // b. Close enough to meet within the span at their speeds.
            const float reach = (a.speed + b.speed) * dt + a.radius + b.radius;
            const CVector3 gap = b.point - a.point;
            if (reach < 0.0f || reach * reach < gap.Dot(gap))
                continue;
            // a. They interact on contact.
            if (!a.object->apply_impact(b.object, 0.0f))
                continue;
            // c. Their volumes meet.
            float time = 0.0f;
            if (a.volume->touches(*b.volume, start_, end_, time))
                contacts_.push_back({time, a.object, b.object});
        }
    }
    // 3.
    return contacts_;
}
