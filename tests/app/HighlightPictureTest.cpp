// What the highlight switch draws, read from the game's own pictures: a level of each world played in
// this process as the game program plays it (frames of a player's 0.05 s, the level's windows and
// scenes drawn by the game's OpenGL renderer on the offscreen video driver, each picture read back
// before its buffers are swapped) at 640 x 480, 1024 x 768 and 1280 x 1024, with the switch on from
// the options screen. The pixels the highlight markers change (the picture against the same frame
// drawn without them) must lie in boxes about the units no wider than a marker may be: a tenth of the
// screen's height once a flash has passed, and during a flash (the level's opening one, the one the
// Insert key starts) that or twice the unit's own width on the screen where that is more. Once the
// flash has passed, a unit far off still shows its marker about it. A moment that fails keeps its
// picture and its changed pixels in build/screenshots/highlight/.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneDrawing.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "interface/Overlays.h"
#include "platform/window/Window.h"
#include "tests/app/PictureRenderer.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

using brktest::Picture;
using brktest::PictureRenderer;

const std::string kHighlightArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr std::uint32_t kInsertKey = 0x2D;
constexpr float kPlayerFrame = 0.05f;

// A pixel's change between two pictures: the sum of its channels' differences.
int PixelChange(const Picture& a, const Picture& b, int x, int y)
{
    const std::uint8_t* p = a.At(x, y);
    const std::uint8_t* q = b.At(x, y);
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}
// A pixel counts as changed from this much on (the renderer draws the same frame alike to the bit).
constexpr int kChanged = 4;

bool SavePicture(const Picture& p, const std::string& file)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    image_c image(p.width, p.height, IMAGE_FORMAT_RGB);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(image.row(y), p.At(0, y), static_cast<std::size_t>(p.width) * 3);
    return image_save_png(image, file.c_str());
}

// The changed pixels in white over the picture without markers, darkened.
Picture ChangeMask(const Picture& with, const Picture& without)
{
    Picture mask = without;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            std::uint8_t* p = &mask.rgb[(static_cast<std::size_t>(y) * with.width + x) * 3];
            const bool changed = PixelChange(with, without, x, y) >= kChanged;
            for (int k = 0; k < 3; ++k)
                p[k] = changed ? 255 : static_cast<std::uint8_t>(p[k] / 4);
        }
    return mask;
}

// A rectangle of pixels, right and bottom excluded.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int Width() const { return right - left; }
};

// One unit as the screen shows it: where its marker stands and the box its marker may fill.
struct UnitOnScreen {
    rts_object_c* unit = nullptr;
    bool inView = false; // its marker's centre projects into the picture, in front of the camera
    float x = 0, y = 0;  // that centre, pixels
    float width = 0;     // the unit's width on the screen (twice its bounding radius at its depth), pixels
    PixelBox allowed;    // the marker's pixels lie inside
};

struct MarkedWorld {
    const char* name;
    const char* level; // a level whose environment in view is of this world, without an opening cut scene
};

struct ScreenSize {
    int width, height;
};

struct HighlightCase {
    MarkedWorld world;
    ScreenSize size;
};

void PrintTo(const HighlightCase& c, std::ostream* out)
{
    *out << c.world.name << " (" << c.world.level << ") " << c.size.width << "x" << c.size.height;
}

// A level played in this process on the picture renderer, the highlight switch on from the options.
class HighlightedLevel {
public:
    HighlightedLevel(const std::string& layout, int width, int height)
        : window_(plat::CreateGameWindow("highlight pictures", width, height, false))
    {
        if (window_ == nullptr)
            return;
        renderer_ = std::make_unique<PictureRenderer>(window_, width, height);
        audio_.log.recording = false;
        setup_.options.highlight = 1; // the options screen's HIGHLIGHT ticked
        startup::register_all();
        level_ = std::make_unique<rts_layout_c>(layout.c_str(), renderer_.get(), &audio_, nullptr, &setup_,
                                                DefaultHotkeys().data(), "text\\charset.txt");
        level_->load((layout + ".layout").c_str());
        // As the program starts it: a level's script chooses the environment shown, else its first.
        if (level_->get_level_manager() == nullptr && level_->get_active_environment() == nullptr &&
            !level_->environments().empty())
            level_->set_active_environment(level_->environments().front().get());
        level_->activate();
    }
    ~HighlightedLevel()
    {
        level_.reset();
        renderer_.reset();
        if (window_ != nullptr)
            plat::DestroyGameWindow(window_);
    }
    bool Open() const { return level_ != nullptr; }
    rts_layout_c& Level() { return *level_; }
    rts_environment_c& Environment() { return *level_->get_active_environment(); }
    rts_highlight_c* Highlight()
    {
        return dynamic_cast<rts_highlight_c*>(Environment().hud().find_or_null("Highlight"));
    }

