/*
 * Implements a trail: an object that leaves segments behind as it moves and stretches the newest
 * one from its drop point to its current position. Segments live in an array made by
 * set_segment_count, and their ages are measured on trail_time_, a clock that set_time only
 * advances. Each prepare_frame stretches last_, prepares the objects of live segments and reuses
 * at most one free segment. read parses a TRAIL script, then sizes the array and only afterwards
 * gives it the segment object.
 */
#include "engine/trail/Trail.h"

#include <memory>
#include <string>
#include <strings.h>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/scene/Describe.h"
#include "engine/sprite/KeywordCommands.h"
#include "engine/sprite/OwnedObjectRecords.h"

trail_c::trail_c(const char* name, renderer_c* renderer) : null_object_c(name), renderer_(renderer)
{
    flags = OBJECT_SHOWN;
}

trail_c::trail_c(const trail_c& other)
    : null_object_c(other), lifetime(other.lifetime), measure(other.measure), dissolving(other.dissolving),
      renderer_(other.renderer_), trail_time_(other.trail_time_), last_time_(other.last_time_)
{
    segment_count_ = other.segment_count_;
    segments_ = owned_records::clone_all(other.segments_, segment_count_, get_name());
    if (segments_ == nullptr)
        return;
    // last_ points into the other trail's array, so it is rebased by its index onto the cloned
    // array.
    if (other.last_)
        last_ = segments_ + (other.last_ - other.segments_);
}

trail_c::~trail_c() { free_segments(); }

void trail_c::free_segments()
{
    owned_records::free_all(segments_, segment_count_);
    last_ = nullptr;
}

void trail_c::set_segment_count(uint32_t count)
{
    // The old segments are freed first, so their objects and last_ go with them.
    free_segments();
    segment_count_ = count;
    segments_ = owned_records::alloc_unused(count, &segment_t::drop_time, get_name());
}

void trail_c::set_segment_object(geom_object_c* object)
{
    owned_records::give_copies(segments_, segment_count_, object, get_name());
}

float trail_c::set_time(float t)
{
    const float local = null_object_c::set_time(t);
    const float d = local - last_time_;
    // Only forward steps of the local time are added. When the local time jumps back, say from 5
    // to 1, trail_time_ keeps its value, and the next step from 1 to 2 adds 1, so segment ages
    // never run backwards.
    if (d <= 0.0f) {
        last_time_ = local;
    } else {
        trail_time_ += d;
        last_time_ = local;
    }
    return trail_time_;
}

int trail_c::segment_status(segment_t& s, float t) const
{
    const float age = t - s.drop_time;
    // Outside 0..lifetime the segment can be reused, and a drop time ahead of t also counts as
    // free.
    if (age < 0.0f || age > lifetime)
        return SEGMENT_FREE;
    // A segment of length 0 is neither drawn nor reused. This holds the one just dropped until the
    // next frame stretches it.
    if (s.length <= 0.0f)
        return SEGMENT_UNSTRETCHED;
    if (s.object == nullptr)
        return SEGMENT_LIVE;
    // A segment of no lifetime lives only at age 0: it has lived its whole life (not 0 / 0).
    const float fraction = lifetime > 0.0f ? age / lifetime : 1.0f;
    geom_object_c& o = *s.object;
    // The object is placed at the segment's end, turned toward its anchor and stretched along z to
    // the segment's length. With lifetime 4 and age 1 the fraction is 0.25, which becomes the
    // dissolve when dissolving and the object's time.
    o.position = s.end;
    o.rotation.x = s.heading;
    o.rotation.y = s.pitch;
    o.scale.z = s.length;
    if (dissolving)
        o.dissolve = fraction;
    o.set_time(fraction);
    return SEGMENT_LIVE;
}

