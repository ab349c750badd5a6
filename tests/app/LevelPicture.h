#pragma once
// A level played in the test's own process as the game program plays it (frames of a player's 0.05 s,
// the level's windows and scenes drawn by the game's OpenGL renderer on the offscreen video driver), each
// picture read back before its buffers are swapped, for the tests that look at what a HUD element draws:
// the frame drawn again as it stands with a part of it left out gives what that part changed.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDrawing.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "interface/Overlays.h"
#include "interface/Readouts.h"
#include "interface/Selection.h"
#include "platform/window/Window.h"
#include "tests/app/PictureRenderer.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/support/PictureMeasures.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ScreenSize.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace brktest {

// The game's archive as the build makes it, and the recording `./run` replays into VAV 1, which selects
// the player's army of five with the lasso during the opening.
inline const std::string kGameArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
inline const std::string kSelectArmy = std::string(BRK_SOURCE_DIR) + "/tools/run/select-army.rec";

inline bool SavePicture(const Picture& p, const std::string& file)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    image_c image(p.width, p.height, IMAGE_FORMAT_RGB);
    for (int y = 0; y < p.height; ++y)
        std::memcpy(image.row(y), p.At(0, y), static_cast<std::size_t>(p.width) * 3);
    return image_save_png(image, file.c_str());
}

// The changed pixels (`changed` answers for a pixel) in white over the picture without them, darkened.
template <class Changed> Picture ChangeMask(const Picture& with, const Picture& without, Changed changed)
{
    Picture mask = without;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            std::uint8_t* p = &mask.rgb[(static_cast<std::size_t>(y) * with.width + x) * 3];
            const bool on = changed(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = on ? 255 : static_cast<std::uint8_t>(p[k] / 4);
        }
    return mask;
}

// A failing check's pictures kept: the frame as STEM.png, and as STEM_changed.png the pixels that change
// from `without` to it (by more than `threshold` grey levels in some channel, by anything when it is
// negative) in white over the frame without them, darkened.
inline void KeepPictures(const std::string& stem, const Picture& with, const Picture& without, int threshold = -1)
{
    SavePicture(with, stem + ".png");
    SavePicture(ChangeMask(with, without,
                           [&](int x, int y) {
                               return threshold < 0 ? PixelChange(with, without, x, y) > 0
                                                    : PixelColourChange(with, without, x, y) > threshold;
                           }),
                stem + "_changed.png");
}

// A level of one of the game's worlds as the tests of what a selection shows play it (a campaign level, or
// a multiplayer map played by itself on its largest forces): when the opening's objectives have gone from
// the field, and the lasso's drag (from, to; window units) over the player's objects the view then shows.
struct LassoedWorld {
    const char* name;
    const char* level;
    bool multiplayer;
    float settled;
    float drag[4];
};

inline void PrintTo(const LassoedWorld& w, std::ostream* out) { *out << w.name; }

// A level played in this process on the picture renderer.
class PicturedLevel {
public:
    static constexpr float kPlayerFrame = 0.05f;

    // `highlight`: the options screen's HIGHLIGHT ticked. `replay`: a recording the level's input player
    // replays (as the program's --replay adds it), none when empty. `multiplayer`: a multiplayer map
    // played as the program's --level plays one, with these options of the lobby (its size, ...).
    PicturedLevel(const std::string& layout, int width, int height, bool highlight, const std::string& replay = "",
                  const CGameOptions* multiplayer = nullptr)
        : window_(plat::CreateGameWindow("level pictures", width, height, false))
    {
        if (window_ == nullptr)
            return;
        renderer_ = std::make_unique<PictureRenderer>(window_, width, height);
        audio_.log.recording = false;
        setup_.options.highlight = highlight ? 1 : 0;
        if (multiplayer != nullptr) {
            setup_.kind = GAME_KIND_MULTIPLAYER;
            setup_.game_options = *multiplayer;
        }
        startup::register_all();
        level_ = std::make_unique<rts_layout_c>(layout.c_str(), renderer_.get(), &audio_, nullptr, &setup_,
                                                DefaultHotkeys().data(), "text\\charset.txt");
        level_->load((layout + ".layout").c_str());
        // As the program starts it: a level's script chooses the environment shown, else its first.
        if (level_->get_level_manager() == nullptr && level_->get_active_environment() == nullptr &&
            !level_->environments().empty())
            level_->set_active_environment(level_->environments().front().get());
        if (!replay.empty())
            level_->execute_command(("AddWindow Replay UI_PLAYER \"" + replay + "\"").c_str());
        level_->activate();
    }
    // The level of a world, at a size.
    PicturedLevel(const LassoedWorld& world, const ScreenSize& size)
        : PicturedLevel(world.level, size.width, size.height, false, "", world.multiplayer ? &LargestForces() : nullptr)
    {}
    ~PicturedLevel()
    {
        level_.reset();
        renderer_.reset();
        if (window_ != nullptr)
            plat::DestroyGameWindow(window_);
    }
    PicturedLevel(const PicturedLevel&) = delete;
    PicturedLevel& operator=(const PicturedLevel&) = delete;

    bool Open() const { return level_ != nullptr; }
    rts_layout_c& Level() { return *level_; }
    rts_environment_c& Environment() { return *level_->get_active_environment(); }
    float Time() const { return time_; }
    int Width() const { return renderer_->picture.width; }
    int Height() const { return renderer_->picture.height; }

