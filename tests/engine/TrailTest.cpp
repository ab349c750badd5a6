// Trails: dropping, stretching and expiring segments, the trail clock, and the "TRAIL" reader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/sprite/EffectReaders.h"
#include "engine/sprite/Sprite.h"
#include "engine/trail/Trail.h"
#include "tests/engine/MeshTestScene.h"
#include "tests/support/TestSupport.h"

using brktest::effect_scene_c;

namespace {

struct trail_scene_c : effect_scene_c {
    trail_c* trail;
    explicit trail_scene_c(uint32_t segments, float lifetime, float measure, bool with_object = true)
    {
        trail = new trail_c("trail", &r);
        trail->lifetime = lifetime;
        trail->measure = measure;
        trail->set_segment_count(segments);
        if (with_object)
            trail->set_segment_object(new sprite_c("seg", &r));
        scene->insert_object(trail);
    }
    int live(float t) { return static_cast<int>(frame(t).size()); }
};

} // namespace

TEST(Trail, DropsOnlyAfterMovingTheMeasureAndStretchesTheNewest)
{
    trail_scene_c f(4, 10.0f, 1.0f);
    f.trail->position = CVector3(0, 0, 0);
    EXPECT_EQ(f.live(0.0f), 0); // first drop: length 0, not drawn yet
    EXPECT_EQ(f.trail->get_last_segment(), f.trail->get_segments());
    f.trail->position = CVector3(0.5f, 0, 0);
    EXPECT_EQ(f.live(0.1f), 1); // stretched to 0.5, below the measure: no new drop
    EXPECT_EQ(f.trail->get_last_segment(), f.trail->get_segments());
    const trail_c::segment_t& s0 = f.trail->get_segments()[0];
    EXPECT_FLOAT_EQ(s0.length, 0.5f);
    EXPECT_EQ(s0.end, CVector3(0.5f, 0, 0));
    EXPECT_FLOAT_EQ(s0.heading, std::atan2(-0.5f, 0.0f)); // from the end back to the anchor
    f.trail->position = CVector3(1.5f, 0, 0);
    f.live(0.2f); // 1.5 from the anchor: segment 1 dropped at the new position
    EXPECT_EQ(f.trail->get_last_segment(), f.trail->get_segments() + 1);
    EXPECT_FLOAT_EQ(s0.length, 1.5f);
    // The placed segment object: at the end, turned back to the anchor, stretched along its Z axis.
    const geom_object_c* o = s0.object;
    EXPECT_EQ(o->position, CVector3(1.5f, 0, 0));
    EXPECT_FLOAT_EQ(o->scale.z, 1.5f);
}

TEST(Trail, MeasureZeroDropsEveryFrameWhileRecordsAreFree)
{
    trail_scene_c f(3, 100.0f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        f.trail->position = CVector3(float(i), 0, 0);
        f.frame(0.1f * i);
    }
    // Three drops, then the ring is full: the last segment keeps stretching.
    EXPECT_EQ(f.trail->get_last_segment(), f.trail->get_segments() + 2);
    EXPECT_FLOAT_EQ(f.trail->get_segments()[2].length, 2.0f);
}

TEST(Trail, SegmentsExpireAfterTheLifetimeAndHandTheirLifeFraction)
{
    trail_scene_c f(8, 1.0f, 0.0f);
    f.trail->dissolving = true;
    f.trail->position = CVector3(0, 0, 0);
    f.frame(0.0f);
    f.trail->position = CVector3(1, 0, 0);
    f.frame(0.5f); // segment 0 is half way through its life
    auto* seg0 = static_cast<sprite_c*>(f.trail->get_segments()[0].object);
    EXPECT_FLOAT_EQ(seg0->get_local_time(), 0.5f);
    EXPECT_FLOAT_EQ(seg0->dissolve, 0.5f);
    // Age equal to the lifetime: still live.
    f.trail->position = CVector3(2, 0, 0);
    f.frame(1.0f);
    EXPECT_EQ(f.trail->segment_status(f.trail->get_segments()[0], 1.0f), trail_c::SEGMENT_LIVE);
    EXPECT_EQ(f.trail->segment_status(f.trail->get_segments()[0], 1.001f), trail_c::SEGMENT_FREE);
    // A standing trail: the earlier segments expire and the newest stays at length 0.
    f.frame(5.0f);
    f.frame(6.0f);
    EXPECT_TRUE(f.frame(7.0f).empty());
}

