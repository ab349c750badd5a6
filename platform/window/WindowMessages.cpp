#include "platform/window/WindowMessages.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/process/StopSignal.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowInternal.h"

namespace plat {

struct CursorImage {
    SDL_Cursor* sdl = nullptr; // null where the driver has no cursors: the cursor is then only a state
};

namespace {

using detail::GameWindow;

// Keyboard and pointer state as the translated events left it.
struct InputState {
    std::array<bool, SDL_NUM_SCANCODES> held{};
    std::array<std::uint8_t, SDL_NUM_SCANCODES> heldKey{}; // the virtual key a held scancode went down as
    std::array<std::uint8_t, 256> keyCount{};              // held scancodes per virtual key
    WPARAM buttons = 0;                                    // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    int cursorX = 0;
    int cursorY = 0;
    bool cursorKnown = false;
};

struct MessageState {
    std::vector<GameWindow*> windows; // living message windows, oldest first
    std::deque<WindowMessage> posted;
    std::deque<WindowMessage> input;
    bool quitPending = false;
    int quitCode = 0;
    bool stopQueued = false; // the stop signal's close request is queued
    InputState keys;
    bool cursorShown = true;
};

MessageState& State()
{
    static MessageState state;
    return state;
}

GameWindow* Living(WindowHandle handle)
{
    auto& windows = State().windows;
    auto* window = static_cast<GameWindow*>(handle);
    return window != nullptr && std::find(windows.begin(), windows.end(), window) != windows.end() ? window : nullptr;
}

GameWindow* MainWindow()
{
    auto& windows = State().windows;
    return windows.empty() ? nullptr : windows.front();
}

// The window an event is for: the one it names; the main window for an event that names none (the
// offscreen driver's and synthetic ones); none for a window that is gone.
GameWindow* EventWindow(std::uint32_t windowId)
{
    if (windowId == 0)
        return MainWindow();
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    return sdl != nullptr ? Living(SDL_GetWindowData(sdl, detail::kWindowDataName)) : nullptr;
}

void Queue(std::deque<WindowMessage>& queue, GameWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr)
        queue.push_back(WindowMessage{window, message, wParam, lParam});
}

bool KeyHeld(std::uint8_t key) { return State().keys.keyCount[key] != 0; }

WPARAM PointerMask()
{
    WPARAM mask = State().keys.buttons;
    if (KeyHeld(VK_SHIFT))
        mask |= MK_SHIFT;
    if (KeyHeld(VK_CONTROL))
        mask |= MK_CONTROL;
    return mask;
}

WPARAM ButtonMask(int sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    default: return 0;
    }
}

void Activate(GameWindow* window, bool active)
{
    if (window == nullptr || window->active == active)
        return;
    window->active = active;
    Queue(State().input, window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void TranslateKey(const SDL_KeyboardEvent& event, GameWindow* window)
{
    InputState& keys = State().keys;
    const int scancode = event.keysym.scancode;
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    const bool wasDown = keys.held[scancode];
    // A key goes up as the key it went down as, whatever NumLock did in between.
    const std::uint8_t key = down || !wasDown ? VirtualKeyFromScancode(scancode, (event.keysym.mod & KMOD_NUM) != 0)
                                              : keys.heldKey[scancode];
    if (key == 0)
        return;
    if (down && !wasDown) {
        keys.held[scancode] = true;
        keys.heldKey[scancode] = key;
        ++keys.keyCount[key];
    } else if (!down && wasDown) {
        keys.held[scancode] = false;
        --keys.keyCount[key];
    }
    // Keys with Alt held (and F10) are system keys, as is the release of Alt itself; Ctrl+Alt (AltGr)
    // types characters and is not.
    const bool alt = KeyHeld(VK_MENU) || (!down && key == VK_MENU);
    const bool system = (alt && !KeyHeld(VK_CONTROL)) || key == VK_F10;
    LPARAM lParam = 1 | static_cast<LPARAM>(scancode & 0xFF) << 16;
    if (alt)
        lParam |= kKeyAltHeld;
    if (down) {
        if (wasDown)
            lParam |= kKeyWasDown;
        Queue(State().input, window, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lParam);
    } else {
        lParam |= kKeyWasDown | kKeyReleased;
        Queue(State().input, window, system ? WM_SYSKEYUP : WM_KEYUP, key, lParam);
    }
}

// One UTF-8 sequence; answers the code point and advances, or U+FFFD for a broken sequence.
char32_t NextCodePoint(const unsigned char*& p)
{
    const unsigned char lead = *p++;
    int extra = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        return codepage::kReplacementCharacter;
    }
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80)
            return codepage::kReplacementCharacter;
        code = code << 6 | (*p++ & 0x3F);
    }
    return code;
}

