// What the radar's map draws, read from the game's own pictures (levels played in this process on the
// offscreen video driver, frames of a player's 0.05 s) at 640 x 480, 1024 x 768 and 1280 x 1024:
// - a press on the map sends the camera where the player pressed: the camera's mark then stands under
//   the pointer (within the viewport's rounding to whole pixels) wherever on the map the press falls,
//   on a screen of 5 : 4 as on one of 4 : 3 (VAV 1);
// - the alarm's mark shows nothing before the first alarm (VAV 1 at tick 112, VAV MP 1 from its first
//   frame to tick 100);
//   once the other side attacks and the radar raises its first alarm, the mark stands on the attacked
//   object's map point, stays for the alarms' least spacing (20 s) on the radar's clock and is gone
//   after it unless a later alarm has moved it (VAV MP 1); and so in VAV 1 saved two seconds after its
//   first alarm and loaded at the start of a new run, as from the menu;
// - the radar's panel hides the field behind it: the tutorial's laboratory behind the radar changes
//   none of the panel's pixels.
// Each mark is what the frame changes when it is left out of the map. A check that fails keeps its
// pictures in build/screenshots/radar_map/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "engine/scene/Scene.h"
#include "interface/Radar.h"
#include "tests/app/LevelPicture.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

using brktest::ChangedPixels;
using brktest::FindChanged;
using brktest::KeepPictures;
using brktest::kGameArchive;
using brktest::Picture;
using brktest::PicturedLevel;
using brktest::ScreenSize;

const std::string kFolder = std::string(BRK_BINARY_DIR) + "/screenshots/radar_map";

// The alarms' least spacing (the worlds' EVENT_PERIOD), which the mark's scene shows it for.
constexpr float kAlarmShown = 20.0f;
// How far the camera's mark may stand from the pointer after a press on the map, pixels: the map's
// viewport lies on whole pixels (its corner and size rounded to them), which moves what it draws by up
// to a pixel and a half from where the screen's fractions put it.
constexpr double kUnderPointer = 2.0;
// A change of a pixel of the radar's panel, in grey levels, beyond which the field behind it shows
// through.
constexpr int kSeenThrough = 4;

// The level's radar and where its map draws a world point: the map's rule read from the radar (its
// viewport, MAP_SCALE and the view range R), x MAP_SCALE / R half widths right of the map's middle and
// z MAP_SCALE / R half heights above it; in pixels of a window of the given size.
struct RadarMap {
    rts_radar_c* radar = nullptr;
    double left = 0, top = 0, width = 0, height = 0, scale = 0, range = 0;

    explicit RadarMap(rts_environment_c& environment)
        : radar(dynamic_cast<rts_radar_c*>(environment.hud().find_or_null("Radar")))
    {
        if (radar == nullptr || radar->get_map() == nullptr)
            return;
        const scene_c& map = *radar->get_map();
        left = map.viewport_location[0], top = map.viewport_location[1];
        width = map.viewport_size[0], height = map.viewport_size[1];
        scale = radar->get_map_scale(), range = environment.get_radius();
    }
    bool Valid() const { return radar != nullptr && width > 0 && scale > 0 && range > 0; }
    scene_c& Scene() const { return *radar->get_map(); }
    double PixelX(double x, int window) const { return (left + 0.5 * width * (1.0 + x * scale / range)) * window; }
    double PixelY(double z, int window) const { return (top + 0.5 * height * (1.0 - z * scale / range)) * window; }
};

// The radar's clock: the level's own (the HUD of an environment runs on it), which a saved game carries.
double RadarClock(PicturedLevel& level) { return level.Level().get_level_clock(); }

// Frames until the radar's clock shows `clock`.
bool PlayToClock(PicturedLevel& level, double clock)
{
    return Play(level, level.Time() + static_cast<float>(clock - RadarClock(level)));
}

// The alarm mark: the pixels the frame changes when it is left out of the map.
ChangedPixels AlarmMark(PicturedLevel& level, const RadarMap& map, Picture* with = nullptr)
{
    const Picture drawn = level.Draw();
    ChangedPixels mark = FindChanged(drawn, level.DrawWithout(map.Scene(), {"Event Indicator"}));
    if (with != nullptr)
        *with = drawn;
    return mark;
}

