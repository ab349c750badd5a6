// The z-buffer renderer: pass membership, the depth sort's order for opaque and transparent objects,
// the near and far depths given to begin_scene, bounds, and tables beyond their first size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/SceneTestObjects.h"

using brktest::test_object_c;

namespace {

using zrenderer = brktest::RecordingRendererT<zbuffer_renderer_c>;

// Owns a recording z-buffer renderer and the test objects; render passes all objects as one table,
// so each test reads what the base renderer did with them.
struct frame_c {
    zrenderer r;
    std::vector<std::unique_ptr<test_object_c>> objects;

    test_object_c* add(const char* name, float nearest, float farthest, bool opaque = true, bool transparent = false)
    {
        // The object is handed the renderer's log, which is where draws() finds the draw_opaque,
        // draw_transparent and draw_bounds lines.
        objects.push_back(std::make_unique<test_object_c>(name, &r.log, nearest, farthest, opaque, transparent));
        return objects.back().get();
    }
    void render(bool depth_test, float near_arg = 0.5f, float far_arg = 0.0f, bool bounds = false)
    {
        std::vector<geom_object_c*> table;
        for (auto& o : objects)
            table.push_back(o.get());
        // Clearing first leaves only this frame's calls, starting with the recorded
        // render_objects; without it, draws() and begin_scene() would also see earlier frames.
        r.log.clear();
        // Passes no lights, no fog, no reflection map and seam 0, so only the depths, the depth
        // test and the bounds flag vary between tests.
        r.render_objects(table.data(), static_cast<int32_t>(table.size()), nullptr, 0, near_arg, far_arg, depth_test,
                         false, false, false, nullptr, nullptr, 0.0f, false, bounds);
    }
    // The names of the draw calls in order: "o:name" / "t:name" / "b:name".
    std::vector<std::string> draws() const
    {
        std::vector<std::string> out;
        for (const auto& c : r.log.calls()) {
            if (c.name == "draw_opaque")
                out.push_back("o:" + c.args);
            else if (c.name == "draw_transparent")
                out.push_back("t:" + c.args);
            else if (c.name == "draw_bounds")
                out.push_back("b:" + c.args);
        }
        return out;
    }
    std::string begin_scene() const
    {
        const auto lines = r.log.lines("begin_scene");
        // An empty string means no scene was opened, as when nothing is drawn.
        return lines.empty() ? "" : lines[0];
    }
};

using names = std::vector<std::string>;

} // namespace

// With the depth test, objects go front to back by farthest depth, so 10, 20, 30 gives a, c, b;
// without it they go back to front.
TEST(ZBufferRenderer, OpaqueOrderFollowsTheDepthTest)
{
    frame_c f;
    f.add("a", 5, 10);
    f.add("b", 5, 30);
    f.add("c", 5, 20);
    f.render(true);
    EXPECT_EQ(f.draws(), (names{"o:a", "o:c", "o:b"}));
    f.render(false);
    EXPECT_EQ(f.draws(), (names{"o:b", "o:c", "o:a"}));
}

// Transparent objects are drawn back to front (farthest 9, 5, 2) whatever the depth test says.
TEST(ZBufferRenderer, TransparentObjectsAlwaysFarthestFirst)
{
    for (bool depth_test : {true, false}) {
        frame_c f;
        f.add("near", 1, 2, false, true);
        f.add("far", 1, 9, false, true);
        f.add("mid", 1, 5, false, true);
        f.render(depth_test);
        EXPECT_EQ(f.draws(), (names{"t:far", "t:mid", "t:near"}));
    }
}

// The sort is stable: objects with equal keys keep table order front to back, and come out
// reversed back to front.
TEST(ZBufferRenderer, EqualDepthsKeepOrderFrontToBackAndReverseBackToFront)
{
    frame_c f;
    f.add("first", 1, 7);
    f.add("second", 1, 7);
    f.render(true);
    EXPECT_EQ(f.draws(), (names{"o:first", "o:second"}));
    f.render(false);
    EXPECT_EQ(f.draws(), (names{"o:second", "o:first"}));
}

// An object that is both opaque and transparent draws in both passes, and with bounds on, every
// object draws its bounds after the passes, even one in neither pass. The ghost's farthest depth
// of 50 becomes the far depth, while its nearest depth of 0.25 loses to the near argument of 0.5.
TEST(ZBufferRenderer, BothPassesNeitherPassAndBounds)
{
    frame_c f;
    f.add("both", 2, 4, true, true);
    f.add("ghost", 0.25f, 50, false, false); // widens the range, drawn only as bounds
    f.render(true, 0.5f, 0.0f, true);
    EXPECT_EQ(f.draws(), (names{"o:both", "t:both", "b:both", "b:ghost"}));
    EXPECT_EQ(f.begin_scene(), "begin_scene([], 0.5, 50, 1, 0, 0, 0, null, null, 0, 0)");
    EXPECT_EQ(f.r.log.names().back(), "end_scene");
}

