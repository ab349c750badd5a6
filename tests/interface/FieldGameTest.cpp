// End to end through the shell, in process: the main window procedure starts a level of the tests' own
// (two small armies on a field, placed by its mission script), and synthetic window messages drive the
// interface: a lasso drag selects the player's units, a click on the ground orders a move, a click on an
// enemy orders the attack, and the world's ticks run: the group moves toward the destination, and the
// attackers fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/HotkeyTable.h"
#include "app/LevelSession.h"
#include "app/MainWindow.h"
#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "interface/Selection.h"
#include "simulation/Group.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "platform/settings/SettingsStore.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;

renderer_c* MakeRenderer(WindowHandle) { return new brktest::RecordingRenderer; }
CAudioDevice* MakeAudio(WindowHandle) { return new brktest::RecordingAudioDevice; }

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class FieldGameTest : public testing::Test {
protected:
    FieldGameTest()
    {
        startup::register_all();
        for (const char* name :
             {"field.env", "field.scene", "red.spc", "blue.spc", "ships.cls", "gunship.obj", "bolt.obj", "field.sss"})
            files.Add(
                name,
                brktest::ReadWholeFile(brktest::FixturePath(std::string("interface/field/") + name)).value_or(""));
        files.Add("vav_01.layout",
                  brktest::ReadWholeFile(brktest::FixturePath("interface/field/field.layout")).value_or(""));
        MainWindowDevices devices;
        devices.makeRenderer = MakeRenderer;
        devices.makeAudio = MakeAudio;
        SetMainWindowDevices(devices);
        GameCommandLine options;
        options.dt = 0.05;
        ProgramRun().Configure(options);
        SetLevelEndsRun(false);
    }
    ~FieldGameTest() override
    {
        if (window != nullptr && IsMessageWindow(window))
            DestroyMessageWindow(window);
        WindowMessage message;
        while (PeekMessage(message))
            if (message.message == WM_QUIT)
                break;
        SetMainWindowDevices(MainWindowDevices());
        ProgramRun().Configure(GameCommandLine());
        ProgramHotkeys() = DefaultHotkeys();
    }
    LRESULT Frame() { return SendMessage(window, WM_FRAME, 0, 0); }
    // Pixel of a screen fraction.
    static LPARAM At(float x, float y)
    {
        return MakeLParam(static_cast<int>(x * kWidth), static_cast<int>(y * kHeight));
    }

    CMemoryFileProvider files;
    brktest::ErrorCapture warnings;
    WindowHandle window = nullptr;
};

} // namespace

