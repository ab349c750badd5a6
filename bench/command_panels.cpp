// The build menu and the toolbar, one frame each (update and render through the recording renderer)
// with 200 selected units among 1,000 objects, the pointer resting on a build option so that the tooltip
// draws: CPU time per frame, and the heap allocations per frame once the first frames have run (none
// expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/BuildMenu.h"
#include "interface/FadingBox.h"
#include "interface/HudAssets.h"
#include "interface/Selection.h"
#include "interface/Toolbar.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "bench/AllocationCounter.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kSelected = 200;

// The recording renderer without the log lines of the calls a HUD frame makes, so that the count of
// allocations is the panels' own.
class QuietRenderer : public brktest::RecordingRenderer {
public:
    // The three overrides drop the renderer calls a HUD frame makes, so those calls add no log
    // entries and their allocations stay out of the per-frame count.
    void set_background_rect(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(int32_t, int32_t, int32_t, int32_t) override {}
    void clear(const float*, bool, bool, bool) override {}
    // Counts every text drawn since construction, warm-up frames included; texts_per_frame divides
    // by the frame count to match.
    void draw_text_f(texture_font_c*, float, float, const char*, const float*, float, bool) override { ++texts; }
    long texts = 0;
};

// pick() returns whatever the benchmark stored in under_pointer, so the object under the pointer
// is fixed without any input; nullptr means nothing is under it.
class TestMenu : public rts_build_menu_c {
public:
    using rts_build_menu_c::rts_build_menu_c;
    geom_object_c* under_pointer = nullptr;

protected:
    geom_object_c* pick() const override { return under_pointer; }
};

class TestToolbar : public rts_toolbar_c {
public:
    using rts_toolbar_c::rts_toolbar_c;
    geom_object_c* under_pointer = nullptr;

protected:
    geom_object_c* pick() const override { return under_pointer; }
};

// The box object is inserted into the overlay scene before the config is handed to the tooltip, so
// the scene and the tooltip refer to the same object.
rts_tooltip_box_c* make_tooltip(renderer_c* renderer)
{
    rts_tooltip_box_c::config_t t;
    t.font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, renderer);
    t.scene = hud_assets::make_overlay_scene("Tooltip Background", "Tooltip Camera", renderer);
    t.box = new null_object_c("Tooltip Object");
    t.scene->insert_object(t.box);
    t.time = 1.0e9f;
    return new rts_tooltip_box_c(t);
}