    // Frames of a player's 0.05 s until `time`, the scenes drawn only in the last (the others run the
    // world and the windows the same, as the program's --draw-every does).
    bool PlayUntil(float time)
    {
        while (time_ + 0.5f * kPlayerFrame < time || first_) {
            const float step = first_ ? 0.0f : kPlayerFrame;
            first_ = false;
            time_ += step;
            set_scenes_drawing(time_ + 0.5f * kPlayerFrame >= time);
            const bool on = level_->update(time_, step);
            if (on)
                level_->render(time_, step, 0.0f);
            set_scenes_drawing(true);
            if (!on)
                return false;
        }
        return true;
    }
    // The Insert key pressed and let go, as the main window hands it to the level.
    void PressInsert()
    {
        level_->key_down(kInsertKey);
        level_->key_up(kInsertKey);
        level_->key_hit(kInsertKey);
    }
    // The frame drawn again as it stands (no time passes): the picture.
    const Picture& Draw()
    {
        level_->render(time_, 0.0f, 0.0f);
        return renderer_->picture;
    }
    // The same frame with the highlight window left out: inactive, every marker hidden; then back as it
    // was. Only during a flash, which its activation keeps going from where it stood.
    Picture DrawWithoutHighlightWindow()
    {
        rts_highlight_c* highlight = Highlight();
        highlight->deactivate();
        for (rts_object_c* unit : Environment().units())
            unit->update_indicator(0.0f, 0.0f);
        Picture picture = Draw();
        highlight->activate();
        return picture;
    }
    // The same frame with the highlight switch off; then on again.
    Picture DrawSwitchedOff()
    {
        level_->set_highlight(false);
        Picture picture = Draw();
        level_->set_highlight(true);
        return picture;
    }