bool trail_c::prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve, uint32_t)
{
    if (segments_ == nullptr)
        return false;
    update_dissolve(global_dissolve);
    if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f)
        return false;

    const CVector3 p = world_position;
    // The newest segment follows the trail: its end moves to the current world position, and its
    // direction and length are recomputed from that end to its anchor.
    if (last_) {
        last_->end = p;
        const CVector3 v = last_->anchor - last_->end;
        last_->heading = vector_heading(v);
        last_->pitch = vector_pitch(v);
        last_->bank = 0.0f;
        last_->length = v.Length();
    }

    // dropped limits reuse to one free segment per frame.
    bool dropped = false;
    for (uint32_t i = 0; i < segment_count_; ++i) {
        segment_t& s = segments_[i];
        const int status = segment_status(s, trail_time_);
        if (status == SEGMENT_LIVE) {
            if (s.object) {
                s.object->update_transform(nullptr);
                s.object->prepare_frame(table, scene, camera, effective_dissolve, 0);
            }
        } else if (status == SEGMENT_FREE && !dropped) {
            // A free segment is dropped when there is no newest one yet, or when the trail has
            // moved at least measure from the newest one's anchor. With measure 2, a distance of
            // 1.5 waits and 2.5 drops.
            if (last_ == nullptr || !((last_->anchor - p).Length() < measure)) {
                s.end = s.anchor = p;
                s.drop_time = trail_time_;
                s.heading = s.pitch = s.bank = s.length = 0.0f;
                last_ = &s;
                dropped = true;
            }
        }
    }
    return false;
}

std::size_t trail_c::get_memory_size() const
{
    // Adds the trail's own fields beyond the base object, then each segment record and its
    // object's size.
    std::size_t size = null_object_c::get_memory_size() + (sizeof(trail_c) - sizeof(null_object_c));
    for (uint32_t i = 0; segments_ && i < segment_count_; ++i) {
        size += sizeof(segment_t);
        if (segments_[i].object)
            size += segments_[i].object->get_memory_size();
    }
    return size;
}

int trail_c::get_primitive_count(int kind) const
{
    int n = 0;
    for (uint32_t i = 0; segments_ && i < segment_count_; ++i)
        if (segments_[i].object)
            n += segments_[i].object->get_primitive_count(kind);
    return n;
}

int trail_c::get_visible_primitive_count(int kind) const
{
    int n = 0;
    for (uint32_t i = 0; segments_ && i < segment_count_; ++i)
        if (segments_[i].object)
            n += segments_[i].object->get_visible_primitive_count(kind);
    return n;
}

void trail_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "TRAIL", get_name(), get_memory_size());
    os << "Segments: " << segment_count_ << "\n";
    if (dissolving)
        os << "Dissolving\n";
    os << "Lifetime: " << lifetime << "\nMeasure: " << measure << "\n";
}

trail_c* trail_c::read(const char* name, const CMemoryFile& file, bool filtering, bool mipmapping,
                       int specular_map_size, renderer_c* renderer)
{
    CScriptLoader loader(file);
    if (!keyword_commands::has_header(loader, "TRAIL"))
        return nullptr;
    const keyword_commands::nesting_guard_c nesting(loader.GetFileName());
    // Owned here until the whole file is read: a fatal report that throws (tests, fuzzing) frees it.
    std::unique_ptr<trail_c> trail(new trail_c(name, renderer));
    std::unique_ptr<geom_object_c> segment_object;
    int count = 0;
    keyword_commands::read(loader, [&](const char* command) {
        auto is = [&](const char* n) { return strcasecmp(command, n) == 0; };
        if (is("SegmentObject")) {
            const std::string object_file = loader.GetParameter(1);
            const int options = loader.GetParameterIntDefault(2, 0);
            // The previous object is freed before the next one loads, so a later SegmentObject
            // line replaces an earlier one.
            segment_object.reset();
            segment_object.reset(geom_object_c::load_file("Segment", object_file.c_str(), options, filtering,
                                                          mipmapping, specular_map_size, renderer));
        } else if (is("Segments")) {
            count = loader.GetParameterInt(1);
        } else if (is("Lifetime")) {
            trail->lifetime = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("Measure")) {
            trail->measure = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("Dissolving")) {
            trail->dissolving = loader.GetParameterInt(1) != 0;
        } else {
            return false;
        }
        return true;
    });
    // A negative count read as unsigned would ask for billions of records.
    if (count < 0 || static_cast<uint32_t>(count) > kMaxSegments) {
        ErrorLog::Fatal("Q5K", loader.GetFileName(), "Too many segments!");
        return nullptr;
    }
    // A count of 0 leaves the trail without segments, and prepare_frame then returns at once.
    if (count != 0)
        trail->set_segment_count(static_cast<uint32_t>(count));
    // release hands the loaded object to set_segment_object, so the unique_ptr no longer deletes
    // it. This runs after the segments exist.
    if (segment_object)
        trail->set_segment_object(segment_object.release());
    return trail.release();
}