// The last alarm's mark from `from` seconds after it on the radar's clock, every half second until a
// second past its time, and the last frame of its time and the first after it has faded (over the half
// second after its time): while its time lasts it stands on the attacked object's map point (ax, ay),
// then it is gone; unless a later alarm moves it first. Answers the moments the mark was seen for.
int CheckAlarmMark(PicturedLevel& level, const RadarMap& map, const std::string& name, double ax, double ay,
                   double from)
{
    const double alarm = map.radar->get_last_alarm_time();
    std::vector<double> moments{kAlarmShown, kAlarmShown + 0.5 + PicturedLevel::kPlayerFrame};
    for (int k = 0; k <= 2 * static_cast<int>(kAlarmShown) + 2; ++k)
        moments.push_back(0.5 * k);
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    int shown = 0, gone = 0;
    for (const double after : moments) {
        if (after < from || (after > kAlarmShown && after <= kAlarmShown + 0.5))
            continue; // before the check begins, or fading
        SCOPED_TRACE(std::to_string(after) + " s after the alarm");
        if (!PlayToClock(level, alarm + after)) {
            ADD_FAILURE() << "the level ended";
            break;
        }
        if (map.radar->get_last_alarm_time() != static_cast<float>(alarm)) {
            std::printf("%s: a later alarm at %.2f s\n", name.c_str(), map.radar->get_last_alarm_time());
            break;
        }
        Picture with;
        const ChangedPixels mark = AlarmMark(level, map, &with);
        const double off = std::hypot(mark.CentreX() - ax, mark.CentreY() - ay);
        if (after == from || after == kAlarmShown || after > kAlarmShown)
            std::printf("%s %.2f s after the alarm: the alarm mark changes %ld pixels about (%.1f, %.1f) px, %.1f px "
                        "off the attacked object's map point\n",
                        name.c_str(), after, mark.count, mark.CentreX(), mark.CentreY(), mark.count > 0 ? off : 0.0);
        if (after > kAlarmShown) {
            ++gone;
            EXPECT_EQ(mark.count, 0) << "the mark still shows";
            continue;
        }
        ++shown;
        EXPECT_GE(mark.count, 8) << "the alarm mark hardly shows";
        EXPECT_LE(off, 2.0) << "the alarm mark stands " << off << " px off the attacked object's map point";
        if (mark.count < 8 || off > 2.0)
            KeepPictures(kFolder + "/" + name + "_alarm", with, level.DrawWithout(map.Scene(), {"Event Indicator"}));
    }
    std::printf("%s: the mark checked at %d moments of its time and %d after\n", name.c_str(), shown, gone);
    return shown;
}

class RadarMapPicture : public ::testing::TestWithParam<ScreenSize> {
protected:
    // VAV 1's game saved at `saved`, loaded at the start of a new run: the alarm mark from `from` seconds
    // after the alarm on.
    void LoadAndCheckAlarmMark(const ScreenSize& size, const std::string& name, const std::string& saved, double ax,
                               double ay, double from)
    {
        PicturedLevel level("vav_01", size.width, size.height, false);
        ASSERT_TRUE(level.Open()) << plat::LastVideoError();
        ASSERT_TRUE(Play(level, 0.0f));
        const auto error = level.Level().load_game(saved.c_str(), "savegame.txt");
        ASSERT_FALSE(error.has_value()) << error->message;
        const RadarMap map(level.Environment());
        ASSERT_TRUE(map.Valid());
        ASSERT_NE(map.radar->get_last_alarm_id(), 0u) << "the saved game lost its alarm";
        EXPECT_GE(CheckAlarmMark(level, map, name + "_loaded", ax, ay, from + 0.5), 10)
            << "a later alarm came too soon to see the mark's time";
    }
};

