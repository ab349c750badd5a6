// The scene's frame and the z-buffer renderer's depth sort.
//   BM_SceneRender: scene_c::render of 500 boxed objects and 8 lights (of 12) through a renderer that
//     sorts and draws nothing else; _Recording does the same through the recording fake renderer.
//   BM_DepthSort: the counting sort of N objects by their farthest depth.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Box.h"
#include "engine/scene/Scene.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "fuzz/EngineFuzzSupport.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace {

// A drawable with a unit box: the view-volume test, depth range and draw calls a mesh would make.
class box_object_c : public geom_object_c {
public:
    // Marks the object shown and seen by rays, and gives it a cube of side 1 centred on its own
    // origin as the box it tests against the view.
    explicit box_object_c(const char* name) : geom_object_c(name)
    {
        flags = OBJECT_SHOWN | OBJECT_SEEN_BY_RAYS;
        box_.set(CVector3(-0.5f, -0.5f, -0.5f), CVector3(0.5f, 0.5f, 0.5f));
    }
    bool is_opaque() const override { return true; }
    // Bit 0 of user_word marks the box transparent; make_scene sets it on every fifth object, so
    // 100 of the 500 take the transparent draw.
    bool is_transparent() const override { return (user_word & 1) != 0; }
    bool add_world_bounds(bounds_c*, const CMatrix34&, bool) override { return true; }
    bool add_bounds(bounds_c*, bool) override { return true; }
    // Hidden or fully dissolved objects are refused before any box work. Otherwise the box goes
    // through world times clip space, and only a nonzero classify result against the scene's clip
    // planes puts the object in the table.
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float dissolve, uint32_t code) override
    {
        update_dissolve(dissolve);
        if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f)
            return false;
        box_.transform(world_matrix * camera->clip_matrix);
        if (box_.classify(code, scene->near_clip_plane, scene->far_clip_plane) == 0)
            return false;
        table.add(this);
        return true;
    }
    float intersect_ray(const float*, bool) override { return 3.4e38f; }
    void get_depth_range(float& n, float& f) override { box_.get_depth_range(n, f); }
    bool needs_clipping() override { return box_.needs_clipping(); }
    // One counter serves both draw calls, so it sums opaque and transparent draws.
    void draw_opaque() override { ++draws; }
    void draw_transparent() override { ++draws; }
    void draw_bounds(const float*) override {}

    uint64_t draws = 0;

private:
    box_c box_;
};

// 500 objects on a grid in front of the camera (some outside the view), 12 point lights.
std::unique_ptr<scene_c> make_scene(renderer_c* renderer)
{
    renderer->set_screen_size(1024, 768);
    auto scene = std::make_unique<scene_c>("bench", renderer);
    auto* camera = new camera_c("cam");
    camera->position = CVector3(0, 10, -60);
    camera->rotation = CVector3(0, 0.2f, 0);
    scene->add_camera(camera);
    for (int i = 0; i < 12; ++i) {
        auto* l = new light_c(("light" + std::to_string(i)).c_str());
        l->kind |= light_c::POINT;
        l->color[0] = l->color[1] = l->color[2] = 1.0f;
        // i % 7 + 1 runs from 1 to 7, so intensities cycle from 0.1 to 0.7; light 8 gets 0.2.
        l->intensity = 0.1f * static_cast<float>(i % 7 + 1);
        // The lights sit in a row at height 20, from x = -30 (light 0) to x = 25 (light 11) in
        // steps of 5.
        l->position = CVector3(static_cast<float>(i * 5 - 30), 20, 0);
        scene->add_light(l);
    }
    for (int i = 0; i < 500; ++i) {
        auto* o = new box_object_c(("box" + std::to_string(i)).c_str());
        // 25 columns by 20 rows, 4 units apart: x runs from -48 to 48 and z from 0 to 76. For
        // example, box 26 sits at (-44, 0, 4).
        o->position = CVector3(static_cast<float>(i % 25 - 12) * 4.0f, 0, static_cast<float>(i / 25) * 4.0f);
        o->user_word = static_cast<uint32_t>(i % 5 == 0);
        scene->insert_object(o);
    }
    return scene;
}

void BM_SceneRender(benchmark::State& state)
{
    brkfuzz::null_renderer_c renderer(1024);
    auto scene = make_scene(&renderer);
    float t = 0.0f;
    for (auto _ : state) {
        scene->render(t);
        t += 0.016f;
    }
    // The counters are read after the loop, so they report the tables of the last frame rendered.
    state.counters["objects"] = static_cast<double>(scene->object_table().count());
    state.counters["lights"] = static_cast<double>(scene->light_table().count());
    // 500 items per frame, however many boxes pass the view test.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_SceneRender);

void BM_SceneRender_Recording(benchmark::State& state)
{
    brktest::RecordingRendererT<zbuffer_renderer_c> renderer;
    auto scene = make_scene(&renderer);
    float t = 0.0f;
    for (auto _ : state) {
        // The log is cleared each frame so it never grows across iterations and the calls counter
        // holds one frame's calls.
        renderer.log.clear();
        scene->render(t);
        t += 0.016f;
    }
    state.counters["calls"] = static_cast<double>(renderer.log.calls().size());
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_SceneRender_Recording);

void BM_DepthSort(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    std::vector<std::unique_ptr<box_object_c>> objects;
    std::vector<geom_object_c*> in, out(n);
    std::vector<float> keys(n), scratch(n);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> depth(1.0f, 1000.0f);
    for (uint32_t i = 0; i < n; ++i) {
        // Every object shares the name "o"; the sort only needs them as distinct pointers.
        objects.push_back(std::make_unique<box_object_c>("o"));
        in.push_back(objects.back().get());
        // A fixed seed gives the same keys on every run, drawn within the 1 to 1000 depth range
        // passed to depth_sort.
        keys[i] = depth(random);
    }
    bool back_to_front = false;
    for (auto _ : state) {
        // The keys are copied back each iteration so every sort starts from the same input,
        // whatever depth_sort does with the buffer it is given.
        scratch = keys;
        zbuffer_renderer_c::depth_sort(out.data(), in.data(), scratch.data(), n, 1.0f, 1000.0f, back_to_front);
        // The direction alternates, so half the iterations sort back to front and half front to
        // back.
        back_to_front = !back_to_front;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DepthSort)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
