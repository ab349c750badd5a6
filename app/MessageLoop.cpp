#include "app/MessageLoop.h"

#include "app/CursorWarp.h"
#include "platform/process/StopSignal.h"

using namespace plat;

int RunMessageLoop(WindowHandle mainWindow)
{
    bool stopping = false;
    for (;;) {
        // The stop signal closes the window as its close request does (the running level left as the
        // player leaves it, settings saved, level torn down), and its destruction posts the quit.
        if (plat::StopRequested() && !stopping) {
            stopping = true;
            SendMessage(mainWindow, WM_CLOSE, 0, 0);
        }
        WindowMessage message;
        if (PeekMessage(message)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            TranslateMessage(message);
            DispatchMessage(message);
            continue;
        }
        if (stopping) {
            WaitMessage(); // no frames once the window is gone: only its quit is awaited
            continue;
        }
        WarpCursorDeferred(-1, -1);
        if (SendMessage(mainWindow, WM_USER, 0, 0) != 0)
            WaitMessage();
    }
}

int FatalWindowTeardown(WindowHandle window)
{
    DestroyMessageWindow(window);
    // No frames here and no waiting: the messages already queued run out, and the quit that the
    // window's destruction posted comes last.
    WindowMessage message;
    int code = 0;
    while (PeekMessage(message)) {
        if (message.message == WM_QUIT) {
            code = static_cast<int>(message.wParam);
            break;
        }
        DispatchMessage(message);
    }
    return code != 0 ? code : 1;
}