    // Every unit of the environment in view as the last frame placed it. `flash`: a flash runs, so a
    // near unit's marker may be twice its width.
    std::vector<UnitOnScreen> Units(bool flash)
    {
        rts_environment_c& environment = Environment();
        const int width = renderer_->picture.width, height = renderer_->picture.height;
        const CMatrix34& projection = environment.get_projection_matrix();
        const float zoom = environment.get_camera() != nullptr ? environment.get_camera()->zoom : 1.0f;
        const float near_clip = environment.get_near_clip();
        std::vector<UnitOnScreen> units;
        for (rts_object_c* unit : environment.units()) {
            UnitOnScreen u;
            u.unit = unit;
            // The marker stands at the middle of the unit's box, which moves with the unit's shape.
            CVector3 centre = unit->position;
            if (const bounds_c* box = unit->get_bounding_box(); box != nullptr && unit->get_current_shape() != nullptr)
                centre = unit->get_current_shape()->world_matrix.TransformPoint((box->minimum + box->maximum) * 0.5f);
            const CVector3 c = projection.TransformPoint(centre);
            if (c.z > near_clip) {
                u.x = (0.5f + 0.5f * c.x / c.z) * width;
                u.y = (0.5f - 0.5f * c.y / c.z) * height;
                u.inView = u.x >= 0 && u.x < width && u.y >= 0 && u.y < height;
                // The screen's height spans two units of the projection at depth 1 over the zoom.
                u.width = zoom * 2.0f * unit->radius / c.z * (0.5f * height);
            }
            // The ball about the marker's centre that a marker may fill: one a tenth of the screen's
            // height across at that depth, or during a flash twice the unit's bounding ball where that is
            // more. Its box on the screen allows for a ring's near side standing closer to the camera
            // than its centre.
            float reach = std::max(0.0f, 0.1f * c.z / zoom);
            if (flash)
                reach = std::max(reach, 2.0f * unit->radius);
            float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            bool behind = false, seen = false;
            // Points of the ball's surface every 7.5 degrees of latitude and longitude.
            constexpr float kStep = 3.14159265f / 24.0f;
            for (int i = 0; i <= 24; ++i)
                for (int j = 0; j < 48; ++j) {
                    const float a = kStep * static_cast<float>(i), b = kStep * static_cast<float>(j);
                    const CVector3 d(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
                    const CVector3 p = projection.TransformPoint(centre + d * reach);
                    if (!(p.z > near_clip)) {
                        behind = true;
                        continue;
                    }
                    seen = true;
                    const float px = (0.5f + 0.5f * p.x / p.z) * width, py = (0.5f - 0.5f * p.y / p.z) * height;
                    left = std::min(left, px), right = std::max(right, px);
                    top = std::min(top, py), bottom = std::max(bottom, py);
                }
            // Wholly behind the camera nothing of its marker shows; reaching past the camera the box is no
            // bound; else two pixels more for the edges' rasterisation.
            if (!seen || reach <= 0.0f)
                u.allowed = {};
            else if (behind)
                u.allowed = {0, 0, width, height};
            else
                u.allowed = {static_cast<int>(std::floor(left)) - 2, static_cast<int>(std::floor(top)) - 2,
                             static_cast<int>(std::ceil(right)) + 3, static_cast<int>(std::ceil(bottom)) + 3};
            units.push_back(u);
        }
        return units;
    }

private:
    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<PictureRenderer> renderer_;
    brktest::RecordingAudioDevice audio_;
    CSavegameCatalogue setup_;
    std::unique_ptr<rts_layout_c> level_;
    float time_ = 0.0f;
    bool first_ = true;
};

// What the markers changed in one picture.
struct MarkerChanges {
    long changed = 0; // pixels
    long outside = 0; // pixels in no unit's box
    int firstX = -1, firstY = -1;
    double whiteUpperHalf = 0; // share of the upper half pure white, with the markers
};

MarkerChanges CompareUnmarked(const Picture& with, const Picture& without, const std::vector<UnitOnScreen>& units)
{
    MarkerChanges c;
    long white = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const std::uint8_t* p = with.At(x, y);
            if (y < with.height / 2 && p[0] == 255 && p[1] == 255 && p[2] == 255)
                ++white;
            if (PixelChange(with, without, x, y) < kChanged)
                continue;
            ++c.changed;
            const bool inside = std::any_of(units.begin(), units.end(),
                                            [&](const UnitOnScreen& u) { return u.allowed.Contains(x, y); });
            if (!inside && c.outside++ == 0)
                c.firstX = x, c.firstY = y;
        }
    c.whiteUpperHalf = static_cast<double>(white) / (static_cast<double>(with.width) * (with.height / 2));
    return c;
}

// The box of the changed pixels, empty when none changed.
PixelBox ChangedBox(const Picture& with, const Picture& without)
{
    PixelBox box{with.width, with.height, 0, 0};
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (PixelChange(with, without, x, y) >= kChanged)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box;
}

class HighlightPicture : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightPicture, MarkersStayAboutTheirUnits)
{
    const HighlightCase& c = GetParam();
    const std::string name =
        std::string(c.world.name) + "_" + std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
    const std::string folder = std::string(BRK_BINARY_DIR) + "/screenshots/highlight";
    CArchivePair archives(kHighlightArchive.c_str(), nullptr);
    HighlightedLevel level(c.world.level, c.size.width, c.size.height);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    ASSERT_NE(level.Level().get_active_environment(), nullptr);
    ASSERT_NE(level.Highlight(), nullptr) << "no highlight window in " << c.world.level;
    ASSERT_TRUE(level.Level().get_highlight());

    // A moment's picture against the same frame without the markers: every changed pixel in a unit's
    // box. The pictures of a moment that fails are kept.
    auto check = [&](const char* moment, bool flash, const Picture& without) {
        const Picture with = level.Draw();
        const std::vector<UnitOnScreen> units = level.Units(flash);
        const MarkerChanges changes = CompareUnmarked(with, without, units);
        std::printf("%s %s: %.3f %% of the picture changed, %ld pixels outside the units' boxes; the upper half "
                    "%.3f %% pure white\n",
                    name.c_str(), moment, 100.0 * changes.changed / (with.width * with.height), changes.outside,
                    100.0 * changes.whiteUpperHalf);
        if (changes.outside > 0) {
            const std::string stem = folder + "/" + name + "_" + moment;
            SavePicture(with, stem + ".png");
            SavePicture(ChangeMask(with, without), stem + "_changed.png");
            ADD_FAILURE() << moment << ": " << changes.outside << " of " << changes.changed
                          << " changed pixels lie outside every unit's box, the first at (" << changes.firstX << ", "
                          << changes.firstY << "); see " << stem << "_changed.png";
        }
        return units;
    };

