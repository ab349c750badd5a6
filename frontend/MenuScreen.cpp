/*
 * Provides the helpers that the menu screens share, and CMenuScreen, their base dialog. The free
 * functions place the menu frame in the display, resolve script-relative file names, load bitmaps,
 * load and check menu scripts, and create the music stream and the click sound. A screen calls
 * InitScreen to learn the screen size and the frame origin. It then builds each control by
 * querying the script host with the frame and control names and placing the result relative to
 * that origin. WindowProc paints black with the frame bitmap over it, keeps the cursor set and,
 * once StartMusicTimer has run, drives the music from a timer.
 */
#include "frontend/MenuScreen.h"

#include <cmath>
#include <map>
#include <string>

#include "base/errors/ErrorLog.h"
#include "frontend/MenuEditBox.h"
#include "frontend/MenuListBox.h"
#include "frontend/MenuSlider.h"
#include "audio/AudioDevice.h"
#include "audio/AudioVolume.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "platform/ui/Desktop.h"
#include "script/ScriptProcedure.h"

using namespace plat::ui;

namespace {

std::map<const CScriptHost*, std::string>& ScriptPaths()
{
    // Maps each script host to the path it was loaded from; an entry stays until ForgetScriptPath
    // removes it.
    static std::map<const CScriptHost*, std::string> paths;
    return paths;
}

// Keeps only the low eight bits of the script's value, so 300 becomes 44.
std::uint8_t ColourByte(std::int32_t v) { return static_cast<std::uint8_t>(v); }

} // namespace

Point MenuFrameOrigin(int displayWidth, int displayHeight)
{
    // Centres the frame in the display; a display smaller than the frame gives a negative origin.
    return {(displayWidth - kMenuFrameWidth) / 2, (displayHeight - kMenuFrameHeight) / 2};
}

Point MenuScreenSize(int windowWidth, int windowHeight)
{
    // A window that is no wider or no taller than the frame is used at its own size.
    if (windowWidth <= kMenuFrameWidth || windowHeight <= kMenuFrameHeight)
        return {windowWidth, windowHeight};
    // The smaller of the two scales fits the frame; the screen is the window divided by it, rounded.
    const long long w = windowWidth, h = windowHeight;
    if (w * kMenuFrameHeight >= h * kMenuFrameWidth) // as wide as 4:3 or wider: the height fits
        return {static_cast<int>((w * kMenuFrameHeight + h / 2) / h), kMenuFrameHeight};
    return {kMenuFrameWidth, static_cast<int>((h * kMenuFrameWidth + w / 2) / w)};
}

int MenuPosition(int origin, float position)
{
    // Truncates toward zero: an origin of 80 with a position of 12.7 gives 92.
    return static_cast<int>(std::trunc(static_cast<float>(origin) + position));
}

void ReportScriptError(const char* scriptPath, const CScriptException& error)
{
    const CStr description = error.GetPlacedText();
    ErrorLog::FatalNoReturn("RTS", scriptPath, description.c_str());
}

void RememberScriptPath(const CScriptHost* host, const char* path) { ScriptPaths()[host] = path ? path : ""; }

void ForgetScriptPath(const CScriptHost* host) { ScriptPaths().erase(host); }

CStr ScriptPathOf(const CScriptHost* host)
{
    const auto it = ScriptPaths().find(host);
    if (it != ScriptPaths().end())
        return CStr(it->second.c_str());
    // Without a remembered path the host's script directory is returned, and an empty string is
    // returned when there is no host either.
    return host != nullptr ? host->GetScriptDirectory() : CStr();
}

void LoadMenuScript(CScriptHost& host, const char* path)
{
    // The path is recorded before loading, so it is already known while the script loads and runs.
    RememberScriptPath(&host, path);
    // Under the game's budget a menu's call that never returns is an error, and reads the stop flag.
    host.GetProgram()->SetStepBudget(kScriptGameStepBudget);
    GuardScript(path, [&] {
        host.Load(path);
        host.CompileAndRun();
        return 0;
    });
    // A script that answers none of the screens' queries (an empty or cut file) would leave every
    // screen without pictures or controls, and nothing to click: it is refused, named.
    static const char* const kQueries[] = {
        "getModelResolution", "getBitmapForFrame", "getButtonData",      "getButtonTextures",
        "getEditBoxData",     "getListboxData",    "getListboxFontInfo", "getSliderData",
        "getClickName",       "getMusicName",      "getStringLocalize",  "getGfxInfo",
    };
    // The script is accepted as soon as it defines one of the queries as a script procedure; only
    // when it defines none does ErrorLog::FatalNoReturn name the path.
    for (const char* query : kQueries) {
        const CScriptProcedure* procedure = host.GetProgram()->FindProcedure(query);
        if (procedure != nullptr && procedure->kind == kScriptProcedureScript)
            return;
    }
    ErrorLog::FatalNoReturn("RTS", path, "The script defines none of the queries the menus make!");
}

