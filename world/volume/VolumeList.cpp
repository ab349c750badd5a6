#include "world/volume/VolumeList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

namespace {

// Below this many volumes the walk over every pair is as cheap as the grid.
constexpr std::size_t kFewVolumes = 24;

} // namespace

void rts_volume_list_c::test_pair(std::size_t i, std::size_t j, float dt)
{
    const entry_t& a = entries_[i];
    const entry_t& b = entries_[j];
    // b. Close enough to meet within the span at their speeds.
    const float reach = (a.speed + b.speed) * dt + a.radius + b.radius;
    const CVector3 gap = b.point - a.point;
    if (reach < 0.0f || reach * reach < gap.Dot(gap))
        return;
    // a. They interact on contact.
    if (!a.object->apply_impact(b.object, 0.0f))
        return;
    // c. Their volumes meet.
    float time = 0.0f;
    if (a.volume->touches(*b.volume, start_, end_, time))
        contacts_.push_back({time, a.object, b.object});
}

void rts_volume_list_c::collide_every_pair(float dt)
{
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            test_pair(i, j, dt);
}

void rts_volume_list_c::collide_near_pairs(float dt)
{
    // 1. The largest share of the reach one volume brings (its speed over the span and its radius), the
    // rectangle of the points, and the wild entries that every volume must be tested against.
    const std::size_t n = entries_.size();
    float most = -3.402823466e+38f;
    rts_ground_rect_t rect;
    wild_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const entry_t& e = entries_[i];
        const float share = e.speed * dt + e.radius;
        if (!std::isfinite(share) || !std::isfinite(e.point.x) || !std::isfinite(e.point.y) ||
            !std::isfinite(e.point.z)) {
            wild_.push_back(static_cast<uint32_t>(i));
            continue;
        }
        most = std::max(most, share);
        rect.add(e.point);
    }
    // 2. The grid of the tame entries, cells about twice the largest share wide.
    grid_.layout_over(rect, std::max(8.0f, 2.0f * most));
    std::size_t next_wild = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (next_wild < wild_.size() && wild_[next_wild] == i) {
            ++next_wild;
            continue;
        }
        grid_.insert(static_cast<uint32_t>(i), entries_[i].point);
    }
    // 3. Each i against the j after it that may lie within its reach, in the order of j. The margin
    // covers the rounding of the pair's own reach and distance.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const entry_t& a = entries_[i];
        const float reach = a.speed * dt + a.radius + most;
        const float padded = reach + std::fabs(reach) * 1e-4f + 1e-2f;
        candidates_.clear();
        const bool bounded =
            grid_.contains(static_cast<uint32_t>(i)) && reach >= 0.0f && grid_.visit(a.point, padded, [&](uint32_t j) {
                if (j > i)
                    candidates_.push_back(j);
            });
        if (!bounded && !(reach < 0.0f)) {
            for (std::size_t j = i + 1; j < n; ++j)
                test_pair(i, j, dt);
            continue;
        }
        for (uint32_t j : wild_)
            if (j > i)
                candidates_.push_back(j);
        std::sort(candidates_.begin(), candidates_.end());
        for (uint32_t j : candidates_)
            test_pair(i, j, dt);
    }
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
    // 2. The pairs in list order. The three tests are all required; the cheapest runs first (the
    // interaction test with strength 0 only answers).
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    if (mode == kSpatialIndexOff || entries_.size() < kFewVolumes) {
        collide_every_pair(dt);
        return contacts_;
    }
    collide_near_pairs(dt);
    if (mode == kSpatialIndexChecked) {
        checked_.swap(contacts_);
        contacts_.clear();
        collide_every_pair(dt);
        const bool same = std::equal(contacts_.begin(), contacts_.end(), checked_.begin(), checked_.end(),
                                     [](const rts_contact_c& x, const rts_contact_c& y) {
                                         return x.first == y.first && x.second == y.second &&
                                                std::memcmp(&x.time, &y.time, sizeof x.time) == 0;
                                     });
        if (!same)
            rts_spatial_index_differs("collision pass");
    }
    // 3.
    return contacts_;
}
