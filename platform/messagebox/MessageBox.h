#pragma once
// The message box of the error facility. A box needs a desktop; where there is none (always in tests)
// it is one line on standard error, "caption: text". The application shell may install a handler
// that shows a real box when a desktop exists.

namespace plat {

// An opaque window handle: the owner of a box, the window a fatal error tears down.
using WindowHandle = void*;

// Box styles: the icon the box carries.
constexpr unsigned kBoxIconStop = 0x10;
constexpr unsigned kBoxIconExclamation = 0x30;

using MessageBoxHandler = void (*)(WindowHandle owner, const char* text, const char* caption, unsigned style);

// Shows a box (or writes its line). Never blocks a test.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);

// Replaces the way boxes are shown; null restores the standard-error line. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace plat