    // Frames of a player's 0.05 s until `time`, the scenes drawn only in the last, or in none when
    // `draw_last` is false (the others run the world and the windows the same, as the program's
    // --draw-every does).
    bool PlayUntil(float time, bool draw_last = true)
    {
        while (time_ + 0.5f * kPlayerFrame < time || first_) {
            const float step = first_ ? 0.0f : kPlayerFrame;
            first_ = false;
            time_ += step;
            set_scenes_drawing(draw_last && time_ + 0.5f * kPlayerFrame >= time);
            const bool on = level_->update(time_, step);
            if (on)
                level_->render(time_, step, 0.0f);
            set_scenes_drawing(true);
            if (!on)
                return false;
        }
        return true;
    }
    // A drag of the left button as a player's hand makes it: the pointer to (x0, y0) (window units), a
    // frame, the button pressed and the pointer led to (x1, y1) over four frames, the button still held.
    // The frames are drawn in none. False when the level ends.
    bool DragHeld(float x0, float y0, float x1, float y1)
    {
        level_->mouse_move(x0, y0, 0.0f, 0.0f);
        if (!PlayUntil(time_ + kPlayerFrame, false))
            return false;
        level_->left_button_down();
        for (int k = 1; k <= 4; ++k) {
            const float f = static_cast<float>(k) / 4.0f;
            level_->mouse_move(x0 + f * (x1 - x0), y0 + f * (y1 - y0), 0.0f, 0.0f);
            if (!PlayUntil(time_ + kPlayerFrame, false))
                return false;
        }
        return true;
    }
    // The world's level played until its opening has settled, and the lasso dragged over the player's
    // objects there and let go, which selects them. False when the level ends.
    bool LassoOnceSettled(const LassoedWorld& world)
    {
        if (!PlayUntil(world.settled, false) || !DragHeld(world.drag[0], world.drag[1], world.drag[2], world.drag[3]))
            return false;
        level_->left_button_up();
        return true;
    }
    // The objects of the shown environment the player has selected.
    std::vector<rts_object_c*> Selected()
    {
        std::vector<rts_object_c*> selected;
        for (rts_object_c* o = Environment().get_head(); o != nullptr; o = o->get_next())
            if (hud_selection::is_selected(o))
                selected.push_back(o);
        return selected;
    }
    // A key pressed and let go, as the main window hands it to the level.
    void PressKey(std::uint32_t code)
    {
        level_->key_down(code);
        level_->key_up(code);
        level_->key_hit(code);
    }
    // The frame drawn again as it stands (no time passes): the picture.
    const Picture& Draw()
    {
        level_->render(time_, 0.0f, 0.0f);
        return renderer_->picture;
    }
    // The frame drawn with the shown objects of `scene` that `leave_out` answers for taken out of it (so
    // that the HUD's updates the drawing runs cannot show them again); then put back.
    template <class LeaveOut> Picture DrawWithout(scene_c& scene, LeaveOut leave_out)
    {
        std::vector<geom_object_c*> out;
        for (geom_object_c* o = scene.objects().head(); o != nullptr; o = o->next)
            if ((o->flags & OBJECT_SHOWN) != 0 && leave_out(*o))
                out.push_back(o);
        for (geom_object_c* o : out)
            scene.unlink_object(o);
        Picture picture = Draw();
        for (geom_object_c* o : out)
            scene.insert_object(o);
        return picture;
    }
    // The same with the objects named one of `names` left out.
    Picture DrawWithout(scene_c& scene, const std::vector<std::string>& names)
    {
        return DrawWithout(scene, [&](const geom_object_c& o) {
            return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return o.has_name(n.c_str()); });
        });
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
    // The meters' bars hidden for good: each drawing of a frame runs the HUD's updates with the level's
    // last step, so a meter still moving towards its value stands a little higher at every drawing of
    // the same frame, which a comparison of two drawings would take for a change of what it looks at.
    void HideMeters()
    {
        if (auto* meters = dynamic_cast<rts_meter_c*>(Environment().hud().find_or_null("Meters")))
            for (scene_c* scene : {meters->get_power_scene(), meters->get_charge_scene()})
                for (geom_object_c* o = scene != nullptr ? scene->objects().head() : nullptr; o != nullptr; o = o->next)
                    o->flags &= ~OBJECT_SHOWN;
    }
    rts_highlight_c* Highlight()
    {
        return dynamic_cast<rts_highlight_c*>(Environment().hud().find_or_null("Highlight"));
    }

private:
    // A multiplayer map's lobby options for its largest forces.
    static const CGameOptions& LargestForces()
    {
        static const CGameOptions options = [] {
            CGameOptions o;
            o.size = 2;
            return o;
        }();
        return options;
    }

    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<PictureRenderer> renderer_;
    RecordingAudioDevice audio_;
    CSavegameCatalogue setup_;
    std::unique_ptr<rts_layout_c> level_;
    float time_ = 0.0f;
    bool first_ = true;
};

// VAV 1 played at the parameter's size with the recording `./run` replays, which has selected the
// player's army of five once the opening is over (5 s in): for the tests of what the HUD's marks and the
// world overlays show of that army.
class ArmyPicture : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(level.Open()) << plat::LastVideoError();
        ASSERT_NE(level.Level().get_active_environment(), nullptr);
        ASSERT_TRUE(level.PlayUntil(5.0f, false));
        army = level.Selected();
        ASSERT_EQ(army.size(), 5u) << "the recording selects the army of five";
    }

    const ScreenSize size = GetParam();
    CArchivePair archives{kGameArchive.c_str(), nullptr};
    PicturedLevel level{"vav_01", size.width, size.height, false, kSelectArmy};
    std::vector<rts_object_c*> army;
};

// Frames until `time`, none of them drawn: for checks that draw the frames they look at themselves.
inline bool Play(PicturedLevel& level, float time) { return level.PlayUntil(time, false); }

} // namespace brktest