TEST_P(RadarMapPicture, APressOnTheMapSendsTheCameraUnderThePointerAndTheAlarmMarkShowsOnlyForAnAlarm)
{
    const ScreenSize size = GetParam();
    const std::string name = "vav_01_" + SizeName(size);
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    PicturedLevel level("vav_01", size.width, size.height, false);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    rts_environment_c& environment = level.Environment();
    const RadarMap map(environment);
    ASSERT_TRUE(map.Valid());

    {
        SCOPED_TRACE("no alarm mark before an alarm");
        // Tick 112: the opening is over, nothing has been attacked yet.
        ASSERT_TRUE(PlayToClock(level, 112 * rts_layout_c::kTickStep));
        ASSERT_EQ(map.radar->get_last_alarm_id(), 0u) << "an alarm before tick 112";
        const Picture with = level.Draw();
        const Picture without = level.DrawWithout(map.Scene(), {"Event Indicator"});
        const ChangedPixels mark = FindChanged(with, without);
        std::printf("%s before any alarm: the alarm mark changes %ld pixels\n", name.c_str(), mark.count);
        EXPECT_EQ(mark.count, 0) << "the alarm mark shows before any alarm, about (" << mark.CentreX() << ", "
                                 << mark.CentreY() << ")";
        if (mark.count > 0)
            KeepPictures(kFolder + "/" + name + "_before_alarm", with, without);
    }

    {
        SCOPED_TRACE("presses on the map");
        // Over the map's middle and towards each of its corners, the buttons below it aside.
        const double places[][2] = {{0.5, 0.5}, {0.2, 0.2}, {0.8, 0.25}, {0.25, 0.8}, {0.85, 0.85}, {0.5, 0.1}};
        for (const auto& place : places) {
            const float x = static_cast<float>(map.left + place[0] * map.width);
            const float y = static_cast<float>(map.top + place[1] * map.height);
            level.Level().mouse_move(x, y, 0.0f, 0.0f);
            ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
            level.Level().left_button_down();
            level.Level().left_button_up();
            level.Level().left_button_click();
            ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
            const Picture with = level.Draw();
            const Picture without = level.DrawWithout(map.Scene(), {"Camera Indicator"});
            const ChangedPixels mark = FindChanged(with, without);
            const double px = x * size.width, py = y * size.height;
            std::printf("%s press at (%.1f, %.1f) px: the camera's mark about (%.1f, %.1f) px, %ld pixels\n",
                        name.c_str(), px, py, mark.CentreX(), mark.CentreY(), mark.count);
            ASSERT_GT(mark.count, 0) << "no camera mark after a press on the map at (" << px << ", " << py << ")";
            const bool under = std::hypot(mark.CentreX() - px, mark.CentreY() - py) <= kUnderPointer;
            EXPECT_TRUE(under) << "a press at (" << px << ", " << py << ") px puts the camera's mark at ("
                               << mark.CentreX() << ", " << mark.CentreY() << ") px";
            if (!under)
                KeepPictures(kFolder + "/" + name + "_press_" + std::to_string(std::lround(px)) + "_" +
                                 std::to_string(std::lround(py)),
                             with, without);
        }
    }

    // The Stone side's first attack raises the first alarm; two seconds later the game is saved, and
    // loaded at the start of a new run of the level (as from the menu): there the mark stands on the
    // attacked object for the rest of its time on the saved game's clock, then goes.
    while (map.radar->get_last_alarm_id() == 0 && level.Time() < 90.0f)
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
    const rts_object_c* attacked = environment.find_object_by_id(map.radar->get_last_alarm_id());
    ASSERT_NE(attacked, nullptr) << "no alarm in the first minute and a half";
    const double ax = map.PixelX(attacked->position.x, size.width), ay = map.PixelY(attacked->position.z, size.height);
    const double alarm = map.radar->get_last_alarm_time();
    std::printf("%s: the first alarm at %.2f s for %s, its map point (%.1f, %.1f) px\n", name.c_str(), alarm,
                attacked->name.c_str(), ax, ay);
    constexpr double kSavedAfter = 2.0;
    ASSERT_TRUE(PlayToClock(level, alarm + kSavedAfter));
    ASSERT_EQ(map.radar->get_last_alarm_time(), static_cast<float>(alarm)) << "a second alarm within two seconds";
    const std::string folder = brktest::MakeTempDir("radar-map");
    const std::string saved = folder + "/alarm.sav";
    const auto error = level.Level().save_game(saved.c_str(), "savegame.txt");
    ASSERT_FALSE(error.has_value()) << error->message;
    return LoadAndCheckAlarmMark(size, name, saved, ax, ay, kSavedAfter);
}