TEST(Trail, LifetimeZeroLivesOnlyAtAgeZero)
{
    trail_scene_c f(2, 0.0f, 0.0f);
    trail_c::segment_t s{};
    s.object = nullptr;
    s.drop_time = 3.0f;
    s.length = 1.0f;
    EXPECT_EQ(f.trail->segment_status(s, 3.0f), trail_c::SEGMENT_LIVE);
    EXPECT_EQ(f.trail->segment_status(s, 3.01f), trail_c::SEGMENT_FREE);
    // With an object it is handed its whole life, not 0 / 0.
    sprite_c obj("o", nullptr);
    s.object = &obj;
    EXPECT_EQ(f.trail->segment_status(s, 3.0f), trail_c::SEGMENT_LIVE);
    EXPECT_FLOAT_EQ(obj.get_local_time(), 1.0f);
    s.object = nullptr;
}

TEST(Trail, ClockOnlyMovesForward)
{
    trail_c t("t", nullptr);
    EXPECT_FLOAT_EQ(t.set_time(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(t.set_time(1.0f), 2.0f); // jumped back: trail time stays
    EXPECT_FLOAT_EQ(t.set_time(1.5f), 2.5f);
}

TEST(Trail, ReaderAndEmptyTrails)
{
    register_effect_readers();
    CMemoryFileProvider files;
    brktest::RecordingRenderer r;
    files.Add("seg.spr", "SPRITE\n");
    files.Add("t.trail", "TRAIL\nSegmentObject seg.spr\nsegments 5\nLifetime 2\nMeasure 0.5\nDissolving 1\n");
    std::unique_ptr<trail_c> t(trail_c::read("smoke", CMemoryFile("t.trail"), true, true, 64, &r));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_segment_count(), 5u);
    EXPECT_NE(t->get_segments()[4].object, nullptr);
    EXPECT_NE(t->get_segments()[0].object, t->get_segments()[1].object);
    EXPECT_EQ(t->get_primitive_count(4), 5);
    std::ostringstream os;
    t->describe(os);
    EXPECT_NE(os.str().find(" KB)\nSegments: 5\nDissolving\nLifetime: 2\nMeasure: 0.5\n"), std::string::npos);

    // No "Segments": the segment object is discarded and the trail never draws.
    files.Add("u.trail", "TRAIL\nSegmentObject seg.spr\n");
    std::unique_ptr<trail_c> u(trail_c::read("u", CMemoryFile("u.trail"), true, true, 64, &r));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->get_segments(), nullptr);
    object_table_c table;
    EXPECT_FALSE(u->prepare_frame(table, nullptr, nullptr, 0.0f, 0));

    files.Add("v.trail", "TRAIL\nSegments -1\n");
    EXPECT_FATAL(trail_c::read("v", CMemoryFile("v.trail"), true, true, 64, &r), "Q5K", "Too many segments!");
    files.Add("w.trail", "TRAIL\nLength 3\n");
    EXPECT_FATAL(trail_c::read("w", CMemoryFile("w.trail"), true, true, 64, &r), "Q5K", "Unknown command!");
    EXPECT_EQ(trail_c::read("x", CMemoryFile("seg.spr"), true, true, 64, &r), nullptr);

    // A trail whose segments are the trail itself ends in a report instead of exhausting the stack;
    // copies too large in all are refused before any is made.
    files.Add("self.trail", "TRAIL\nSegmentObject self.trail\nSegments 2\n");
    EXPECT_FATAL(trail_c::read("self", CMemoryFile("self.trail"), true, true, 64, &r), "Q5K",
                 "Object files nested too deep!");
    files.Add("big.trail", "TRAIL\nSegmentObject inner.trail\nSegments 65536\n");
    files.Add("inner.trail", "TRAIL\nSegments 65536\n");
    EXPECT_FATAL(trail_c::read("big", CMemoryFile("big.trail"), true, true, 64, &r), "Q5K", "Out of memory!");
}
