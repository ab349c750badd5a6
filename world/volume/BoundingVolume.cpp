/*
 * Builds and advances a tree of node boxes that mirrors a bounds_c measurement, and tests two such
 * trees for contact over the span between two updates. Each update moves `current` into `previous`
 * and places the new box in world space through the measurement's matrix. The node test tries
 * three moments in order: the previous boxes, the boxes at the moment the two centres come
 * closest, and the current boxes. The tree test descends only through pairs whose parent nodes
 * meet, and it reports the time of the first leaf pair it finds.
 */
#include "world/volume/BoundingVolume.h"

#include <algorithm>

#include "engine/render/Bounds.h"

// ---- nodes

rts_volume_node_c::rts_volume_node_c(const bounds_c& measurement)
{
    previous.set_min_max(measurement.minimum, measurement.maximum);
    current = previous;
    previous_centre = current_centre = current.get_centre();
    sweep = current;
    children.reserve(static_cast<std::size_t>(measurement.get_child_count()));
    for (int32_t i = 0; i < measurement.get_child_count(); ++i)
        children.emplace_back(measurement.get_child(i));
}

void rts_volume_node_c::update(const bounds_c& measurement, bool first)
{
    // previous must be saved before current is overwritten, or displacement would always come out
    // zero.
    previous = current;
    current.set_min_max(measurement.minimum, measurement.maximum);
    for (CVector3& corner : current.corners)
        corner = measurement.matrix.TransformPoint(corner);
    // The matrix has moved the corners, so the planes built for the axis-aligned box are stale
    // until rebuilt, and intersects and contains read those planes.
    current.rebuild_planes();
    if (first)
        previous = current;
    previous_centre = previous.get_centre();
    current_centre = current.get_centre();
    displacement = current_centre - previous_centre;
    // The same shape answers the same form; a part that lost children keeps the rest in order.
    const std::size_t n = std::min(children.size(), static_cast<std::size_t>(measurement.get_child_count()));
    // Only the first n children are updated; when the measurement has fewer children, the
    // remaining nodes keep their old boxes and displacement.
    for (std::size_t i = 0; i < n; ++i)
        children[i].update(measurement.get_child(static_cast<int32_t>(i)), first);
}

void rts_volume_node_c::make_sweep(float fraction)
{
    // Only the translation is interpolated: fraction 0 gives previous and 1 gives previous moved
    // by the full displacement, with no rotation in between.
    sweep = previous;
    sweep.translate(displacement * fraction);
}

// ---- volumes

rts_bounding_volume_c::rts_bounding_volume_c(const bounds_c& measurement, rts_object_c* volume_owner)
    : owner(volume_owner), root(measurement)
{}

void rts_bounding_volume_c::update(const bounds_c& measurement)
{
    // !updated_ is true on the first call only, so only that call makes previous equal to current.
    root.update(measurement, !updated_);
    updated_ = true;
}

bool rts_bounding_volume_c::touches_nodes(rts_volume_node_c& a, rts_volume_node_c& b, float start, float end,
                                          float& time)
{
    // 1. Already together at the start.
    if (a.previous.intersects(b.previous)) {
        time = start;
        return true;
    }
    // 2. Together at the moment the centres come closest, when that lies inside the span.
    const CVector3 rel = b.displacement - a.displacement;
    // The centres move as a(t) = a.pc + t·a.d and b(t) = b.pc + t·b.d, so their squared distance
    // |t·rel − off|² is least at t = off·rel / m. For example, a stays still at the origin and b
    // moves from (10,0,0) by (−20,0,0): off = (−10,0,0), rel = (−20,0,0), m = 400, f = 0.5.
    const CVector3 off = a.previous_centre - b.previous_centre;
    const float m = rel.Dot(rel);
    if (m >= kStillMotion) {
        const float f = off.Dot(rel) / m;
        // An f at or outside 0..1 puts the closest approach at an end, which the start and end
        // tests already cover.
        if (f > 0.0f && f < 1.0f) {
            a.make_sweep(f);
            b.make_sweep(f);
            if (a.sweep.intersects(b.sweep)) {
                // f maps linearly onto the span; for example, start 2, end 4 and f 0.5 give 3.
                time = start + (end - start) * f;
                return true;
            }
        }
    }
    // 3. Together at the end.
    if (a.current.intersects(b.current)) {
        time = end;
        return true;
    }
    return false;
}

bool rts_bounding_volume_c::touches_trees(rts_volume_node_c& a, rts_volume_node_c& b, float start, float end,
                                          float& time)
{
    float pair_time = 0.0f;
    // A parent pair that does not meet prunes every pair of their descendants.
    if (!touches_nodes(a, b, start, end, pair_time))
        return false;
    if (a.is_leaf() && b.is_leaf()) {
        // `time` is written only when a leaf pair meets; on false it is left as the caller passed
        // it.
        time = pair_time;
        return true;
    }
    if (a.is_leaf()) {
        // The first child pair that meets ends the search, so `time` comes from the first contact
        // in child order, which need not be the earliest.
        for (rts_volume_node_c& child : b.children)
            if (touches_trees(a, child, start, end, time))
                return true;
        return false;
    }
    if (b.is_leaf()) {
        for (rts_volume_node_c& child : a.children)
            if (touches_trees(child, b, start, end, time))
                return true;
        return false;
    }
    for (rts_volume_node_c& ca : a.children)
        for (rts_volume_node_c& cb : b.children)
            if (touches_trees(ca, cb, start, end, time))
                return true;
    return false;
}

bool rts_bounding_volume_c::touches(rts_bounding_volume_c& other, float start, float end, float& time)
{
    return touches_trees(root, other.root, start, end, time);
}