TEST_F(FieldGameTest, TheLassoSelectsAndClicksOrderAMoveAndAnAttack)
{
    window = CreateMessageWindow("main", kWidth, kHeight, false, MainWindowProc);
    ASSERT_NE(window, nullptr);
    ShowMessageWindow(window);
    SetStartLevel(LevelSession{0, 0, 0});
    auto fatal = brktest::CatchFatal([&] { SendMessage(window, WM_START_LEVEL, 0, 0); });
    ASSERT_FALSE(fatal) << fatal->message() << " " << fatal->location() << " " << fatal->module() << "\n"
                        << warnings.Text();
    rts_layout_c* level = MainWindowLevel();
    ASSERT_NE(level, nullptr);
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(kWidth, kHeight));
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_FALSE(level->environments().empty());
    rts_environment_c* field = level->environments().front().get();
    ASSERT_EQ(field->units().size(), 6u) << warnings.Text();

    // A lasso over the lower part of the screen, in absolute mode (Control held): the three red gunships
    // stand below the camera's axis, the blue ones on it farther away.
    SendMessage(window, WM_MOUSEMOVE, MK_CONTROL, At(0.02f, 0.6f));
    Frame();
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(0.02f, 0.6f));
    Frame();
    SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(0.98f, 0.95f));
    Frame();
    Frame();
    SendMessage(window, WM_LBUTTONUP, MK_CONTROL, At(0.98f, 0.95f));
    Frame();
    auto selected = [&] {
        std::string names;
        for (rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
            if (hud_selection::is_selected(o))
                names += std::string(names.empty() ? "" : ", ") + o->name.c_str();
        return names;
    };
    EXPECT_EQ(selected(), "Red 3, Red 2, Red 1");
    field->orders().clear();

    // A click on empty ground above the armies: the selection moves to the focus point.
    auto click = [&](float x, float y) {
        SendMessage(window, WM_MOUSEMOVE, MK_CONTROL, At(x, y));
        Frame();
        SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(x, y));
        SendMessage(window, WM_LBUTTONUP, MK_CONTROL, At(x, y));
        Frame();
    };
    auto order_lines = [&] {
        std::string text;
        static const char* const kTypes[] = {"none", "move", "dock", "attack", "harvest", "teleport", "stop"};
        for (uint32_t i = 0; i < field->orders().get_count(); ++i) {
            const rts_order_c& o = field->orders().get(i);
            text += std::string(text.empty() ? "" : "; ") + kTypes[o.type];
            for (rts_object_c* x : o.sources)
                text += std::string(" ") + x->name.c_str();
            if (!o.targets.empty())
                text += " >";
            for (rts_object_c* x : o.targets)
                text += std::string(" ") + x->name.c_str();
        }
        return text;
    };
    click(0.5f, 0.2f);
    EXPECT_EQ(order_lines(), "move Red 3 Red 2 Red 1");
    EXPECT_EQ(selected(), "Red 3, Red 2, Red 1");
    // The armed gunships fly in a delta: the world simulation formed one group of the three and took none
    // as an individual mover.
    auto* world = dynamic_cast<rts_simulation_world_c*>(field->get_world());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->objects().GetCount(), 0);
    ASSERT_EQ(world->groups().GetCount(), 1);
    const rts_group_c& group = *world->groups().GetHeadNode()->element.Get();
    EXPECT_TRUE(group.is_formation("Delta"));
    EXPECT_EQ(group.members.GetCount(), 3);
    ASSERT_EQ(field->orders().get_count(), 1u);
    const CVector3 destination = field->orders().get(0).destination;
    for (rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
        EXPECT_EQ(o->get_behaviour()->get_mode(), hud_selection::is_selected(o) ? rts_behaviour_c::kMoving : 0)
            << o->name.c_str();
    auto reds = [&] {
        std::vector<rts_object_c*> out;
        for (rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
            if (hud_selection::is_selected(o))
                out.push_back(o);
        return out;
    };
    auto distances = [&] {
        std::vector<float> out;
        for (rts_object_c* o : reds())
            out.push_back((o->position - destination).Length());
        return out;
    };
    const std::vector<float> before = distances();
    // A second and a half of ticks: every red gunship comes closer to the destination, by a good part of
    // what its speed allows.
    for (int i = 0; i < 30; ++i)
        Frame();
    const std::vector<float> after = distances();
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_LT(after[i], before[i] - 3.0f) << reds()[i]->name.c_str();

    // A click on the blue gunship at the screen's centre: the attack.
    field->orders().clear();
    click(0.5f, 0.5f);
    EXPECT_EQ(field->get_hovered_object() != nullptr ? field->get_hovered_object()->name.c_str() : "",
              std::string("Blue 2"));
    EXPECT_EQ(order_lines(), "attack Red 3 Red 2 Red 1 > Blue 2");

    // Three seconds of frames: the attackers close in and open fire; their missiles appear in the
    // environment. (Shots do no damage yet, so no energy is asserted.)
    const rts_species_c* red = reds().front()->side;
    const float start = world->get_time();
    bool fired = false;
    int shots = 0;
    for (int i = 0; i < 60; ++i) {
        Frame();
        for (rts_object_c* o : reds())
            fired = fired || o->get_behaviour()->has_fired();
        int now = 0;
        for (rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
            if (o->is_projectile() && o->side == red)
                ++now;
        shots = std::max(shots, now);
    }
    EXPECT_TRUE(fired);
    for (rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
        if (!o->is_projectile()) {
            EXPECT_EQ(o->get_behaviour()->get_mode(), hud_selection::is_selected(o) ? rts_behaviour_c::kAttacking : 0)
                << o->name.c_str();
        }
    EXPECT_GT(shots, 0);
    EXPECT_GT(world->get_time(), start + 2.5f);
}
