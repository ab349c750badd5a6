/*
 * Sends every message box to the one installed handler, otherwise writes it as a "caption: text"
 * line on standard error, and decides whether a waiting box may open.
 */
#include "platform/messagebox/MessageBox.h"

#include <cstdio>

namespace plat {
namespace {
MessageBoxHandler g_handler = nullptr;
}

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style)
{
    if (g_handler) {
        g_handler(owner, text, caption, style);
        return;
    }
    WriteMessageBoxLine(text, caption);
}

void WriteMessageBoxLine(const char* text, const char* caption)
{
    // A null caption or text prints as empty.
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

bool ErrorBoxWanted(const ErrorBoxPlace& place)
{
    if (place.headless || place.declined || !place.window || !place.display)
        return false;
    return place.videoDriver == "x11" || place.videoDriver == "wayland";
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = g_handler;
    g_handler = handler;
    return previous;
}

} // namespace plat
