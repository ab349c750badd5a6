// One HUD frame: every element of the radar, read-outs, overlays, presentation windows, prompts, quick
// save and message displays updated and rendered once, with a fifth of N objects selected (HudFrame/N),
// into the recording renderer with its logging switched off for the calls a HUD frame makes (so that the
// allocations counted are the HUD's own). Reports CPU time per frame, the radar's share of it and heap
// allocations per frame once the pools have grown (none expected). HudRadar/N: the radar's update and
// render alone, over the same world.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "app/HotkeyTable.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/Messages.h"
#include "interface/ObjectTooltip.h"
#include "interface/Overlays.h"
#include "interface/Presentation.h"
#include "interface/Prompt.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "interface/SaveGameSystem.h"
#include "interface/Selection.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"
#include "bench/AllocationCounter.h"

namespace {

// The recording renderer without its log for what a HUD frame draws.
class quiet_renderer_c : public brktest::RecordingRenderer {
public:
    // Each override is empty, so these calls add nothing to the renderer's log. The log is cleared
    // after warm-up, and label turns the first call left in it after the timed frames into an
    // error, so any logged call a HUD frame makes that is not overridden here shows up by name.
    void set_viewport(int32_t, int32_t, int32_t, int32_t) override {}
    void set_background_rect(int32_t, int32_t, int32_t, int32_t) override {}
    void clear(const float*, bool, bool, bool) override {}
    void render_objects(geom_object_c**, int32_t, light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*,
                        map_c*, float, bool, bool) override
    {}
    void begin_scene(light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*, map_c*, float, bool) override {}
    void end_scene() override {}
    void draw_text(texture_font_c*, float, float, const char*, const float*, const float*, bool) override {}
    void draw_text_mb(texture_font_c*, float, float, const char*, const float*, const float*, bool) override {}
    void draw_text_f(texture_font_c*, float, float, const char*, const float*, float, bool) override {}
    void draw_text_mb_f(texture_font_c*, float, float, const char*, const float*, float, bool) override {}
};

// Members are built in declaration order, so renderer and setup exist before level's initializer
// takes their addresses; moving level above them would hand it pointers to unbuilt objects.
struct hud_world_t {
    quiet_renderer_c renderer;
    CSavegameCatalogue setup;
    rts_layout_c level{"Bench", &renderer, nullptr, nullptr, &setup, DefaultHotkeys().data(), ""};
    // The species and the environment are created with new and handed to the level, and this
    // struct never deletes them.
    rts_environment_c* environment = nullptr;
    rts_species_c* own = nullptr;
    rts_species_c* foe = nullptr;
    // The objects are owned here but also added to the environment, which is why the destructor
    // removes them from it before this vector frees them.
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::vector<std::unique_ptr<rts_window_c>> windows;
    std::unique_ptr<rts_speech_c> speech;