TEST_P(RadarMapPicture, TheAlarmMarkStandsOnTheAttackedObjectForTwentySecondsFromTheAlarm)
{
    const ScreenSize size = GetParam();
    const std::string name = "vav_mp_01_" + SizeName(size);
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    PicturedLevel level("vav_mp_01", size.width, size.height, false);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    rts_environment_c& environment = level.Environment();
    const RadarMap map(environment);
    ASSERT_TRUE(map.Valid());

    // From the first frame to tick 100 (every tenth tick): nobody has been attacked yet.
    for (int tick = 0; tick <= 100; tick += 10) {
        ASSERT_TRUE(PlayToClock(level, tick * rts_layout_c::kTickStep));
        ASSERT_EQ(map.radar->get_last_alarm_id(), 0u) << "an alarm before tick " << tick;
        const ChangedPixels mark = AlarmMark(level, map);
        if (tick % 50 == 0)
            std::printf("%s at tick %d: the alarm mark changes %ld pixels\n", name.c_str(), tick, mark.count);
        EXPECT_EQ(mark.count, 0) << "the alarm mark shows at tick " << tick << ", before any alarm, about ("
                                 << mark.CentreX() << ", " << mark.CentreY() << ")";
    }

    // The armies meet: the first alarm, within a minute.
    while (map.radar->get_last_alarm_id() == 0 && level.Time() < 60.0f)
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
    const rts_object_c* attacked = environment.find_object_by_id(map.radar->get_last_alarm_id());
    ASSERT_NE(attacked, nullptr) << "no alarm in the first minute";
    // Where the object stood when the alarm was raised (this frame).
    const double ax = map.PixelX(attacked->position.x, size.width), ay = map.PixelY(attacked->position.z, size.height);
    std::printf("%s: the first alarm at %.2f s for %s at (%.1f, %.1f), its map point (%.1f, %.1f) px\n", name.c_str(),
                map.radar->get_last_alarm_time(), attacked->name.c_str(), attacked->position.x, attacked->position.z,
                ax, ay);
    EXPECT_GE(CheckAlarmMark(level, map, name, ax, ay, 0.0), 10)
        << "a later alarm came too soon to see the mark's time";
}

TEST_P(RadarMapPicture, TheRadarsPanelHidesTheFieldBehindIt)
{
    // The tutorial ten seconds in: its laboratory's dome stands behind the radar's lower right corner.
    // With the whole field left out (every object of the world's scene, ground and sky too), no pixel of
    // the radar's panel changes by more than a few grey levels: nothing behind it shows through as a
    // mark beside the contacts.
    const ScreenSize size = GetParam();
    const std::string name = "vav_00_" + SizeName(size);
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    PicturedLevel level("vav_00", size.width, size.height, false);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    rts_environment_c& environment = level.Environment();
    auto* radar = dynamic_cast<rts_radar_c*>(environment.hud().find_or_null("Radar"));
    ASSERT_NE(radar, nullptr);
    ASSERT_NE(radar->get_radar(), nullptr);
    ASSERT_TRUE(Play(level, 10.0f));
    const Picture with = level.Draw();
    const Picture without = level.DrawWithout(*environment.get_scene(), [](const geom_object_c&) { return true; });
    const scene_c& view = *radar->get_radar();
    const int left = static_cast<int>(std::lround(view.viewport_location[0] * size.width));
    const int top = static_cast<int>(std::lround(view.viewport_location[1] * size.height));
    const int right = static_cast<int>(std::lround((view.viewport_location[0] + view.viewport_size[0]) * size.width));
    const int bottom = static_cast<int>(std::lround((view.viewport_location[1] + view.viewport_size[1]) * size.height));
    // Inside by a pixel: the panel's edges are the field's.
    int most = 0;
    long seen = 0;
    for (int y = top + 1; y < bottom - 1; ++y)
        for (int x = left + 1; x < right - 1; ++x) {
            const int change = brktest::PixelColourChange(with, without, x, y);
            most = std::max(most, change);
            seen += change > kSeenThrough ? 1 : 0;
        }
    // That the field stands behind the panel at all: the whole window changes without it.
    const long field = brktest::CountChanged(with, without, kSeenThrough);
    std::printf("%s: the field changes %ld pixels of the window; behind the radar's panel (%d, %d)-(%d, %d) at most "
                "%d grey levels, %ld pixels by more than %d\n",
                name.c_str(), field, left, top, right, bottom, most, seen, kSeenThrough);
    ASSERT_GT(field, static_cast<long>(size.width) * size.height / 4) << "no field in the picture";
    EXPECT_EQ(seen, 0) << "the field shows through the radar's panel, by up to " << most << " grey levels";
    if (seen > 0)
        KeepPictures(kFolder + "/" + name + "_panel", with, without);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RadarMapPicture,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return SizeName(info.param); });

} // namespace
