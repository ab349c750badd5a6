// The setup dialog: its string table, the display-mode and depth lists and the stored mode's entry,
// the texture controls, what OK, Quit and a closed window store, and the OpenGL probe on the offscreen
// driver. The dialog runs its modal loop over scripted input; the display modes come from fake lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/setup/SetupChoices.h"
#include "app/setup/SetupDialog.h"
#include "app/setup/SetupWindow.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/EventSource.h"
#include "platform/window/Window.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace plat::ui;

// The string table's name, as the fixture's memory files hold it and as each SetupDialog call and
// ReadSetupStrings look it up.
constexpr const char* kTableFile = "text\\setup.txt";

// The 13 lines in table order. StringTableTextsLandInTheirPlaces shows where each lands: "Setup"
// ends the title, "Go" and "Leave" label OK and Cancel, and "In a window" heads the mode list.
// "Standard" and "Depth Buffer" join in the opposite order to form "Standard Depth Buffer".
const char* const kLines[13] = {"Setup",        "Go",       "Leave",        "Screen",        "In a window",
                                "Depth Buffer", "Standard", "Fast or Fine", "Pack Textures", "Texture Detail",
                                "Texture Size", "fastest",  "finest"};

// Builds a table of `lines` lines by cycling through kLines (i % 13), each wrapped in `around` and
// ended by a newline. TableText(14) repeats "Setup" as its last line, and TableText(2, " ") is "
// Setup \n Go \n".
std::string TableText(int lines, const std::string& around = "")
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += around + kLines[i % 13] + around + "\n";
    return text;
}

// Reports a 1024 x 768 desktop and hands out only the modes a test puts in `modes`. Every mode
// switch, context creation and proc lookup fails, so the listed modes are all the dialog gets from
// it.
class FakeVideo final : public plat::VideoSystem {
public:
    std::vector<plat::DisplayMode> modes;
    bool GetDesktopSize(int& w, int& h) override
    {
        w = 1024;
        h = 768;
        return true;
    }
    bool GetClientSize(plat::WindowHandle, int&, int&) override { return false; }
    std::vector<plat::DisplayMode> ListDisplayModes() override { return modes; }
    bool SetDisplayMode(plat::WindowHandle, const plat::DisplayMode&) override { return false; }
    void RestoreDisplayMode(plat::WindowHandle) override {}
    std::unique_ptr<plat::GlContext> CreateContext(plat::WindowHandle, const plat::PixelFormat&) override
    {
        return nullptr;
    }
    void* GetProcAddress(const char*) override { return nullptr; }
    bool HasSwapControl() override { return false; }
};

class FakeProbe final : public SetupGlProbe {
public:
    // By default the probe succeeds and names "Test Card 3000". The last field is the compression
    // support that WithoutCompressionTheBoxIsDisabledAndTheBitCleared turns off.
    SetupProbeResult result{SetupProbeResult::Failure::None, "Test Card 3000", true};
    SetupProbeResult Probe() override { return result; }
};

// Load hands back `stored` and `storedSettings`. Each save appends its kind to `writes` in call
// order and keeps its argument even when its fail flag makes it report failure, so a test sees
// both what was stored and the order of the writes.
class FakeStore final : public SetupRecordStore {
public:
    gl_display_mode_c stored;
    gl_renderer_settings_c storedSettings;
    std::vector<std::string> writes;
    bool failMode = false;
    bool failSettings = false;
    std::optional<gl_display_mode_c> savedMode;
    std::optional<gl_renderer_settings_c> savedSettings;

    void Load(gl_display_mode_c& mode, gl_renderer_settings_c& settings) override
    {
        mode = stored;
        settings = storedSettings;
    }
    bool SaveMode(const gl_display_mode_c& mode) override
    {
        writes.push_back("mode");
        savedMode = mode;
        return !failMode;
    }
    bool SaveSettings(const gl_renderer_settings_c& settings) override
    {
        writes.push_back("settings");
        savedSettings = settings;
        return !failSettings;
    }
};