    // The level's opening flash, a third of the way through its 0.6 s: against the frame without the
    // highlight window (it draws the flash with the switch off too).
    ASSERT_TRUE(level.PlayUntil(0.2f));
    ASSERT_TRUE(level.Highlight()->is_flashing());
    check("opening_flash", true, level.DrawWithoutHighlightWindow());
    // Past it, against the switch off.
    ASSERT_TRUE(level.PlayUntil(1.0f));
    ASSERT_FALSE(level.Highlight()->is_flashing());
    check("after_opening", false, level.DrawSwitchedOff());
    // Insert switches it off, and once that flash has passed, on again: the switch-on flash, against the
    // frame without any marker (as with the switch left off), and the frames past it.
    level.PressInsert();
    ASSERT_FALSE(level.Level().get_highlight());
    ASSERT_TRUE(level.PlayUntil(2.0f));
    level.PressInsert();
    ASSERT_TRUE(level.Level().get_highlight());
    ASSERT_TRUE(level.PlayUntil(2.2f));
    ASSERT_TRUE(level.Highlight()->is_flashing());
    check("switch_on_flash", true, level.DrawWithoutHighlightWindow());
    ASSERT_TRUE(level.PlayUntil(3.0f));
    ASSERT_FALSE(level.Highlight()->is_flashing());
    check("after_switch_on", false, level.DrawSwitchedOff());
    // The camera pulled back 500 units along its view (as a recorded camera line places it), so that
    // the units look small: a unit less than a fiftieth of the screen's height across shows its marker
    // about it.
    rts_environment_c& environment = level.Environment();
    environment.update_camera(environment.get_camera_position() - environment.get_camera_direction() * 500.0f,
                              environment.get_camera_rotation(), 0.0f);
    ASSERT_TRUE(level.PlayUntil(3.2f));
    const Picture off = level.DrawSwitchedOff();
    const std::vector<UnitOnScreen> units = check("far_view", false, off);
    // Each small unit's own marker: with the window stopped (the markers stay as it left them), the
    // change that hiding that one marker makes.
    level.Highlight()->deactivate();
    const Picture marked_all = level.Draw();
    Picture shown = marked_all;
    int distant = 0, marked = 0;
    for (const UnitOnScreen& u : units) {
        if (!u.inView || !(u.width < c.size.height / 50.0f))
            continue;
        ++distant;
        u.unit->update_indicator(0.0f, 0.0f);
        Picture hidden = level.Draw();
        const PixelBox marker = ChangedBox(shown, hidden);
        shown = std::move(hidden);
        // About the unit: beyond its own width on both sides.
        const bool around = marker.left < u.x - 0.5f * u.width && marker.right > u.x + 0.5f * u.width;
        marked += around ? 1 : 0;
        std::printf("  %s (Priority %.0f) %.1f px across: its marker %d x %d px%s\n", u.unit->get_name().c_str(),
                    u.unit->get_priority(), u.width, std::max(0, marker.Width()),
                    std::max(0, marker.bottom - marker.top), around ? "" : ", not about it");
    }
    EXPECT_GT(distant, 0) << "no unit looks small from the far view";
    if (distant > 0 && marked == 0) {
        SavePicture(marked_all, folder + "/" + name + "_far_view.png");
        ADD_FAILURE() << "none of the " << distant << " units that look small shows a marker about it; see " << folder
                      << "/" << name << "_far_view.png";
    }
}

std::vector<HighlightCase> HighlightCases()
{
    const MarkedWorld worlds[] = {
        {"highland", "vav_02"}, {"dunes", "vav_03"}, {"glacier", "vav_mp_01"}, {"crater", "stone_09"}};
    const ScreenSize sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};
    std::vector<HighlightCase> cases;
    for (const MarkedWorld& w : worlds)
        for (const ScreenSize& s : sizes)
            cases.push_back({w, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Worlds, HighlightPicture, ::testing::ValuesIn(HighlightCases()),
                         [](const ::testing::TestParamInfo<HighlightCase>& info) {
                             return std::string(info.param.world.name) + "_" + std::to_string(info.param.size.width) +
                                    "x" + std::to_string(info.param.size.height);
                         });

} // namespace
