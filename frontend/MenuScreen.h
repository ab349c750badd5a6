#pragma once
// The framework shared by every menu screen: a full-screen dialog whose look comes wholly from the
// menu script. The screen asks the script by procedure name for its 640 x 480 frame picture and for
// the place and pictures of each control, centres the frame on the display and paints it over black.
//
// Positions the script gives are pixels of the frame; the frame's origin on the display is
// ((width - 640) / 2, (height - 480) / 2) in whole pixels, and a script position is added to it and
// truncated toward zero. A query that fails leaves its control without pictures (undrawn); a missing
// frame picture leaves the frame black.
//
// A script error (a CScriptException) in the menu or loader scripts is fatal with module "RTS", the
// script's path as location and the error's description: the program cannot show its menus without
// them, and the exception must not unwind through the shell.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "base/strings/CStr.h"
#include "frontend/Dib.h"
#include "frontend/MenuBitmapControl.h"
#include "platform/ui/Dialog.h"
#include "script/ScriptException.h"
#include "script/ScriptHost.h"

class CAudioDevice;
class CMenuEditBox;
class CMenuListBox;
class CMenuSlider;
class CSavegameCatalogue;
class CScriptHost;
class CSound;
class CSoundStream;

// The size of the frame the menu script lays out.
constexpr int kMenuFrameWidth = 640;
constexpr int kMenuFrameHeight = 480;
// The cursor resource the shell passes.
constexpr int kMenuCursor = 902;

// The frame origin on a display of that size.
plat::ui::Point MenuFrameOrigin(int displayWidth, int displayHeight);
// The size of the menus' own screen on a window of that size: a window larger than the frame both ways
// gets a screen of the window's shape whose shorter side is the frame's (480 high on a wide window, 640
// wide on a tall one), drawn stretched over the window, so that the frame fills the window's height (or
// width) with its aspect kept; a smaller window keeps its own size (the frame at its pixel size).
plat::ui::Point MenuScreenSize(int windowWidth, int windowHeight);
// A script position on the frame: origin + position, truncated toward zero.
int MenuPosition(int origin, float position);

// The fatal error of a script error: module "RTS", the script's path, the error's text with its place
// first (as a level's script errors read).
[[noreturn]] void ReportScriptError(const char* scriptPath, const CScriptException& error);
// Runs `f`, turning a script error into that fatal error.
template <class F> auto GuardScript(const char* scriptPath, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const CScriptException& error) {
        ReportScriptError(scriptPath, error);
    }
}

// Remembers which file a host loaded, for the fatal reports of the screens that borrow it.
void RememberScriptPath(const CScriptHost* host, const char* path);
void ForgetScriptPath(const CScriptHost* host);
// The remembered path, else the host's script directory.
CStr ScriptPathOf(const CScriptHost* host);

// Loads and runs a script into `host` (guarded, under the game's step budget) and remembers its path.
void LoadMenuScript(CScriptHost& host, const char* path);

// One query of the menu script: the procedure's result storage and its argument storages, each of the
// exact type of its parameter. Answers whether the call succeeded; a script error is fatal.
template <class... Args> bool MenuQuery(CScriptHost* host, const char* name, void* result, Args*... args)
{
    if (host == nullptr)
        return false;
    const CStr path = ScriptPathOf(host);
    return GuardScript(path.c_str(), [&] {
        return CScriptHost::RunProcedure(host, CStr(name), result, static_cast<void*>(args)...,
                                         static_cast<void*>(nullptr));
    });
}

// The file a menu script names, relative to its folder `directory` (which ends in a backslash): each
// leading "..\" climbs one folder, as names do in the file layer, so the script can name files beside
// its own folder (the game's music). Climbing above the root keeps the root.
CStr MenuFilePath(const CStr& directory, const CStr& name);

// Loads `directory + file` into a shared menu bitmap (null for an empty name).
CMenuBitmap LoadMenuBitmap(CDib& image, const CStr& directory, const CStr& file);

// The music and the click of a screen (any may be null); a screen never owns them unless it says so.
struct MenuSounds {
    CAudioDevice* audio = nullptr;
    CSoundStream* music = nullptr;
    CSound* click = nullptr;
};

class CMenuScreen : public plat::ui::Dialog {
public:
    // Asks "getModelResolution" at once.
    CMenuScreen(const plat::ui::DialogTemplate* dialogTemplate, plat::ui::Window* parent, CScriptHost* host,
                CSavegameCatalogue* setup, int cursorId, const MenuSounds& sounds);
    ~CMenuScreen() override;