// The picture of the dialog from the game's own content.
std::string SetupPicture()
{
    // A missing picture yields an empty string here rather than a failure; only
    // TheProbeOnTheDialogsOwnWindowNamesTheRenderer checks that the picture loaded.
    return brktest::ReadWholeFile(std::string(BRK_BINARY_DIR) + "/content/brandelkorum/text/setup.png").value_or("");
}

class SetupDialogTest : public testing::Test {
protected:
    // Every test starts from a valid 13-line table, all four services on the fakes, and four
    // modes. One of them is 16-bit at 0 Hz, which the mode list labels "800x600x16" without a
    // frequency.
    SetupDialogTest()
    {
        files_.Add(kTableFile, TableText(13));
        files_.Add("text\\setup.png", SetupPicture());
        services_.video = &video_;
        services_.probe = &probe_;
        services_.store = &store_;
        services_.events = &events_;
        video_.modes = {{640, 480, 60, 32}, {1024, 768, 85, 32}, {1024, 768, 60, 32}, {800, 600, 0, 16}};
    }

    // Runs the dialog; `act` runs once it is up (before any input), then `input` is fed.
    bool Run(std::function<void(CSetupDialog&)> act, std::vector<InputEvent> input = {})
    {
        // The callback finds the dialog at the top of the desktop's modal stack. `act` runs before
        // `input` is pushed, so events that `act` pushes itself are handled before those of
        // `input`.
        events_.At(1, [this, act, input] {
            auto* dialog = static_cast<CSetupDialog*>(Desktop::Current()->ModalStack().back());
            shown_ = dialog;
            if (act)
                act(*dialog);
            for (const InputEvent& e : input)
                events_.Push(e);
        });
        // Returns true when the dialog ends by OK or Return, and false on Leave, Escape or a
        // closed window, as the tests below expect. A bad table or a failed probe ends in a fatal
        // error instead.
        return SetupDialog(nullptr, "Tarn Hollows", "Brandelkorum", kTableFile, services_);
    }

    // A click on a control of the dialog (screen pixels of the dialog's desktop).
    static std::vector<InputEvent> Click(CSetupDialog& dialog, int id)
    {
        // The click lands on the integer middle of the control's rectangle: left 10 and right 85
        // give x 47. Move, press and release at one point make a whole click.
        const Rect r = dialog.GetDlgItem(id)->GetWindowRect();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        return {ManualEventSource::Move(x, y), ManualEventSource::Down(x, y), ManualEventSource::Up(x, y)};
    }

    static int Selected(CSetupDialog& dialog, int id)
    {
        // CB_GETCURSEL gives the index of the chosen entry. In the mode list entry 0 is the
        // windowed one, and the fullscreen modes follow in sorted order.
        return static_cast<int>(dialog.GetDlgItem(id)->SendMessage(CB_GETCURSEL));
    }
    static void Select(CSetupDialog& dialog, int id, int entry)
    {
        dialog.GetDlgItem(id)->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(entry));
    }

    CMemoryFileProvider files_;
    FakeVideo video_;
    FakeProbe probe_;
    FakeStore store_;
    ManualEventSource events_;
    SetupServices services_;
    CSetupDialog* shown_ = nullptr;
};