CStr MenuFilePath(const CStr& directory, const CStr& name)
{
    std::string folder = directory.c_str();
    std::string file = name.c_str();
    while (file.rfind("..\\", 0) == 0) {
        file.erase(0, 3);
        const std::size_t cut = folder.size() >= 2 ? folder.find_last_of('\\', folder.size() - 2) : std::string::npos;
        if (cut != std::string::npos)
            folder.resize(cut + 1);
    }
    return CStr((folder + file).c_str());
}

CMenuBitmap LoadMenuBitmap(CDib& image, const CStr& directory, const CStr& file)
{
    // An empty name, or a file that fails to load, gives a null bitmap, which callers treat as
    // absent.
    if (file.IsEmpty())
        return nullptr;
    const CStr path = MenuFilePath(directory, file);
    if (!image.Load(path.c_str(), 0))
        return nullptr;
    return CMenuBitmap(image.CreateBitmap(0).release());
}

// ---- CMenuScreen ------------------------------------------------------------------------------------

CMenuScreen::CMenuScreen(const DialogTemplate* dialogTemplate, Window* parent, CScriptHost* host,
                         CSavegameCatalogue* setup, int cursorId, const MenuSounds& sounds)
    : Dialog(dialogTemplate, parent), host_(host), setup_(setup), cursorId_(cursorId), sounds_(sounds)
{
    // The model resolution is asked for only once, during construction.
    MenuQuery(host_, "getModelResolution", nullptr, &modelWidth_, &modelHeight_);
}

CMenuScreen::~CMenuScreen() { DestroyWindow(); }

bool CMenuScreen::CloseRequested() const
{
    // A screen not yet attached to a desktop falls back to the current desktop.
    const Desktop* desktop = GetDesktop() != nullptr ? GetDesktop() : Desktop::Current();
    return desktop != nullptr && desktop->IsCloseRequested();
}

void CMenuScreen::InitScreen()
{
    if (Desktop* desktop = GetDesktop()) {
        desktop->SetCursor(cursorId_);
        // Without a desktop the previous screen size is kept, and the origin is computed from that
        // size.
        screenWidth_ = desktop->GetScreenWidth();
        screenHeight_ = desktop->GetScreenHeight();
    }
    const Point origin = MenuFrameOrigin(screenWidth_, screenHeight_);
    x0_ = origin.x;
    y0_ = origin.y;
}

void CMenuScreen::PlaceFullScreen(bool topmost)
{
    // The dialog layer's windows have no border to hide: the screen covers the display exactly.
    MoveWindow(0, 0, screenWidth_, screenHeight_, true);
    if (topmost)
        SetTopmost(true);
}

// Controls are created with an empty rectangle; their own placing code moves them later.
void CMenuScreen::AddControl(Window& control, int id) { control.Create(this, id, {0, 0, 0, 0}); }

void PlaceSlider(CMenuSlider& slider, const CMenuBitmap& track, int x, int y)
{
    slider.SetPosition(x, y);
    // The slider sizes itself to its track when first painted; it must have an area to be painted in.
    if (track && slider.IsCreated())
        slider.MoveWindow(x, y, track->Width(), track->Height(), true);
}

void CMenuScreen::GiveSounds(CMenuButton& button, bool useEnabledByte)
{
    // With useEnabledByte the button shares the screen's soundsEnabled_ byte; otherwise it gets no
    // such byte.
    button.SetSounds(sounds_.click, nullptr, useEnabledByte ? &soundsEnabled_ : nullptr);
}

bool CMenuScreen::BuildButton(const char* frame, const char* control, CMenuButton& button, int id, bool useEnabledByte)
{
    // The window is created before the script data is applied, and the sounds are given even when
    // the queries failed.
    AddControl(button, id);
    const bool built = CreateFrameButtons(frame, control, button, x0_, y0_);
    GiveSounds(button, useEnabledByte);
    return built;
}

bool CMenuScreen::LoadFrameBitmap(const char* frame, int variant, CMenuBitmap* target, bool needFound)
{
    CStr frameName(frame);
    std::int32_t variantWord = variant;
    std::int32_t found = 0;
    CStr file;
    if (!MenuQuery(host_, "getBitmapForFrame", &found, &frameName, &variantWord, &file))
        return false;
    // With needFound, a zero found flag from the script counts as failure, even when a file name
    // came back.
    if (needFound && found == 0)
        return false;
    CMenuBitmap bitmap = LoadMenuBitmap(image_, host_->GetScriptDirectory(), file);
    if (!bitmap)
        return false;
    (target != nullptr ? *target : frameBitmap_) = std::move(bitmap);
    return true;
}

