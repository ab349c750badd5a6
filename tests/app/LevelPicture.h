#pragma once
// A level played in the test's own process as the game program plays it (frames of a player's 0.05 s,
// the level's windows and scenes drawn by the game's OpenGL renderer on the offscreen video driver), each
// picture read back before its buffers are swapped, for the tests that look at what a HUD element draws:
// the frame drawn again as it stands with a part of it left out gives what that part changed.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDrawing.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "interface/Overlays.h"
#include "interface/Readouts.h"
#include "platform/window/Window.h"
#include "tests/app/PictureRenderer.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/support/PngPicture.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace brktest {

// A pixel's change between two pictures: the sum of its channels' differences.
inline int PixelChange(const Picture& a, const Picture& b, int x, int y)
{
    const std::uint8_t* p = a.At(x, y);
    const std::uint8_t* q = b.At(x, y);
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

// A pixel's change in colour: the largest of its channels' differences, in grey levels.
inline int PixelColourChange(const Picture& a, const Picture& b, int x, int y)
{
    const std::uint8_t* p = a.At(x, y);
    const std::uint8_t* q = b.At(x, y);
    return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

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
    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<PictureRenderer> renderer_;
    RecordingAudioDevice audio_;
    CSavegameCatalogue setup_;
    std::unique_ptr<rts_layout_c> level_;
    float time_ = 0.0f;
    bool first_ = true;
};

} // namespace brktest