TEST_F(SetupDialogTest, StringTableTextsLandInTheirPlaces)
{
    // Blank lines, tabs, blanks and carriage returns around and between the 13 lines.
    std::string text = "\r\n\t \r\n";
    for (int i = 0; i < 13; ++i)
        text += std::string(i % 2 ? "\t " : "  ") + kLines[i] + " \t\r\n" + (i % 4 == 0 ? "\n \t\r\n" : "");
    files_.Add(kTableFile, text);
    std::vector<std::pair<int, std::string>> texts;
    std::string title;
    // Escape ends the dialog, so Run returns false and nothing is stored.
    EXPECT_FALSE(Run(
        [&](CSetupDialog& d) {
            title = d.GetWindowText();
            for (int id : {IDOK, IDCANCEL, 1006, 1007, 1001, 1010, 1011, 1008, 1009})
                texts.emplace_back(id, d.GetDlgItem(id)->GetWindowText());
            EXPECT_EQ(d.ModeLabels().front(), "In a window");
            EXPECT_EQ(d.DepthLabels().front(), "Standard Depth Buffer");
            // Message 0 sent to the Leave button must leave the dialog running; the Escape that
            // follows still ends it.
            d.GetDlgItem(IDCANCEL)->SendMessage(0); // nothing
        },
        {ManualEventSource::Key(VK_ESCAPE)}));
    EXPECT_EQ(title, "Brandelkorum - Setup");
    const std::vector<std::pair<int, std::string>> want = {
        {IDOK, "Go"},           {IDCANCEL, "Leave"},     {1006, "Screen"},
        {1007, "Fast or Fine"}, {1001, "Pack Textures"}, {1010, "Texture Detail"},
        {1011, "Texture Size"}, {1008, "fastest"},       {1009, "finest"}};
    EXPECT_EQ(texts, want);
}

// With the game's own texts, every entry of the two lists fits its box beside the drop arrow: no
// "Default Depth Buffe".
TEST_F(SetupDialogTest, TheGamesListEntriesFitTheirBoxes)
{
    // The game's own table from the source tree, so the real texts are measured.
    files_.Add(kTableFile,
               brktest::ReadWholeFile(std::string(BRK_SOURCE_DIR) + "/data/brandelkorum/text/setup.txt").value_or(""));
    // Adds "1920x1080x32, 144 Hz", a long label, so the widest entry the list can hold is measured
    // too.
    video_.modes.push_back({1920, 1080, 144, 32});
    std::vector<std::string> cut;
    EXPECT_FALSE(Run(
        [&](CSetupDialog& d) {
            const std::pair<int, const std::vector<std::string>*> lists[] = {{1004, &d.ModeLabels()},
                                                                             {1005, &d.DepthLabels()}};
            for (const auto& [id, labels] : lists) {
                Window* box = d.GetDlgItem(id);
                ASSERT_NE(box, nullptr);
                // A box with no font of its own draws in the dialog's font, so that is the one
                // measured.
                const UiFont* font = box->GetFont() != nullptr ? box->GetFont() : d.GetDialogFont();
                ASSERT_NE(font, nullptr);
                const Rect r = box->GetWindowRect();
                // The drop arrow is taken as square at the box's height, up to 16 pixels, plus 3
                // more. A box 120 wide and 20 high leaves 120 - 16 - 3 = 101 pixels for the text.
                const int room = r.Width() - std::min(r.Height(), 16) - 3;
                for (const std::string& label : *labels)
                    if (font->GetTextExtent(label.c_str()).cx > room)
                        cut.push_back(label);
            }
        },
        {ManualEventSource::Key(VK_ESCAPE)}));
    // gtest builds the message only when the check fails, so front() is read only when `cut` holds
    // a label.
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(SetupDialogTest, TwelveOrFourteenLinesAreAnInvalidTable)
{
    // Empty lines are not counted, so each table stays at 12, 14 or 0 lines despite the two added
    // newlines. Every one of these counts is fatal under the module name "Brandelkorum".
    for (int lines : {12, 14, 0}) {
        files_.Add(kTableFile, TableText(lines, " ") + "\n\n");
        EXPECT_FATAL(SetupDialog(nullptr, "Tarn Hollows", "Brandelkorum", kTableFile, services_), "Brandelkorum",
                     "Invalid string table!");
    }
    // A fatal table ends the dialog before anything reaches the store.
    EXPECT_TRUE(store_.writes.empty());
}

TEST_F(SetupDialogTest, ALongLineIsCutAndItsRestDropped)
{
    // 300 characters are cut to 255, and the rest of that line is dropped rather than read as a
    // new line, so three lines remain. The last line needs no newline.
    const std::string longLine(300, 'x');
    files_.Add(kTableFile, "one\n" + longLine + "\r\ntwo");
    const std::vector<std::string> lines = ReadSetupStrings(kTableFile);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], std::string(255, 'x'));
    EXPECT_EQ(lines[2], "two");
}

