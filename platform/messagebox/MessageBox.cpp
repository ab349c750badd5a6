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
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = g_handler;
    g_handler = handler;
    return previous;
}

} // namespace plat