    // The screen's builders (answer whether the script's queries succeeded). LoadFrameBitmap fills the
    // screen's frame, or `target` when given; with `needFound` the script's answer must be nonzero too.
    bool LoadFrameBitmap(const char* frame, int variant, CMenuBitmap* target = nullptr, bool needFound = false);
    bool CreateFrameButtons(const char* frame, const char* control, CMenuButton& button, int x0, int y0);
    bool CreateFrameListBox(const char* frame, const char* control, CMenuListBox& list, CMenuSlider& thumb,
                            bool horizontalThumb, int x0, int y0);
    bool CreateFrameEditBox(const char* frame, const char* control, CMenuEditBox& edit, int x0, int y0);
    // Makes a control of the screen as a child window (its builder places and sizes it).
    void AddControl(plat::ui::Window& control, int id);
    // The template of a screen: a caption only.
    static const plat::ui::DialogTemplate* Template(int id);

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    plat::ui::Point Origin() const { return {x0_, y0_}; }
    int ModelWidth() const { return modelWidth_; }
    int ModelHeight() const { return modelHeight_; }
    const std::uint8_t* SoundsEnabledByte() const { return &soundsEnabled_; }
    bool SoundsEnabled() const { return soundsEnabled_ != 0; }
    bool HasFrameBitmap() const { return frameBitmap_ != nullptr; }
    CScriptHost* GetHost() const { return host_; }
    CSavegameCatalogue* GetSetup() const { return setup_; }
    const MenuSounds& Sounds() const { return sounds_; }
    // The script path used in fatal reports.
    void SetScriptPath(const CStr& path) { scriptPath_ = path; }
    const CStr& ScriptPath() const { return scriptPath_; }

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

protected:
    // The common start of OnInitDialog: the cursor, the display size and the frame origin.
    void InitScreen();
    // Covers the display, above the other windows.
    void PlaceFullScreen(bool topmost = true);
    // Makes a button on the frame and gives it the sounds (see GiveSounds).
    bool BuildButton(const char* frame, const char* control, CMenuButton& button, int id, bool useEnabledByte = true);
    // Gives a button the click sound and the sounds-enabled byte (null: it always sounds).
    void GiveSounds(CMenuButton& button, bool useEnabledByte = true);
    // Black over the whole window, then the frame at the origin.
    virtual void PaintScreen(plat::ui::Canvas& dc);
    // Runs a sub-screen with sounds off; answers its code.
    template <class F> int RunSubScreen(F&& f)
    {
        soundsEnabled_ = 0;
        const int code = f();
        soundsEnabled_ = 1;
        return code;
    }
    // Whether the desktop asked the program to close (every modal loop ends then).
    bool CloseRequested() const;
    // The music timer `id` (every 100 ms, killed with the window): its first tick plays the music,
    // calling OnMusicStart first; every later tick feeds the stream. A screen with music starts it in
    // OnInitDialog.
    void StartMusicTimer(std::uintptr_t id);
    // Whether the music timer has ticked once (the music was started when there is any).
    bool MusicStarted() const { return musicStarted_; }
    // Called on the music timer's first tick just before the music plays (only when there is music).
    virtual void OnMusicStart() {}

    CScriptHost* host_;
    CSavegameCatalogue* setup_;
    int cursorId_;
    MenuSounds sounds_;
    CStr scriptPath_;
    int modelWidth_ = 0;
    int modelHeight_ = 0;
    int screenWidth_ = kMenuFrameWidth;
    int screenHeight_ = kMenuFrameHeight;
    int x0_ = 0;
    int y0_ = 0;
    CDib image_;
    CMenuBitmap frameBitmap_;
    bool firstPaint_ = true;
    std::uint8_t soundsEnabled_ = 1;

private:
    void OnMusicTimer();

    std::uintptr_t musicTimer_ = 0;
    bool musicTimerSet_ = false;
    bool musicStarted_ = false;
};

// Places a slider made from the script at (x, y) with the size of its track bitmap.
void PlaceSlider(CMenuSlider& slider, const CMenuBitmap& track, int x, int y);

// The menu music: the script's file (answered by `nameQuery`) as an Ogg stream with the menu's stream
// arguments, its loop time (`loopQuery`) and the music volume. Null without an audio device or when
// the script names no file.
CSoundStream* MakeMenuMusic(CAudioDevice* audio, CScriptHost* host, const char* nameQuery, const char* loopQuery,
                            float musicVolume);
// The click: "getClickName"'s file as a sound source at the effects volume; null as above.
CSound* MakeMenuClick(CAudioDevice* audio, CScriptHost* host, float effectsVolume);