    // The steps run in order: screen size, the two species, the environment with its scene and
    // camera, the objectives, count objects, three speech plays, then the windows, which are
    // activated only once the world they read is complete.
    explicit hud_world_t(int count)
    {
        renderer.set_screen_size(1024, 768);
        own = new rts_species_c("Own", &level);
        foe = new rts_species_c("Foe", &level);
        level.add_species(own);
        level.add_species(foe);
        own->active = true;
        own->sensor_range = 4.0f;
        environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 400.0f;
        auto* camera = new camera_c("C");
        scene->add_camera(camera);
        environment->set_scene(scene);
        level.add_environment(environment);
        level.set_active_environment(environment);
        level.set_active_species(own);
        level.set_objectives({CCountedString("Hold the ridge until the convoy has passed the ford")});
        // The objects lie on a spiral: the angle grows by 0.01 and the radius by 0.14 per object,
        // so object 100 has a = 1 and r = 24, and stands at about (20.2, 0, 33.0).
        for (int i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<rts_object_c>("o"));
            rts_object_c* o = objects.back().get();
            const float a = 0.01f * static_cast<float>(i), r = 10.0f + 0.14f * static_cast<float>(i);
            o->position = CVector3(r * std::sin(a), 0.0f, 20.0f + r * std::cos(a));
            o->radius = 2.0f;
            o->nickname = "Skimmer";
            // Three fifths own, three tenths foe, a tenth resources; the objects spiral outwards.
            const int tenth = i % 10;
            // i % 10 decides the side: remainders 0 to 5 are own, 6 to 8 foe, and 9 a resource,
            // whose kind alternates by tens, so object 9 is uranium and object 19 ferrum.
            if (tenth < 6) {
                o->side = own;
                o->class_flags = OBJECT_MILITARY;
                o->charge_efficiency = 0.5f;
            } else if (tenth < 9) {
                o->side = foe;
                o->class_flags = OBJECT_MILITARY;
            } else {
                o->resource_kind = i / 10 % 2 == 0 ? RESOURCE_URANIUM : RESOURCE_FERRUM;
                o->capacity = 30.0f;
                o->fill_fraction = 1.0f;
            }
            environment->add_object(o);
            // Every fifth object is selected, count / 5 in all, which is the figure label prints;
            // i % 5 == 0 makes i % 10 either 0 or 5, so every selected object is on the own side.
            if (i % 5 == 0)
                hud_selection::select(o);
        }
        // The same cue is played three times, since speech_cue makes one speech and answers it on
        // every later call.
        for (int i = 0; i < 3; ++i)
            environment->play_speech(speech_cue());
        make_windows();
        for (auto& w : windows)
            w->activate();
    }
    // The windows go first, while the objects are still in the environment; then every object is
    // unlinked from it, so that when the members are destroyed after this body the environment
    // holds none of the objects the vector frees.
    ~hud_world_t()
    {
        windows.clear();
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
    }
    rts_speech_c* speech_cue()
    {
        if (!speech)
            speech =
                std::make_unique<rts_speech_c>("Note", &level, nullptr, "The convoy is on its way.", "", 4.0f, false);
        return speech.get();
    }
    // Each call creates a new font, so each window that takes one gets its own.
    texture_font_c* font() { return texture_font_c::create("Sans", 0.025f, 0, 32, 126, true, &renderer); }
    // Builds a scene with one camera, placed at z = -3 with zoom 1 and selected, holding
    // `children` empty null objects.
    scene_c* overlay(const char* name, int children)
    {
        auto* s = new scene_c(name, &renderer);
        auto* c = new camera_c("Overlay");
        c->position = CVector3(0.0f, 0.0f, -3.0f);
        c->zoom = 1.0f;
        s->add_camera(c);
        s->select_camera(c);
        for (int i = 0; i < children; ++i)
            s->insert_object(new null_object_c("Child"));
        return s;
    }
    // The null object goes into the environment's scene, so the display that takes it draws in the
    // world rather than in an overlay.
    geom_object_c* world_model(const char* name)
    {
        auto* o = new null_object_c(name);
        environment->add_scene_object(o);
        return o;
    }
    // The radar must be emplaced first, since radar() answers windows.front(); the remaining
    // windows run in the order they are emplaced here.
    void make_windows()
    {
        rts_radar_c::config_t r;
        r.background = overlay("Radar Background", 2);
        r.map = overlay("Map", 0);
        // The map spans 0.78 to 0.98 in x and 0.02 to 0.22 in y; the radar below spans 0.24 to
        // 0.44 in y, so the two boxes do not overlap.
        r.map_x = 0.78f, r.map_y = 0.02f, r.map_width = 0.2f, r.map_height = 0.2f;
        // Each config field named in the list gets a new null object, which is also inserted into
        // the map scene: four indicators on the map, three on the radar below.
        for (geom_object_c** m :
             {&r.camera_indicator, &r.region_indicator, &r.map_distance_indicator, &r.event_indicator}) {
            *m = new null_object_c("Indicator");
            r.map->insert_object(*m);
        }
        r.radar = overlay("Radar", 0);
        for (geom_object_c** m : {&r.horizon_indicator, &r.radar_distance_indicator, &r.target_indicator}) {
            *m = new null_object_c("Indicator");
            r.radar->insert_object(*m);
        }
        r.radar_x = 0.78f, r.radar_y = 0.24f, r.radar_width = 0.2f, r.radar_height = 0.2f;
        r.radar_scale = 2.5f, r.radius_min = 40.0f, r.zooming_speed = 50.0f;
        r.point_size = 0.008f, r.line_thickness = 0.003f, r.triangle_scale = 0.05f, r.flash_frequency = 2.0f;
        r.event_period = 20.0f;
        r.font = font();
        r.distance_step = 5;
        r.buttons = overlay("Buttons", 2);
        windows.emplace_back(new rts_radar_c("Radar", &level, environment, &renderer, r));
        windows.emplace_back(new rts_timer_c("Clock", &level, font(), 0.7f, 0.02f, CVector3(1, 1, 1), 0.1f));
        windows.emplace_back(new rts_fund_c("Funds", &level, font(), 0.7f, 0.06f, CVector3(1, 1, 1), 0.1f));
        windows.emplace_back(
            new rts_meter_c("Meters", &level, environment, overlay("Power", 1), overlay("Charge", 1), 0.5f));
        windows.emplace_back(new rts_noise_c("Noise", environment, overlay("Noise", 1), nullptr, nullptr));
        rts_tooltip_box_c::config_t t;
        t.font = font();
        t.scene = overlay("Tooltip", 0);
        t.box = new null_object_c("Box");
        t.scene->insert_object(t.box);
        t.delay = 0.0f, t.time = 1.0e9f, t.fade = 0.5f;
        windows.emplace_back(new rts_tooltip_c("Tooltip", environment, std::make_unique<rts_tooltip_box_c>(t)));
        windows.emplace_back(new rts_route_tracer_c("Routes", environment, world_model("Line"), true));
        // The array holds POOLS entries; the six world models given here fill it when POOLS is
        // six, leave the rest null if it is larger, and fail to compile if it is smaller.
        geom_object_c* const ranges[rts_range_display_c::POOLS] = {world_model("Sphere"),     world_model("Sensor"),
                                                                   world_model("Radio"),      world_model("Shock"),
                                                                   world_model("Gun Sphere"), world_model("Cone")};
        windows.emplace_back(new rts_range_display_c("Ranges", environment, ranges, true));
        windows.emplace_back(
            new rts_volume_display_c("Volumes", environment, world_model("Box"), world_model("Clash"), true));
        // The markers' sizes and flash as the worlds give them.
        windows.emplace_back(new rts_highlight_c("Highlight", &level, environment, 0.006f, 0.01f, 0.6f));
        windows.emplace_back(new rts_curtain_c("Curtain", &level, overlay("Curtain", 2), 1.0f));
        windows.emplace_back(
            new rts_environment_selector_c("Selector", &level, overlay("Marks", 3), overlay("Plates", 3), 3, false));
        windows.emplace_back(new rts_jukebox_c("Jukebox", &level, 150.0f, 20.0f, 3.0f));
        // Every one of the CUES slots gets its own new speech before the prompt display takes the
        // array.
        rts_speech_c* cues[rts_prompt_c::CUES];
        for (auto& c : cues)
            c = new rts_speech_c("Prompt", &level, nullptr, "Prompt", "", 1.0f, false);
        windows.emplace_back(new rts_prompt_c("Prompts", &level, environment, cues));
        rts_save_game_system_c::config_t s;
        s.font = font();
        s.background = overlay("Save", 1);
        s.fade_time = 0.4f;
        s.quick_save_text = "Saving";
        windows.emplace_back(new rts_save_game_system_c("Save", &level, nullptr, &setup, s));
        rts_announcement_system_c::config_t a;
        a.scene = overlay("Announcement", 1);
        a.font = font();
        a.personal.width = a.impersonal.width = 0.7f;
        a.personal.lines = a.impersonal.lines = 3;
        a.tail = 6, a.speed = 30.0f, a.fade_time = 0.5f;
        windows.emplace_back(new rts_announcement_system_c("Announcements", &level, a));
        rts_objective_display_c::config_t o;
        o.font = font();
        o.background = overlay("Objective", 1);
        o.width = 0.5f, o.delay = 0.0f, o.time = 1.0e9f, o.remain_time = 1.0f, o.fade_time = 0.5f;
        windows.emplace_back(new rts_objective_display_c("Objective", &level, o));
        rts_short_message_system_c::config_t m;
        m.font = font();
        m.lines = 4, m.line_space = 0.03f, m.flash_frequency = 2.0f, m.flash_time = 2.0f;
        windows.emplace_back(new rts_short_message_system_c("Messages", &level, m));
    }
    // Valid only because make_windows emplaces the radar first and windows is not empty after
    // construction.
    rts_window_c* radar() const { return windows.front().get(); }
    // All windows are updated before any is rendered, so every render sees the state of the same
    // tick.
    void frame(float time, float dt)
    {
        for (auto& w : windows)
            w->update(time, dt);
        for (auto& w : windows)
            w->render(time, dt, 0.0f);
    }
    // One frame as above; answers the thread's CPU seconds the radar took in it.
    double frame_timing_radar(float time, float dt)
    {
        // Reads the clock around each window, not only the radar, so both parts of the frame are
        // timed alike; the radar's update and render times are summed into one figure.
        double radar_seconds = 0.0;
        for (auto& w : windows) {
            const double start = thread_seconds();
            w->update(time, dt);
            if (w.get() == radar())
                radar_seconds += thread_seconds() - start;
        }
        for (auto& w : windows) {
            const double start = thread_seconds();
            w->render(time, dt, 0.0f);
            if (w.get() == radar())
                radar_seconds += thread_seconds() - start;
        }
        return radar_seconds;
    }
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, so time spent descheduled by a
    // loaded machine is left out.
    static double thread_seconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // Seconds plus nanoseconds as one double: 2 s and 500,000,000 ns give 2.5.
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
};

