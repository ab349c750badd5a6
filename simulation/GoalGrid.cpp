/*
 * Files each goal under a hash bucket of its ground cell, with goals too far out or too large in
 * one shared bucket. Each goal records its bucket and index, so erase is a constant-time swap with
 * the bucket's last entry.
 */
#include "simulation/GoalGrid.h"

void rts_goal_grid_c::insert(rts_goal_c* goal)
{
    // A goal already kept is not added twice.
    if (goal->grid_bucket != rts_goal_c::kNotKept)
        return;
    const CVector3& p = goal->position;
    const bool placed = within_far(p.x) && within_far(p.z) && within_far(goal->radius);
    // A goal whose place or radius fails the far bound goes to the shared bucket and does not
    // raise max_radius_.
    const std::size_t at = placed ? bucket_of(cell_of(p.x), cell_of(p.z)) : kWide;
    std::vector<rts_goal_c*>& bucket = buckets_[at];
    goal->grid_bucket = static_cast<uint32_t>(at);
    goal->grid_index = static_cast<uint32_t>(bucket.size());
    bucket.push_back(goal);
    if (placed && goal->radius > max_radius_)
        max_radius_ = goal->radius;
    ++count_;
}

void rts_goal_grid_c::erase(rts_goal_c* goal)
{
    if (goal->grid_bucket == rts_goal_c::kNotKept)
        return;
    std::vector<rts_goal_c*>& bucket = buckets_[goal->grid_bucket];
    // The erased slot takes the bucket's last goal and its index; when the goal is itself last, it
    // writes onto itself before the pop.
    rts_goal_c* last = bucket.back();
    bucket[goal->grid_index] = last;
    last->grid_index = goal->grid_index;
    bucket.pop_back();
    goal->grid_bucket = rts_goal_c::kNotKept;
    // max_radius_ only shrinks when the grid empties, so searches may reach further than the goals
    // kept still need.
    if (--count_ == 0)
        max_radius_ = 0.0f;
}

void rts_goal_grid_c::clear()
{
    for (std::vector<rts_goal_c*>& bucket : buckets_) {
        for (rts_goal_c* goal : bucket)
            goal->grid_bucket = rts_goal_c::kNotKept;
        bucket.clear();
    }
    max_radius_ = 0.0f;
    count_ = 0;
}