TEST(ZBufferRenderer, NearAndFarDepths)
{
    struct row {
        float nearest, near_arg, far_arg;
        const char* expected;
    } rows[] = {
        {5.0f, 1.0f, 0.0f, "begin_scene([], 5, 40, 1, 0, 0, 0, null, null, 0, 0)"},
        {0.5f, 1.0f, 0.0f, "begin_scene([], 1, 40, 1, 0, 0, 0, null, null, 0, 0)"},
        {5.0f, 1.0f, 30.0f, "begin_scene([], 5, 30, 1, 0, 0, 0, null, null, 0, 0)"},
        {5.0f, 1.0f, 100.0f, "begin_scene([], 5, 40, 1, 0, 0, 0, null, null, 0, 0)"},
    };
    for (const row& r : rows) {
        frame_c f;
        f.add("a", r.nearest, 40);
        f.render(true, r.near_arg, r.far_arg);
        EXPECT_EQ(f.begin_scene(), r.expected);
    }
}

// Neither an empty table nor a table holding only an object in neither pass opens a scene.
TEST(ZBufferRenderer, NothingToDrawOpensNoScene)
{
    frame_c f;
    f.render(true);
    EXPECT_TRUE(f.r.log.calls().size() == 1); // only the recorded render_objects
    f.add("ghost", 1, 2, false, false);
    f.render(true);
    EXPECT_EQ(f.r.log.count("begin_scene"), 0);
    EXPECT_EQ(f.r.log.count("end_scene"), 0);
}

// depth_sort maps each key to the bucket (key - min) * 1023 / (max - min), writes that bucket back
// into keys, and orders ascending when the last flag is false and descending when it is true.
TEST(ZBufferRenderer, DepthSortBuckets)
{
    std::vector<test_object_c> objs;
    for (int i = 0; i < 5; ++i)
        objs.emplace_back(std::to_string(i).c_str(), nullptr);
    geom_object_c* in[5];
    for (int i = 0; i < 5; ++i)
        in[i] = &objs[static_cast<std::size_t>(i)];
    geom_object_c* out[5] = {};

    // Keys with the same bucket keep their order; min and max map to buckets 0 and 1023.
    float keys[5] = {100.0f, 0.0f, 50.0f, 0.01f, 100.0f};
    zbuffer_renderer_c::depth_sort(out, in, keys, 5, 0.0f, 100.0f, false);
    // 0.01 gives 0.1023, so bucket 0, the same bucket as 0.0, so in[1] stays before in[3]; both
    // keys of 100 give 1023, so in[0] stays before in[4].
    EXPECT_EQ(out[0], in[1]);
    EXPECT_EQ(out[1], in[3]);
    EXPECT_EQ(out[2], in[2]);
    EXPECT_EQ(out[3], in[0]);
    EXPECT_EQ(out[4], in[4]);
    EXPECT_FLOAT_EQ(keys[0], 1023.0f);
    EXPECT_FLOAT_EQ(keys[2], 512.0f); // 511.5 rounds half to even

    // Equal minimum and maximum, or keys that are not numbers: everything in bucket 0, no division.
    float flat[3] = {4.0f, 4.0f, 4.0f};
    // Sorting equal keys descending reverses the table order, as in the equal-depth test.
    zbuffer_renderer_c::depth_sort(out, in, flat, 3, 4.0f, 4.0f, true);
    EXPECT_EQ(out[0], in[2]);
    EXPECT_EQ(out[2], in[0]);
    float odd[3] = {NAN, 1.0f, 2.0f};
    zbuffer_renderer_c::depth_sort(out, in, odd, 3, 1.0f, 2.0f, false);
    EXPECT_EQ(out[0], in[0]);
    // Besides the NaN, 1.0 is the minimum and also lands in bucket 0, so the input order holds.
    EXPECT_EQ(out[1], in[1]);
    EXPECT_EQ(out[2], in[2]);
    float wide[2] = {-3e38f, 3e38f};
    zbuffer_renderer_c::depth_sort(out, in, wide, 2, -3e38f, 3e38f, true);
    // Keys at the edges of the float range, sorted descending, still put the larger key first.
    EXPECT_EQ(out[0], in[1]);
    EXPECT_EQ(out[1], in[0]);
}

TEST(ZBufferRenderer, MoreObjectsThanTheFirstTablesHoldStillDrawInOrder)
{
    frame_c f;
    // Farthest depths run from n down to 1, so the table starts in back-to-front order and the
    // sort has to reverse it.
    const int n = 8193 + 100;
    for (int i = 0; i < n; ++i)
        f.add(("o" + std::to_string(i)).c_str(), 1.0f, static_cast<float>(n - i)); // farthest first
    f.render(true);
    const auto d = f.draws();
    ASSERT_EQ(static_cast<int>(d.size()), n);
    EXPECT_GE(f.r.get_table_capacity(), static_cast<uint32_t>(n));
    // Front to back by bucket: the buckets of the drawn objects never go down, and every object is
    // drawn once.
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    long last_bucket = -1;
    for (const std::string& draw : d) {
        // Draw names read "o:o<i>", so skipping three characters leaves the index i.
        const int i = std::stoi(draw.substr(3));
        ASSERT_FALSE(seen[static_cast<std::size_t>(i)]);
        seen[static_cast<std::size_t>(i)] = true;
        const double farthest = n - i;
        // Recomputes the bucket from min 1 and max n. Inside one bucket the objects keep table
        // order, which is farthest first, so the test can only check that buckets never go down.
        const long bucket = std::lrint((farthest - 1.0) * 1023.0 / (n - 1.0));
        EXPECT_GE(bucket, last_bucket);
        last_bucket = bucket;
    }
}