// One frame at 60 frames a second, about 16.7 ms.
constexpr float kFrameStep = 1.0f / 60.0f;

// Every pool and table grows to what the frames need (a second of frames covers the blinking of the
// selected contacts); answers the time after it.
float warm_up(hud_world_t& world)
{
    // 120 frames at kFrameStep are two seconds of game time, so the answer is about 2.0 and the
    // timed frames carry on from there.
    float time = 0.0f;
    for (int i = 0; i < 120; ++i, time += kFrameStep)
        world.frame(time, kFrameStep);
    // Calls made while the pools grow are dropped, so only calls from the timed frames can make
    // label report an error.
    world.renderer.log.clear();
    return time;
}

// Skips the run with an error if the renderer logged anything, then sets allocations per frame and
// a label; at range 1000 it reads "200 selected among 1000 objects, 18 elements".
void label(benchmark::State& state, hud_world_t& world, long allocations, long frames, const char* what)
{
    if (!world.renderer.log.calls().empty())
        state.SkipWithError(("unquiet renderer call: " + world.renderer.log.calls().front().name).c_str());
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    char text[96];
    std::snprintf(text, sizeof text, "%lld selected among %lld objects, %s", static_cast<long long>(state.range(0) / 5),
                  static_cast<long long>(state.range(0)), what);
    state.SetLabel(text);
}

