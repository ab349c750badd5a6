// The screens behind the shell's seams: a level's end through the shell's EndLevel shows the real end
// screen on the record, and the shell's loading window is the loading screen fed by its progress
// callback.

#include "app/LevelSession.h"
#include "frontend/LoadingScreen.h"
#include "app/SavegameCatalogueAccess.h"
#include "app/FrontEndScreens.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;

class ShellScreensTest : public menutest::MenuTest {
public:
    // Registering the front-end screens before each test means EndLevel and CreateLoadingWindow
    // reach the real end screen and loading screen, not empty hooks.
    ShellScreensTest() { RegisterFrontEndScreens(); }
    ~ShellScreensTest() override
    {
        // Each hook is set back to null so nothing a test installed outlives this fixture and its
        // desktop.
        SetMainMenu(nullptr);
        SetEndMissionScreen(nullptr);
        SetLoadingWindowMaker(nullptr);
        SetSavegameNameMeasure(nullptr);
    }
};

TEST_F(ShellScreensTest, TheEndOfALevelShowsTheEndScreenOnTheRecord)
{
    CSavegameCatalogueAccess access(setup);
    // The kind starts at 1, which no case expects. Each case's 2 or 8 therefore has to be written
    // by the end screen, and consecutive cases always expect different values.
    setup.kind = 1;
    struct Case {
        const char* name;
        int outcome;
        const char* press;
        int follows;        // what EndLevel answers: 0 the menu, 1 the next level
        std::uint32_t kind; // what the screen wrote
        int level;
    };
    // A win moves the session one level on, so its start is one below the expected level. "won,
    // continue" starts at 3 - 1 = 2 and must end at 3. A loss starts and ends at 4.
    const Case cases[] = {
        {"won, continue", 1, "BUTTON_START", 1, 2, 3},
        {"won, to the menu", 1, "BUTTON_CANCEL", 0, 8, 4},
        {"lost, continue", -1, "BUTTON_START", 1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSession session;
        session.level = c.level - (c.outcome > 0 ? 1 : 0);
        setup.level = static_cast<std::uint32_t>(session.level);
        Rebase();
        // The lambda checks the modal window on top: its pixel just inside the origin must be the
        // frame's colour 0 for a win and colour 1 for a loss.
        At(50, [this, c] {
            auto* top = desktop.ModalStack().empty() ? nullptr : desktop.ModalStack().back();
            ASSERT_NE(top, nullptr) << "the end screen is in front";
            EXPECT_EQ(Pixel({Origin().x + 1, Origin().y + 1}),
                      menutest::FrameColour("ENDMISSIONHUMAN_FRAME", c.outcome > 0 ? 0 : 1));
        });
        // The button pressed decides what EndLevel answers: BUTTON_START gives 1 and kind 2, and
        // BUTTON_CANCEL gives 0 and kind 8.
        Click(100, "ENDMISSIONHUMAN_FRAME", c.press);
        LevelResult result;
        result.outcome = c.outcome;
        result.clock = 3725.5f;
        // EndLevel runs the end screen with the result and returns once the queued click closes
        // it. No savegame name measure is passed.
        EXPECT_EQ(EndLevel(session, result, &access, nullptr), c.follows);
        EXPECT_EQ(setup.kind, c.kind);
        EXPECT_EQ(session.level, c.level);
    }
}

TEST_F(ShellScreensTest, TheLoadingWindowIsTheLoadingScreenFedByTheProgressCallback)
{
    world.AddLoader("loading_2.sss",
                    "long getGfxInfo(long i, string& file, float& x, float& y){ if(i < 3){ file = \"pic\" + "
                    "\"0.png\"; x = i * 100; y = 0; return 1; } return 0; }\n",
                    1);
    LoadingWindow* window = nullptr;
    // The loader script has three pictures, because getGfxInfo answers 1 for i = 0, 1 and 2 and
    // answers 0 from 3 on.
    CreateLoadingWindow(window, "loader\\loading_2.sss");
    ASSERT_NE(window, nullptr);
    CLoadingScreen& screen = static_cast<CLoadingWindow*>(window)->Screen();
    EXPECT_EQ(screen.PictureCount(), 3);
    EXPECT_TRUE(screen.IsWindowVisible());
    LoadingProgressCallback(window, 0.1f);
    // A callback of 0.1 is not stored as given: the screen reports 0.11.
    EXPECT_FLOAT_EQ(screen.GetProgress(), 0.11f);
    LoadingProgressCallback(window, 0.95f);
    // Near the end the progress is shown as complete, and by then every one of the three pictures
    // has been shown.
    EXPECT_FLOAT_EQ(screen.GetProgress(), 1.0f);
    EXPECT_EQ(screen.PicturesShown(), 3);
    DestroyLoadingWindow(window);
    // DestroyLoadingWindow nulls the caller's pointer and leaves no top-level window behind.
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(desktop.TopLevelWindows().empty());
}

} // namespace
