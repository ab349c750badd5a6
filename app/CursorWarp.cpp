/*
 * One pending pointer position lives in two file-level integers: a non-negative x records it, a
 * negative x applies and clears it.
 */
#include "app/CursorWarp.h"

#include "platform/window/WindowMessages.h"

namespace {

int g_pendingX = -1; // -1: no warp pending
int g_pendingY = -1;

} // namespace

void WarpCursorDeferred(int x, int y)
{
    if (x >= 0) {
        g_pendingX = x;
        g_pendingY = y;
        return;
    }
    if (g_pendingX < 0)
        return;
    int cursorX = 0, cursorY = 0;
    // A failed read of the pointer moves it anyway.
    if (!plat::GetCursorPos(cursorX, cursorY) || cursorX != g_pendingX || cursorY != g_pendingY)
        plat::SetCursorPos(g_pendingX, g_pendingY);
    g_pendingX = -1;
}

bool IsCursorWarpPending() { return g_pendingX >= 0; }