bool CMenuScreen::CreateFrameButtons(const char* frame, const char* control, CMenuButton& button, int x0, int y0)
{
    CStr frameName(frame);
    CStr controlName(control);
    float x = 0, y = 0, extra1 = 0, extra2 = 0;
    if (!MenuQuery(host_, "getButtonData", nullptr, &frameName, &controlName, &x, &y, &extra1, &extra2))
        return false;
    CStr normal, highlighted, mask, disabled;
    if (!MenuQuery(host_, "getButtonTextures", nullptr, &frameName, &controlName, &normal, &highlighted, &mask,
                   &disabled))
        return false;
    const CStr directory = host_->GetScriptDirectory();
    CDib image;
    // One mask bitmap is shared by all three mask states; a missing file leaves that state without
    // a bitmap.
    CMenuBitmap maskBitmap = LoadMenuBitmap(image, directory, mask);
    button.SetBitmap(CMenuBitmapControl::kNormal, LoadMenuBitmap(image, directory, normal));
    button.SetBitmap(CMenuBitmapControl::kHighlighted, LoadMenuBitmap(image, directory, highlighted));
    button.SetBitmap(CMenuBitmapControl::kDisabled, LoadMenuBitmap(image, directory, disabled));
    button.SetBitmap(CMenuBitmapControl::kNormalMask, maskBitmap);
    button.SetBitmap(CMenuBitmapControl::kHighlightedMask, maskBitmap);
    button.SetBitmap(CMenuBitmapControl::kDisabledMask, maskBitmap);
    // Script positions are floats relative to the frame origin.
    button.SetPosition(MenuPosition(x0, x), MenuPosition(y0, y));
    return true;
}

bool CMenuScreen::CreateFrameListBox(const char* frame, const char* control, CMenuListBox& list, CMenuSlider& thumb,
                                     bool horizontalThumb, int x0, int y0)
{
    CStr frameName(frame);
    CStr controlName(control);
    float x = 0, y = 0, width = 0, height = 0, thumbX = 0, thumbY = 0;
    CStr track, knob, knobDragging, knobMask, knobMaskDragging;
    if (!MenuQuery(host_, "getListboxData", nullptr, &frameName, &controlName, &x, &y, &width, &height, &track, &knob,
                   &knobDragging, &knobMask, &knobMaskDragging, &thumbX, &thumbY))
        return false;
    const CStr directory = host_->GetScriptDirectory();
    CDib image;
    CMenuBitmap trackBitmap = LoadMenuBitmap(image, directory, track);
    thumb.Init(trackBitmap, LoadMenuBitmap(image, directory, knob), LoadMenuBitmap(image, directory, knobDragging),
               LoadMenuBitmap(image, directory, knobMask), LoadMenuBitmap(image, directory, knobMaskDragging),
               horizontalThumb);
    // The thumb has its own script position, independent of the list's rectangle.
    PlaceSlider(thumb, trackBitmap, MenuPosition(x0, thumbX), MenuPosition(y0, thumbY));
    list.SetRect(MenuPosition(x0, x), MenuPosition(y0, y), static_cast<int>(width), static_cast<int>(height));

    CStr face;
    std::int32_t fontHeight = 0, weight = 0;
    std::int32_t c[6] = {};
    // The font information is optional: if the query fails, the list keeps its default colours and
    // has no font, and it still counts as built. Of the six values, the first three are colour one
    // and the last three are colour two.
    if (MenuQuery(host_, "getListboxFontInfo", nullptr, &frameName, &controlName, &face, &fontHeight, &c[0], &c[1],
                  &c[2], &c[3], &c[4], &c[5], &weight)) {
        const std::uint8_t one[3] = {ColourByte(c[0]), ColourByte(c[1]), ColourByte(c[2])};
        const std::uint8_t two[3] = {ColourByte(c[3]), ColourByte(c[4]), ColourByte(c[5])};
        list.SetColours(one, two);
        list.SetFont(face.c_str(), fontHeight, weight, false);
    }
    return true;
}

bool CMenuScreen::CreateFrameEditBox(const char* frame, const char* control, CMenuEditBox& edit, int x0, int y0)
{
    CStr frameName(frame);
    CStr controlName(control);
    float x = 0, y = 0;
    CStr background, face;
    std::int32_t fontHeight = 0, weight = 0;
    std::int32_t c[6] = {};
    if (!MenuQuery(host_, "getEditBoxData", nullptr, &frameName, &controlName, &x, &y, &background, &face, &fontHeight,
                   &weight, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]))
        return false;
    CDib image;
    CMenuBitmap bitmap = LoadMenuBitmap(image, host_->GetScriptDirectory(), background);
    const int width = bitmap ? bitmap->Width() : 0;
    // The box takes the background bitmap's size; std::abs turns a negative height positive, and
    // no background gives a 0 by 0 box.
    const int height = bitmap ? std::abs(bitmap->Height()) : 0;
    edit.SetBackground(bitmap);
    edit.SetRect(MenuPosition(x0, x), MenuPosition(y0, y), width, height);
    edit.SetFontInfo(face.c_str(), fontHeight, weight);
    const std::uint8_t one[3] = {ColourByte(c[0]), ColourByte(c[1]), ColourByte(c[2])};
    const std::uint8_t two[3] = {ColourByte(c[3]), ColourByte(c[4]), ColourByte(c[5])};
    edit.SetColours(one, two);
    return true;
}