void BM_CommandPanelsFrame(benchmark::State& state)
{
    startup::register_all();
    CMemoryFileProvider files;
    files.Add("yards.cls", "OBJECT_CLASS\nAddObject Yard yard.obj\nAddObject Tank tank.obj\n");
    files.Add("yard.obj", "OBJECT\nFactory 1\nNickname Yard\nCost 500\n");
    files.Add("tank.obj", "OBJECT\nMilitary 1\nSellable 1\nRepairable 1\nNickname Tank\nCost 100\n");
    files.Add("ideas.icl", "INVENTION_CLASS\nAddInvention Idea idea.inv\nAddInvention Next idea.inv\n");
    files.Add("idea.inv", "INVENTION\nNickname Idea\nCost 10\n");
    FileShell::SetCurrentDirectory("\\");
    QuietRenderer renderer;
    renderer.set_screen_size(1024, 768);
    rts_layout_c level("Bench", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    auto* environment = new rts_environment_c("Field", &level, &renderer, nullptr, nullptr);
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 5000.0f;
    scene->add_camera(new camera_c("C"));
    environment->set_scene(scene);
    level.add_environment(environment);
    level.activate();
    level.set_active_environment(environment);
    auto* side = new rts_species_c("Own", &level, &renderer, nullptr, nullptr);
    side->execute_command("AddObjectClass Yards yards.cls");
    side->execute_command("AddInventionClass Ideas ideas.icl");
    side->retail_ratio = side->repair_ratio = 0.5f;
    // The fund of a million is far above every cost in the files (500, 100 and 10), so a frame
    // never meets a side that cannot pay.
    side->set_fund(1.0e6);
    level.add_species(side);
    level.set_active_species(side);
    rts_object_c* yard_prototype = side->find_object_class("Yards")->find_object("Yard");
    rts_object_c* tank_prototype = side->find_object_class("Yards")->find_object("Tank");
    // The yard's products are the tank and the yard itself, so the build menu has two build
    // options to list.
    yard_prototype->product_templates() = {tank_prototype, yard_prototype};
    rts_object_c* yard = yard_prototype->clone();
    environment->add_object(yard);
    for (int i = 0; i < 5; ++i)
        yard->build_object(tank_prototype, nullptr, 0, true);
    // With i running from 1 to 999 there are 999 tank clones, which with the yard make kObjects =
    // 1,000 objects; the tanks with i from 1 to 200 are selected, giving kSelected.
    for (int i = 1; i < kObjects; ++i) {
        rts_object_c* o = tank_prototype->clone();
        o->energy = 0.5f;
        environment->add_object(o);
        if (i <= kSelected)
            hud_selection::select(o);
    }

    // The grid gets nine slot objects shown in three lines, and the tab scene gets three tab
    // objects.
    rts_build_menu_c::config_t m;
    m.grid = hud_assets::make_overlay_scene("Build Menu", "Grid Camera", &renderer);
    for (int i = 0; i < 9; ++i)
        m.grid->insert_object(new null_object_c("Slot"));
    m.tabs = hud_assets::make_overlay_scene("Build Menu Selector", "Tab Camera", &renderer);
    for (int i = 0; i < 3; ++i)
        m.tabs->insert_object(new null_object_c("Tab"));
    m.width = m.line_height = 1.0f;
    m.lines = 3;
    m.empty = new null_object_c("Empty");
    m.time = new null_object_c("Time");
    m.stack = new null_object_c("Stack");
    m.tooltip = make_tooltip(&renderer);
    m.research_text = "Research";
    TestMenu menu("Build", &level, environment, std::move(m));

    rts_toolbar_c::config_t t;
    t.scene = hud_assets::make_overlay_scene("Build Menu", "Camera", &renderer);
    for (int i = 0; i < rts_toolbar_c::BUTTON_COUNT; ++i)
        t.scene->insert_object(new null_object_c("Button"));
    t.width = t.height = 1.0f;
    t.tooltip = make_tooltip(&renderer);
    for (std::string& text : t.tooltips)
        text = "Button";
    TestToolbar toolbar("Toolbar", &level, environment, std::move(t));
    // With the pointer resting on the sell button, the toolbar's tooltip draws every frame as
    // well.
    toolbar.under_pointer = toolbar.get_button(rts_toolbar_c::BUTTON_SELL);

    float now = 1.0f;
    // Clearing the log at the start of each frame stops the recording renderer's log from growing
    // across frames. Both panels update and render at a fixed 0.02 step, and the clock advances
    // after them.
    auto frame = [&] {
        renderer.log.clear();
        menu.update(now, 0.02f);
        menu.render(now, 0.02f, 0.0f);
        toolbar.update(now, 0.02f);
        toolbar.render(now, 0.02f, 0.0f);
        now += 0.02f;
    };
    // items().front() is read only after one frame has updated the menu; front() on an empty item
    // list would be undefined.
    frame();
    menu.under_pointer = menu.items().front()->icon;
    for (int i = 0; i < 10; ++i)
        frame(); // the pools and the log grow to their size
    // Only allocations made after the eleven warm-up frames are counted, and they are divided by
    // the number of timed frames.
    const long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    // renderer.texts also holds the eleven untimed frames, so the divisor is frames + 11; for
    // example, 100 timed frames drawing 4 texts each give 444 / 111 = 4.
    state.counters["texts_per_frame"] = static_cast<double>(renderer.texts) / static_cast<double>(frames + 11);
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
    // Each object is removed from the environment head by head and then released, until get_head
    // returns null.
    while (rts_object_c* o = environment->get_head()) {
        environment->remove_object(o);
        o->release();
    }
}
BENCHMARK(BM_CommandPanelsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
