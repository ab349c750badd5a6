// The build menu shows how many jobs are queued: the stack picture of the game's archive draws something
// different at every count from 0 (nothing) to 9 and one picture for every longer queue; and the game
// program, clicked once and three times on the tutorial's first ship, draws the two counts differently
// where the icon's badge stands (the pictures are kept in build/screenshots/build_menu/).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Scene.h"
#include "interface/HudAssets.h"
#include "tests/app/TutorialLesson.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kCountArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// The objects a frame draws of the stack picture held at `count`.
std::string DrawnAt(brktest::RecordingRenderer& renderer, scene_c& scene, geom_object_c& stack, float count)
{
    stack.start_time = count;
    stack.end_time = count;
    renderer.log.clear();
    scene.render(0.0f);
    std::string drawn;
    for (const std::string& line : renderer.log.lines("render_objects"))
        drawn += line.substr(0, line.find(']') + 1);
    return drawn;
}

TEST(QueueCount, TheStackPictureDrawsEveryCountDifferentlyAndALongQueueAsItsLastFrame)
{
    startup::register_all();
    CArchivePair archives(kCountArchive.c_str(), nullptr);
    brktest::RecordingRenderer renderer;
    renderer.set_screen_size(640, 480);
    std::unique_ptr<scene_c> scene(hud_assets::make_overlay_scene("Build Menu", "Camera", &renderer));
    // The file the environments' build menus name.
    geom_object_c* stack = hud_assets::load_model(scene.get(), "Stack", "interface\\icon_stack.lws");
    ASSERT_NE(stack, nullptr);
    std::vector<std::string> frames;
    for (int n = 0; n <= 10; ++n)
        frames.push_back(DrawnAt(renderer, *scene, *stack, static_cast<float>(n)));
    EXPECT_TRUE(frames[0].empty() || frames[0] == "render_objects([]") << "nothing queued, yet drawn: " << frames[0];
    EXPECT_EQ(std::set<std::string>(frames.begin(), frames.end()).size(), frames.size()) << "two counts drawn alike";
    for (float longer : {11.0f, 12.0f, 40.0f, 250.0f})
        EXPECT_EQ(DrawnAt(renderer, *scene, *stack, longer), frames[10]) << longer;
}

// The tutorial's build menu opens on the headquarters' tab; its first slot holds the S5.
TEST(QueueCount, OneClickAndThreeClicksOnAShipShowTheirCounts)
{
    const tutorial_lesson::Spot slot = tutorial_lesson::HudSpot("build_grid.scene", "Slot0");
    const std::string folder = brktest::MakeTempDir("queue-count");
    const std::string kept = std::string(BRK_BINARY_DIR) + "/screenshots/build_menu";
    std::filesystem::create_directories(kept);
    constexpr int kWidth = 640, kHeight = 480;
    brktest::Picture pictures[2];
    const int clicks[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        tutorial_lesson::Recording r;
        r.Screen(1.0, slot.u, slot.v);
        for (int k = 0; k < clicks[i]; ++k)
            r.Click(1.0 + 0.75 * k);
        // The pointer away from the menu, so that its tooltip is gone by the picture.
        r.Screen(4.0, 0.5f, 0.6f);
        r.Write(folder + "/clicks.rec");
        const std::string shot = "clicks_" + std::to_string(clicks[i]) + ".png";
        const brktest::GameProgramRun run = brktest::RunGameProgram(
            std::string(BRK_BINARY_DIR) + "/brandelkorum",
            "--headless --level vav_00 --size 640x480 --dt 0.05 --ticks 100 --replay clicks.rec --screenshot " + shot,
            "queue-count", folder);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(brktest::LoadPng(folder + "/" + shot, pictures[i])) << shot;
        ASSERT_EQ(pictures[i].width, kWidth);
        ASSERT_EQ(pictures[i].height, kHeight);
        std::filesystem::copy_file(folder + "/" + shot, kept + "/" + shot,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The badge: the upper right quarter of the first slot's icon (half a unit square at Slot0).
    const int x0 = static_cast<int>((slot.u + 0.0f / 8.0f) * kWidth),
              x1 = static_cast<int>((slot.u + 0.25f / 8.0f) * kWidth);
    const int y0 = static_cast<int>((slot.v - 0.25f / 6.0f) * kHeight), y1 = static_cast<int>(slot.v * kHeight);
    int differing = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t* a = pictures[0].At(x, y);
            const std::uint8_t* b = pictures[1].At(x, y);
            differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60;
        }
    EXPECT_GE(differing, 10) << "one and three queued look alike in the badge";
}

} // namespace