TEST(SetupChoices, ListedModesAndLabels)
{
    const std::vector<plat::DisplayMode> system = {{1024, 768, 85, 32}, {640, 480, 60, 8},   {800, 600, 1, 16},
                                                   {1024, 768, 60, 32}, {1024, 768, 60, 16}, {640, 480, 0, 4},
                                                   {800, 600, 75, 32},  {1024, 768, 60, 32}};
    // Labels leave out the frequency when it is 0, so the 1 Hz mode, counted as 0, shows as
    // "800x600x16".
    const std::vector<gl_display_mode_c> modes = setup::ListedModes(system);
    std::vector<std::string> labels;
    for (const gl_display_mode_c& m : modes)
        labels.push_back(setup::ModeLabel(m));
    // 8 bits and fewer left out; 1 Hz is 0; by width, height, colour, then frequency; equal ones all kept.
    const std::vector<std::string> want = {"800x600x16",         "800x600x32, 75 Hz",  "1024x768x16, 60 Hz",
                                           "1024x768x32, 60 Hz", "1024x768x32, 60 Hz", "1024x768x32, 85 Hz"};
    EXPECT_EQ(labels, want);
}

TEST(SetupChoices, NearestModeAndDepth)
{
    // Entry 0 is a default-made mode that stands for the window. The listed modes follow sorted: 1
    // is 800x600x32 75 Hz, 2 is 1024x768x16 85 Hz, 3 is 1024x768x32 60 Hz, 4 is 1024x768x32 85 Hz
    // and 5 is 1280x1024x32 85 Hz.
    std::vector<gl_display_mode_c> entries = {gl_display_mode_c()};
    for (const gl_display_mode_c& m : setup::ListedModes(
             {{800, 600, 75, 32}, {1024, 768, 60, 32}, {1024, 768, 85, 16}, {1024, 768, 85, 32}, {1280, 1024, 85, 32}}))
        entries.push_back(m);
    struct Case {
        gl_display_mode_c stored;
        int entry;
    };
    // For 1152x864x32 at 85 Hz, entry 4 differs by 128 + 96 = 224 and entry 5 by 128 + 160 = 288,
    // so 4 wins. 1600x1200 comes nearest to entry 5.
    const Case cases[] = {
        {{1024, 768, 85, 32, 24, 0}, 4}, // exactly offered
        {{1024, 768, 72, 32, 0, 0}, 3},  // 60 Hz is nearer than 85 Hz
        {{1024, 768, 85, 24, 0, 0}, 2},  // 16 and 32 bits are 8 apart: the first wins
        {{1152, 864, 85, 32, 0, 0}, 4},  // the nearest by the summed difference
        {{0, 0, 0, 0, 0, 0}, 0},         // all zeros: the windowed entry
        {{0, 0, 0, 0, 32, 8}, 0},        // windowed with a depth choice
        {{1600, 1200, 60, 32, 0, 0}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::NearestModeEntry(entries, c.stored), c.entry) << c.stored.width << "x" << c.stored.height;

    // The cases fit a choice of the nearest of 0, 16, 24 and 32 bits, with ties going to the
    // lower. 8 lies 8 from both 0 and 16 and gives 0, 20 gives 16's entry 1, and 28 gives 24's
    // entry 2.
    const std::pair<std::uint32_t, int> depths[] = {{0, 0},  {8, 0},  {12, 1}, {16, 1}, {20, 1},
                                                    {23, 2}, {28, 2}, {29, 3}, {99, 3}};
    for (const auto& [bits, entry] : depths)
        EXPECT_EQ(setup::NearestDepthEntry(bits), entry) << bits;
    EXPECT_EQ(setup::DepthLabel(0, "Default", "Depth Buffer"), "Default Depth Buffer");
    EXPECT_EQ(setup::DepthLabel(24, "Default", "Depth Buffer"), "24-bit Depth Buffer");
}

TEST(SetupChoices, TextureControlsBothWays)
{
    struct Case {
        std::uint32_t bits;
        int quality;
        int resolution;
    };
    // Quality sits in 0x30 and resolution in 0x60000. 0x20 and 0x20000 read as -1, 0x00 and
    // 0x40000 as 0, and 0x10 and 0x00000 as 1. The unlisted 0x30 and 0x60000 both read as 0.
    const Case cases[] = {
        {0x20 | 0x20000, -1, -1},
        {0x00 | 0x40000, 0, 0},
        {0x10 | 0x00000, 1, 1},
        {0x30 | 0x60000, 0, 0}, // patterns the table does not list
    };
    for (const Case& c : cases) {
        // 0x1F00F sets bits outside both fields, 0x4000 among them, so each position must come
        // from its own field alone.
        EXPECT_EQ(setup::TextureQualityPosition(c.bits | 0x1F00F), c.quality) << std::hex << c.bits;
        EXPECT_EQ(setup::TextureResolutionPosition(c.bits | 0x1F00F), c.resolution) << std::hex << c.bits;
    }
    const std::uint32_t others = 0x1BFCF; // every bit but the three fields
    // Compression on with both sliders at -1 adds 0x4000, 0x20 and 0x20000 and leaves every other
    // bit as it was.
    EXPECT_EQ(setup::ApplyTextureControls(others, true, -1, -1), others | 0x4000 | 0x20 | 0x20000);
    EXPECT_EQ(setup::ApplyTextureControls(others, false, 0, 0), others | 0x40000);
    // The three fields are cleared first. From all ones, compression off with quality 1 and
    // resolution 1 leaves only 0x10 of them set.
    EXPECT_EQ(setup::ApplyTextureControls(0xFFFFFFFF, false, 1, 1),
              (0xFFFFFFFFu & ~0x4000u & ~0x60000u & ~0x30u) | 0x10u);
    EXPECT_EQ(setup::ApplyTextureControls(0, false, 5, -7), 0x40000u); // outside -1..1: 0
}

TEST_F(SetupDialogTest, TheStoredModeIsSelectedAndOkStoresTheChoice)
{
    // The stored mode is entry 4 of the list below, and depth 24 is entry 2 of the depth list.
    // Return stores the mode back, writing it before the settings.
    store_.stored = gl_display_mode_c(1024, 768, 85, 32, 24, 0);
    int selected = -1, depth = -1;
    std::vector<std::string> labels;
    EXPECT_TRUE(Run(
        [&](CSetupDialog& d) {
            selected = Selected(d, 1004);
            depth = Selected(d, 1005);
            labels = d.ModeLabels();
        },
        {ManualEventSource::Key(VK_RETURN)}));
    const std::vector<std::string> want = {"In a window", "640x480x32, 60 Hz", "800x600x16", "1024x768x32, 60 Hz",
                                           "1024x768x32, 85 Hz"};
    EXPECT_EQ(labels, want);
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(depth, 2);
    ASSERT_TRUE(store_.savedMode);
    EXPECT_EQ(store_.savedMode->width, 1024u);
    EXPECT_EQ(store_.savedMode->height, 768u);
    EXPECT_EQ(store_.savedMode->frequency, 85u);
    EXPECT_EQ(store_.savedMode->color_bits, 32u);
    EXPECT_EQ(store_.savedMode->depth_bits, 24u);
    EXPECT_EQ(store_.writes, (std::vector<std::string>{"mode", "settings"}));
}

TEST_F(SetupDialogTest, TheWindowedEntryStoresZerosAndKeepsTheDepthChoice)
{
    // 1024x768 at 60 Hz is entry 3. Choosing the windowed entry and depth entry 3 stores zeros for
    // the mode but 32 depth bits, and the stored 8 stencil bits survive.
    store_.stored = gl_display_mode_c(1024, 768, 60, 32, 16, 8);
    EXPECT_TRUE(Run([&](CSetupDialog& d) {
        EXPECT_EQ(Selected(d, 1004), 3);
        Select(d, 1004, 0);
        Select(d, 1005, 3);
        for (const InputEvent& e : Click(d, IDOK))
            events_.Push(e);
    }));
    ASSERT_TRUE(store_.savedMode);
    const gl_display_mode_c& m = *store_.savedMode;
    EXPECT_EQ(std::vector<std::uint32_t>({m.width, m.height, m.frequency, m.color_bits, m.depth_bits, m.stencil_bits}),
              std::vector<std::uint32_t>({0, 0, 0, 0, 32, 8}));
}

TEST_F(SetupDialogTest, ModesBeyondTenBitsAreStoredExactly)
{
    // Sorted by width, entry 1 is 1360x768, entry 2 is 1366x768 and entry 3 is 4096x2160, all
    // wider than ten bits hold.
    video_.modes = {{1366, 768, 60, 32}, {4096, 2160, 30, 32}, {1360, 768, 60, 32}};
    for (int entry : {2, 3}) {
        // Cleared each round so that a save left from the previous round cannot pass the check.
        store_.savedMode.reset();
        EXPECT_TRUE(Run([&](CSetupDialog& d) { Select(d, 1004, entry); }, {ManualEventSource::Key(VK_RETURN)}));
        ASSERT_TRUE(store_.savedMode);
        if (entry == 2) {
            EXPECT_EQ(store_.savedMode->width, 1366u);
            EXPECT_EQ(store_.savedMode->height, 768u);
        } else {
            EXPECT_EQ(store_.savedMode->width, 4096u);
            EXPECT_EQ(store_.savedMode->height, 2160u);
            EXPECT_EQ(store_.savedMode->frequency, 30u);
        }
    }
    // Stored that way, the same entry comes up again.
    store_.stored = *store_.savedMode;
    int selected = -1;
    // Escape stores nothing, so only the entry chosen for the stored mode is read.
    Run([&](CSetupDialog& d) { selected = Selected(d, 1004); }, {ManualEventSource::Key(VK_ESCAPE)});
    EXPECT_EQ(selected, 3);
}

TEST_F(SetupDialogTest, TextureControlsShowAndStoreTheSettingsWord)
{
    // The quality bits 0x20 show as slider -1, and the empty resolution bits as slider 1.
    store_.storedSettings.flags = 0x1 | 0x2 | 0x4000 | 0x20 | 0x0; // compression, fastest quality, best size
    int quality = 9, resolution = 9, checked = 9;
    EXPECT_TRUE(Run([&](CSetupDialog& d) {
        quality = static_cast<int>(d.GetDlgItem(1002)->SendMessage(TBM_GETPOS));
        resolution = static_cast<int>(d.GetDlgItem(1003)->SendMessage(TBM_GETPOS));
        checked = static_cast<int>(d.GetDlgItem(1001)->SendMessage(BM_GETCHECK));
        EXPECT_EQ(d.GetDlgItem(1002)->SendMessage(TBM_GETRANGEMIN), -1);
        EXPECT_EQ(d.GetDlgItem(1002)->SendMessage(TBM_GETRANGEMAX), 1);
        EXPECT_TRUE(d.GetDlgItem(1001)->IsWindowEnabled());
        EXPECT_EQ(d.GetDlgItem(1000)->GetWindowText(), "Test Card 3000");
        // TBM_SETPOS takes a redraw flag and the position. Quality 1 gives 0x10 and resolution -1
        // gives 0x20000; unchecking the box drops 0x4000, and 0x1 and 0x2 pass through unchanged.
        d.GetDlgItem(1002)->SendMessage(TBM_SETPOS, 1, 1);
        d.GetDlgItem(1003)->SendMessage(TBM_SETPOS, 1, -1);
        for (const InputEvent& e : Click(d, 1001)) // unchecks the box
            events_.Push(e);
        events_.Push(ManualEventSource::Key(VK_RETURN));
    }));
    EXPECT_EQ(quality, -1);
    EXPECT_EQ(resolution, 1);
    EXPECT_EQ(checked, 1);
    ASSERT_TRUE(store_.savedSettings);
    EXPECT_EQ(store_.savedSettings->flags, 0x1u | 0x2u | 0x10u | 0x20000u);
}

TEST_F(SetupDialogTest, WithoutCompressionTheBoxIsDisabledAndTheBitCleared)
{
    probe_.result.compression = false;
    // Compression is stored on, but without support the box is disabled and the click cannot set
    // it. The bit is cleared on OK while 0x3 passes through.
    store_.storedSettings.flags = 0x4000 | 0x3;
    bool enabled = true;
    EXPECT_TRUE(Run([&](CSetupDialog& d) {
        enabled = d.GetDlgItem(1001)->IsWindowEnabled();
        for (const InputEvent& e : Click(d, 1001)) // a disabled box takes no click
            events_.Push(e);
        events_.Push(ManualEventSource::Key(VK_RETURN));
    }));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(store_.savedSettings);
    EXPECT_EQ(store_.savedSettings->flags & 0x4000u, 0u);
    EXPECT_EQ(store_.savedSettings->flags & 0x3u, 0x3u);
}

// A failed save is reported through the captured errors with the module name, yet the dialog still
// ends as OK and the other save is still attempted.
TEST_F(SetupDialogTest, AFailedWriteWarnsAndTheOtherWriteStillHappens)
{
    brktest::ErrorCapture errors;
    store_.failMode = true;
    EXPECT_TRUE(Run(nullptr, {ManualEventSource::Key(VK_RETURN)}));
    EXPECT_EQ(store_.writes, (std::vector<std::string>{"mode", "settings"}));
    EXPECT_NE(errors.Text().find("Could not write to registry!"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find("Brandelkorum"), std::string::npos);

    errors.Clear();
    store_.writes.clear();
    store_.failMode = false;
    store_.failSettings = true;
    EXPECT_TRUE(Run(nullptr, {ManualEventSource::Key(VK_RETURN)}));
    EXPECT_EQ(store_.writes, (std::vector<std::string>{"mode", "settings"}));
    EXPECT_NE(errors.Text().find("Could not write to registry!"), std::string::npos);
}

TEST_F(SetupDialogTest, QuitOrAClosedWindowStoresNothing)
{
    // Leave's button, Escape and a close event, each after a changed mode choice, so an
    // unconfirmed change must never be written.
    const std::vector<std::function<std::vector<InputEvent>(CSetupDialog&)>> ways = {
        [](CSetupDialog& d) { return Click(d, IDCANCEL); },
        [](CSetupDialog&) { return std::vector<InputEvent>{ManualEventSource::Key(VK_ESCAPE)}; },
        [](CSetupDialog&) { return std::vector<InputEvent>{ManualEventSource::Close()}; },
    };
    for (const auto& way : ways) {
        EXPECT_FALSE(Run([&](CSetupDialog& d) {
            Select(d, 1004, 2);
            for (const InputEvent& e : way(d))
                events_.Push(e);
        }));
        EXPECT_TRUE(store_.writes.empty());
    }
}

TEST_F(SetupDialogTest, ProbeFailuresAreFatal)
{
    // Both probe failures are fatal at "WGL", each with a message of its own, under the module
    // name.
    probe_.result.failure = SetupProbeResult::Failure::PixelFormat;
    auto fatal = brktest::CatchFatal([&] { Run(nullptr); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "Brandelkorum");
    EXPECT_STREQ(fatal->location(), "WGL");
    EXPECT_STREQ(fatal->message(), "Could not set pixel format!");
    probe_.result.failure = SetupProbeResult::Failure::Context;
    fatal = brktest::CatchFatal([&] { Run(nullptr); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->location(), "WGL");
    EXPECT_STREQ(fatal->message(), "Could not create rendering context!");
}

TEST_F(SetupDialogTest, TheProbeOnTheDialogsOwnWindowNamesTheRenderer)
{
    // With no probe service the dialog probes OpenGL on its own window. The offscreen driver's
    // renderer reports "llvmpipe", compression is enabled, and the picture read from content is
    // wider than 100 pixels.
    services_.probe = nullptr; // the dialog's own window on the offscreen driver
    std::string renderer;
    bool compression = false;
    int pictureWidth = 0;
    EXPECT_TRUE(Run(
        [&](CSetupDialog& d) {
            renderer = d.GetDlgItem(1000)->GetWindowText();
            compression = d.GetDlgItem(1001)->IsWindowEnabled();
            pictureWidth = d.Picture().Width();
        },
        {ManualEventSource::Key(VK_RETURN)}));
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    EXPECT_TRUE(compression);
    EXPECT_GT(pictureWidth, 100);
}

TEST(SetupWindow, ItsMessagesBecomeTheDialogsInput)
{
    // The window comes with a handle and a GL context, and Events().Poll turns the messages posted
    // to it into the dialog's InputEvents.
    SetupWindow window("Brandelkorum - Setup", 300, 280);
    ASSERT_NE(window.Handle(), nullptr);
    ASSERT_NE(window.Context(), nullptr);
    const plat::WindowHandle h = window.Handle();
    plat::PostMessage(h, plat::WM_MOUSEMOVE, 0, plat::MakeLParam(12, 34));
    plat::PostMessage(h, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, plat::MakeLParam(5, 6));
    plat::PostMessage(h, plat::WM_LBUTTONUP, 0, plat::MakeLParam(7, 8));
    plat::PostMessage(h, plat::WM_KEYDOWN, VK_RETURN, 0);
    plat::PostMessage(h, plat::WM_SYSKEYUP, VK_ESCAPE, 0);
    plat::PostMessage(h, plat::WM_CHAR, 8, 0); // the layer makes Backspace's character itself
    plat::PostMessage(h, plat::WM_CHAR, 'q', 0);
    plat::PostMessage(h, plat::WM_CLOSE, 0, 0);
    std::vector<std::string> got;
    InputEvent e;
    while (window.Events().Poll(e)) {
        // The names follow the order of InputEvent's kinds. Key events carry the key code and no
        // position, and the right button's press reports button 1.
        const char* kinds[] = {"move", "down", "up", "wheel", "key", "keyup", "char", "close"};
        got.push_back(std::string(kinds[static_cast<int>(e.kind)]) + " " + std::to_string(e.x) + "," +
                      std::to_string(e.y) + " " + std::to_string(e.code) + " " +
                      std::to_string(static_cast<int>(e.button)));
    }
    // The character 8 yields no event, so 'q' (113) is the only char. WM_SYSKEYUP arrives as an
    // ordinary keyup of Escape (27).
    const std::vector<std::string> want = {"move 12,34 0 0", "down 5,6 0 1",   "up 7,8 0 0",   "key 0,0 13 0",
                                           "keyup 0,0 27 0", "char 0,0 113 0", "close 0,0 0 0"};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(plat::IsMessageWindow(h)); // closing ends the dialog, which takes the window with it
}

} // namespace