void TranslateText(const char* text, GameWindow* window)
{
    const bool system = KeyHeld(VK_MENU) && !KeyHeld(VK_CONTROL);
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        std::uint32_t code = 0;
        // A character the code page lacks is not typed at all.
        if (codepage::FromUnicode(NextCodePoint(p), code))
            Queue(State().input, window, system ? WM_SYSCHAR : WM_CHAR, code, 1);
    }
}

void SetCursorKnown(int x, int y)
{
    InputState& keys = State().keys;
    keys.cursorX = x;
    keys.cursorY = y;
    keys.cursorKnown = true;
}

void TranslateWindowEvent(const SDL_WindowEvent& event, GameWindow* window)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Queue(State().input, window, WM_SIZE, SIZE_RESTORED, MakeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED: Queue(State().input, window, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (window != nullptr && window->shown)
            Activate(window, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Activate(window, false); break;
    case SDL_WINDOWEVENT_CLOSE: Queue(State().input, window, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

void Translate(const SDL_Event& event)
{
    InputState& keys = State().keys;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key, EventWindow(event.key.windowID)); break;
    case SDL_TEXTINPUT: TranslateText(event.text.text, EventWindow(event.text.windowID)); break;
    case SDL_MOUSEMOTION:
        SetCursorKnown(event.motion.x, event.motion.y);
        Queue(State().input, EventWindow(event.motion.windowID), WM_MOUSEMOVE, PointerMask(),
              MakeLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const WPARAM button = ButtonMask(event.button.button);
        if (button == 0)
            break; // the extra buttons have no messages of the game's
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        keys.buttons = down ? keys.buttons | button : keys.buttons & ~button;
        SetCursorKnown(event.button.x, event.button.y);
        // Every press is a plain press: a second press in quick succession is not a double click.
        std::uint32_t message = button == MK_LBUTTON   ? WM_LBUTTONDOWN
                                : button == MK_RBUTTON ? WM_RBUTTONDOWN
                                                       : WM_MBUTTONDOWN;
        if (!down)
            ++message; // each button's up message follows its down message
        Queue(State().input, EventWindow(event.button.windowID), message, PointerMask(),
              MakeLParam(event.button.x, event.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        // Notches (fractions of one on fine wheels) in units of WHEEL_DELTA.
        float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        const long delta = std::lround(notches * WHEEL_DELTA);
        if (delta == 0)
            break;
        const WPARAM wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | PointerMask();
        Queue(State().input, EventWindow(event.wheel.windowID), WM_MOUSEWHEEL, wParam,
              MakeLParam(keys.cursorX, keys.cursorY));
        break;
    }
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window, EventWindow(event.window.windowID)); break;
    case SDL_DISPLAYEVENT: {
        // A display came, went or turned: the desktop's size now, as the system reports a mode change
        // (wParam the bits per pixel, lParam width | height << 16).
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            Queue(State().input, MainWindow(), WM_DISPLAYCHANGE, SDL_BITSPERPIXEL(desktop.format),
                  MakeLParam(desktop.w, desktop.h));
        break;
    }
    case SDL_QUIT: // the desktop's or the terminal's request to end
        Queue(State().input, MainWindow(), WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

// Translates SDL's waiting events until at least one message came of them or none is left.
void Pump()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // The stop signal reaches the loops that read messages as the desktop's request to end does.
    if (StopRequested() && !State().stopQueued && MainWindow() != nullptr) {
        State().stopQueued = true;
        Queue(State().input, MainWindow(), WM_CLOSE, 0, 0);
    }
    SDL_Event event;
    while (State().input.empty() && SDL_PollEvent(&event) != 0)
        Translate(event);
}

bool TakeFrom(std::deque<WindowMessage>& queue, WindowMessage& message)
{
    if (queue.empty())
        return false;
    message = queue.front();
    queue.pop_front();
    return true;
}

void DropMessagesFor(std::deque<WindowMessage>& queue, GameWindow* window)
{
    queue.erase(
        std::remove_if(queue.begin(), queue.end(), [window](const WindowMessage& m) { return m.window == window; }),
        queue.end());
}

} // namespace

WindowHandle CreateMessageWindow(const char* title, int width, int height, bool fullscreen, WindowProcedure procedure)
{
    auto* window = static_cast<GameWindow*>(CreateGameWindow(title, width, height, fullscreen));
    if (window == nullptr)
        return nullptr;
    window->procedure = procedure;
    State().windows.push_back(window);
    if (SendMessage(window, WM_CREATE, 0, 0) == -1) {
        auto& windows = State().windows;
        windows.erase(std::find(windows.begin(), windows.end(), window));
        DropMessagesFor(State().posted, window);
        DestroyGameWindow(window);
        return nullptr;
    }
    int clientWidth = 0, clientHeight = 0;
    SdlVideoSystem().GetClientSize(window, clientWidth, clientHeight);
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MakeLParam(clientWidth, clientHeight));
    return window;
}

bool DestroyMessageWindow(WindowHandle handle)
{
    GameWindow* window = Living(handle);
    if (window == nullptr || window->destroying)
        return false;
    window->destroying = true; // a destruction from inside WM_DESTROY (a fatal error there) does nothing
    SendMessage(window, WM_DESTROY, 0, 0);
    auto& windows = State().windows;
    windows.erase(std::find(windows.begin(), windows.end(), window));
    DropMessagesFor(State().posted, window);
    DropMessagesFor(State().input, window);
    DestroyGameWindow(window);
    return true;
}

bool IsMessageWindow(WindowHandle window) { return Living(window) != nullptr; }

void ShowMessageWindow(WindowHandle handle)
{
    GameWindow* window = Living(handle);
    if (window == nullptr)
        return;
    if (window->sdl != nullptr) {
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
    }
    window->shown = true;
    if (!window->active) {
        window->active = true;
        SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    }
}

bool IsWindowActive(WindowHandle handle)
{
    GameWindow* window = Living(handle);
    return window != nullptr && window->active;
}

LRESULT SendMessage(WindowHandle handle, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    GameWindow* window = Living(handle);
    if (window == nullptr)
        return 0;
    if (window->procedure == nullptr)
        return DefWindowProc(window, message, wParam, lParam);
    return window->procedure(window, message, wParam, lParam);
}

bool PostMessage(WindowHandle handle, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    GameWindow* window = Living(handle);
    if (window == nullptr)
        return false;
    Queue(State().posted, window, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int exitCode)
{
    State().quitPending = true;
    State().quitCode = exitCode;
}

bool PeekMessage(WindowMessage& message)
{
    MessageState& state = State();
    if (TakeFrom(state.posted, message))
        return true;
    Pump();
    if (TakeFrom(state.input, message))
        return true;
    if (state.quitPending) {
        state.quitPending = false;
        message = WindowMessage{nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0};
        return true;
    }
    return false;
}

bool TranslateMessage(const WindowMessage& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    switch (message.wParam) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return PostMessage(message.window, message.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, message.wParam,
                           message.lParam & 0xFFFF);
    default: return false;
    }
}

LRESULT DispatchMessage(const WindowMessage& message)
{
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

void WaitMessage()
{
    MessageState& state = State();
    Pump();
    if (!state.posted.empty() || !state.input.empty() || state.quitPending || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // Returns once an event waits, leaving it queued, or after a short while so that the caller's loop
    // reads the stop flag.
    SDL_WaitEventTimeout(nullptr, kStopPollMilliseconds);
}

LRESULT DefWindowProc(WindowHandle window, std::uint32_t message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyMessageWindow(window);
    return 0;
}

bool IsKeyDown(std::uint8_t virtualKey) { return KeyHeld(virtualKey); }

bool GetCursorPos(int& x, int& y)
{
    const InputState& keys = State().keys;
    if (!keys.cursorKnown)
        return false;
    x = keys.cursorX;
    y = keys.cursorY;
    return true;
}

bool SetCursorPos(int x, int y)
{
    GameWindow* window = MainWindow();
    if (window == nullptr)
        return false;
    SetCursorKnown(x, y);
    // The warp's own motion event is the WM_MOUSEMOVE; make it ourselves where there is no SDL window.
    if (window->sdl != nullptr)
        SDL_WarpMouseInWindow(window->sdl, x, y);
    else
        Queue(State().input, window, WM_MOUSEMOVE, PointerMask(), MakeLParam(x, y));
    return true;
}

CursorHandle LoadGameCursor()
{
    auto* cursor = new CursorImage;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        cursor->sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return cursor;
}

void DestroyCursor(CursorHandle cursor)
{
    if (cursor == nullptr)
        return;
    if (cursor->sdl != nullptr)
        SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

void SetCursor(CursorHandle cursor)
{
    State().cursorShown = cursor != nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    if (cursor != nullptr && cursor->sdl != nullptr)
        SDL_SetCursor(cursor->sdl);
    SDL_ShowCursor(cursor != nullptr ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorShown() { return State().cursorShown; }

} // namespace plat
