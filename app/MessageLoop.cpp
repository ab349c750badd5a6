#include "app/MessageLoop.h"

#include "app/CursorWarp.h"

using namespace plat;

int RunMessageLoop(WindowHandle mainWindow)
{
    for (;;) {
        WindowMessage message;
        if (PeekMessage(message)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            TranslateMessage(message);
            DispatchMessage(message);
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
