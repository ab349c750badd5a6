#pragma once
// trail_c: the trail left behind a moving object (a missile's smoke, a vehicle's track). It owns a
// fixed ring of segments, each a copy of one segment object (modelled along its own Z axis, one unit
// long); it drops a segment where it stands whenever it has moved `measure` from the last drop point,
// stretches the newest segment from its drop point to the current position, and lets each segment
// live `lifetime` seconds, optionally dissolving. It draws nothing itself: each frame it puts its live
// segment objects into the scene's object table. Read from "TRAIL" keyword files.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/math/Vector3.h"
#include "engine/objects/GeomObject.h"

class CMemoryFile;

class trail_c : public null_object_c {
public:
    // The largest ring a file may ask for.
    static constexpr uint32_t kMaxSegments = 65536;

    struct segment_t {
        geom_object_c* object; // owned
        CVector3 end;          // world position the segment reaches to
        CVector3 anchor;       // world position where it was dropped
        float drop_time;       // trail time of the drop; FLT_MAX in a never-used record
        float heading, pitch, bank;
        float length;
    };
    enum segment_status_e { SEGMENT_FREE = -1, SEGMENT_UNSTRETCHED = 0, SEGMENT_LIVE = 1 };

    trail_c(const char* name, renderer_c* renderer);
    // A full copy: cloned segment objects, the last segment at the same index, every field.
    trail_c(const trail_c& other);
    ~trail_c() override;

    // A new trail when the first command of the file is exactly "TRAIL"; else null.
    static trail_c* read(const char* name, const CMemoryFile& file, bool filtering, bool mipmapping,
                         int specular_map_size, renderer_c* renderer);

    // Frees the old ring (deleting its objects) and makes `count` free records.
    void set_segment_count(uint32_t count);
    // Segment 0 takes the object, the others clones of it; without a ring the object is deleted.
    void set_segment_object(geom_object_c* object);

    // The status of a segment at trail time `t`; a live one with an object has it placed.
    int segment_status(segment_t& segment, float t) const;

    float set_time(float t) override;
    geom_object_c* clone() const override { return new trail_c(*this); }
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                       uint32_t known_inside) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    segment_t* get_segments() const { return segments_; }
    uint32_t get_segment_count() const { return segment_count_; }
    segment_t* get_last_segment() const { return last_; }
    float get_trail_time() const { return trail_time_; }

    float lifetime = 0.0f;
    float measure = 0.0f;
    bool dissolving = false;

private:
    void free_segments();

    segment_t* segments_ = nullptr;
    uint32_t segment_count_ = 0;
    segment_t* last_ = nullptr;
    renderer_c* renderer_;
    float trail_time_ = 0.0f;
    float last_time_ = 0.0f;
};