void CMenuScreen::PaintScreen(Canvas& dc)
{
    // Blacks out the whole screen, one pixel beyond its far edges, before the frame is drawn at
    // its origin at frame size.
    FillRect(dc, {0, 0, screenWidth_ + 1, screenHeight_ + 1}, kBlack);
    if (frameBitmap_) {
        const Canvas source = Canvas::Of(*frameBitmap_);
        MenuBlit(dc, x0_, y0_, kMenuFrameWidth, kMenuFrameHeight, source, 0, 0, RasterOp::SrcCopy);
    }
}

void CMenuScreen::StartMusicTimer(std::uintptr_t id)
{
    musicTimer_ = id;
    musicTimerSet_ = true;
    musicStarted_ = false;
    // The timer ticks every 100 ms; the first tick starts the music and later ticks feed the
    // stream.
    SetTimer(id, 100);
}

void CMenuScreen::OnMusicTimer()
{
    const bool hasMusic = sounds_.audio != nullptr && sounds_.music != nullptr;
    if (!musicStarted_) {
        musicStarted_ = true;
        SetTimer(musicTimer_, 100);
        if (hasMusic) {
            // OnMusicStart runs right before Play, and only when there is both an audio device and
            // a music stream.
            OnMusicStart();
            sounds_.music->Play();
        }
        return;
    }
    if (hasMusic)
        sounds_.music->Update();
}

LRESULT CMenuScreen::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (musicTimerSet_) {
        // The music timer is handled before the switch; WM_DESTROY kills the timer and then still
        // goes on to the dialog's handling.
        if (message == WM_TIMER && wParam == musicTimer_) {
            OnMusicTimer();
            return 0;
        }
        if (message == WM_DESTROY)
            KillTimer(musicTimer_);
    }
    switch (message) {
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        PaintScreen(dc);
        firstPaint_ = false;
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        if (GetDesktop() != nullptr)
            GetDesktop()->SetCursor(cursorId_);
        // Returns 1 after setting the cursor, without passing the message to Dialog::WindowProc.
        return 1;
    default: return Dialog::WindowProc(message, wParam, lParam);
    }
}

const DialogTemplate* CMenuScreen::Template(int id)
{
    // Every menu template holds only its caption; the screens size and fill themselves.
    static std::map<int, DialogTemplate> templates;
    // std::map keeps each template at a fixed address, so the returned pointer stays valid across
    // later calls; the caption is reset on every call.
    DialogTemplate& t = templates[id];
    t.caption = "";
    return &t;
}

CSoundStream* MakeMenuMusic(CAudioDevice* audio, CScriptHost* host, const char* nameQuery, const char* loopQuery,
                            float musicVolume)
{
    if (audio == nullptr)
        return nullptr;
    CStr name;
    // No audio device, a failed name query or an empty name gives no music; the loop point stays 0
    // if its query does not set it.
    if (!MenuQuery(host, nameQuery, &name) || name.IsEmpty())
        return nullptr;
    float loop = 0.0f;
    MenuQuery(host, loopQuery, &loop);
    const CStr path = MenuFilePath(host->GetScriptDirectory(), name);
    CSoundStream* music = audio->CreateOggStream(path.c_str(), 8.0f, 128, 0x102);
    if (music != nullptr) {
        music->SetLoopStart(loop);
        // The script's linear volume is converted to decibels for the stream, and MakeMenuClick
        // converts the click's volume the same way.
        music->SetVolume(AudioDbFromLinear(musicVolume));
    }
    return music;
}

CSound* MakeMenuClick(CAudioDevice* audio, CScriptHost* host, float effectsVolume)
{
    if (audio == nullptr)
        return nullptr;
    CStr name;
    if (!MenuQuery(host, "getClickName", &name) || name.IsEmpty())
        return nullptr;
    const CStr path = MenuFilePath(host->GetScriptDirectory(), name);
    CSound* click = audio->CreateSoundSource(path.c_str(), 0.5f, 2);
    if (click != nullptr)
        click->SetVolume(AudioDbFromLinear(effectsVolume));
    return click;
}