void BM_HudFrame(benchmark::State& state)
{
    hud_world_t world(static_cast<int>(state.range(0)));
    float time = warm_up(world);
    long allocations = 0;
    long frames = 0;
    double radar_seconds = 0.0, frame_seconds = 0.0;
    for (auto _ : state) {
        // g_allocations is a global count of allocations; the difference around each frame is that
        // frame's share, read on this one thread.
        const long before = g_allocations.load(std::memory_order_relaxed);
        const double start = hud_world_t::thread_seconds();
        radar_seconds += world.frame_timing_radar(time, kFrameStep);
        frame_seconds += hud_world_t::thread_seconds() - start;
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        time += kFrameStep;
        ++frames;
    }
    // A share of 0.0 stands in when no CPU time was measured, which keeps the division from
    // running on zero.
    state.counters["radar_share"] = frame_seconds > 0.0 ? radar_seconds / frame_seconds : 0.0;
    // The 18 matches the windows make_windows emplaces.
    label(state, world, allocations, frames, "18 elements");
}
// Each benchmark runs at 1,000 and at 2,000 objects.
BENCHMARK(BM_HudFrame)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_HudRadar(benchmark::State& state)
{
    // The whole HUD is built and warmed up, but only the radar is updated and rendered in the
    // loop, so it sees the same selections and world as in BM_HudFrame.
    hud_world_t world(static_cast<int>(state.range(0)));
    float time = warm_up(world);
    rts_window_c* radar = world.radar();
    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        const long before = g_allocations.load(std::memory_order_relaxed);
        radar->update(time, kFrameStep);
        radar->render(time, kFrameStep, 0.0f);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        time += kFrameStep;
        ++frames;
    }
    label(state, world, allocations, frames, "the radar alone");
}
BENCHMARK(BM_HudRadar)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
