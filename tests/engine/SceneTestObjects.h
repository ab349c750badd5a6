/*
 * test_object_c answers every scene query with values the test chose: constructor arguments fix
 * its depth range and which passes it joins, and the public fields last, extent and hit change its
 * draw order, its bounds and its ray hit between frames. A frame reaches it through prepare_frame,
 * which stores the dissolve and frame code and then adds it to the table unless it is hidden or
 * fully dissolved. The draw calls that follow each append one line to the shared call log under
 * the label the constructor registered. The log is borrowed and may be null, in which case nothing
 * is recorded.
 */
#pragma once
// Small drawable objects for the scene-graph tests: each reports a fixed depth range and pass
// membership, adds itself to the frame's table, and records its drawing in a recording renderer's log.

#include <cfloat>
#include <string>

#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "engine/render/Box.h"
#include "engine/scene/Camera.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace brktest {

class test_object_c : public geom_object_c {
public:
    // With the defaults the object sits at depths 1 to 2 and joins only the opaque pass.
    test_object_c(const char* name, call_log_c* log, float nearest = 1.0f, float farthest = 2.0f, bool opaque = true,
                  bool transparent = false)
        : geom_object_c(name), log_(log), nearest_(nearest), farthest_(farthest), opaque_(opaque),
          transparent_(transparent)
    {
        // Assigns rather than ORs, so whatever flags the base constructor set are replaced by
        // exactly these two.
        flags = OBJECT_SHOWN | OBJECT_SEEN_BY_RAYS;
        // The label is keyed by this object's address, so later log lines name the object by its
        // name.
        if (log_)
            log_->set_label(this, name);
    }
    test_object_c(const test_object_c& other) = default;

    geom_object_c* clone() const override { return new test_object_c(*this); }
    bool draw_last() const override { return last; }
    bool is_opaque() const override { return opaque_; }
    bool is_transparent() const override { return transparent_; }
    // A unit box around the origin, when `extent` is set.
    bool add_world_bounds(bounds_c* record, const CMatrix34& m, bool) override
    {
        // With extent cleared the object reports no bounds and leaves the record untouched.
        if (!extent)
            return false;
        if (record) {
            box_c b;
            // The corners of a unit box centred on the origin are moved by m, and the record takes
            // the box's corners after that move.
            b.set(CVector3(-0.5f, -0.5f, -0.5f), CVector3(0.5f, 0.5f, 0.5f));
            b.transform(m);
            record->minimum = b.get_min_corner();
            record->maximum = b.get_max_corner();
        }
        return true;
    }
    bool add_bounds(bounds_c* record, bool with_children) override
    {
        // Local bounds reuse the world path with a default-constructed matrix.
        return add_world_bounds(record, CMatrix34(), with_children);
    }
    bool prepare_frame(object_table_c& table, scene_c*, camera_c*, float dissolve, uint32_t code) override
    {
        // Dissolve and code are stored before the visibility check, so a test can read them even
        // for a frame that leaves the object out.
        update_dissolve(dissolve);
        last_code = code;
        // A dissolve of 1 or more counts as invisible, the same threshold intersect_ray uses.
        if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f)
            return false;
        table.add(this);
        return true;
    }
    float intersect_ray(const float*, bool) override
    {
        // A fully dissolved object is missed by rays; FLT_MAX is the no-hit distance.
        if (effective_dissolve >= 1.0f)
            return FLT_MAX;
        return hit;
    }
    void get_depth_range(float& nearest, float& farthest) override
    {
        nearest = nearest_;
        farthest = farthest_;
    }
    bool needs_clipping() override { return false; }
    void draw_opaque() override { record("draw_opaque"); }
    void draw_transparent() override { record("draw_transparent"); }
    void draw_bounds(const float* c) override { record("draw_bounds"); }
    // Kinds 0 and 3 report 12 primitives; every other kind reports 0.
    int get_primitive_count(int kind) const override { return kind == 0 || kind == 3 ? 12 : 0; }

    // Public so tests can flip these between frames: draw order, bounds presence, ray distance and
    // the last frame code.
    bool last = false;
    bool extent = true;
    float hit = FLT_MAX;
    uint32_t last_code = 0;

private:
    void record(const char* what)
    {
        // Without a log, drawing leaves no trace.
        if (log_)
            log_->add(what, log_->label(static_cast<const void*>(this)));
    }

    call_log_c* log_;
    float nearest_, farthest_;
    bool opaque_, transparent_;
};

} // namespace brktest
