#pragma once
// The misuse diagnostics of the list templates: one line "%s%s%s" (the method's name ending in " - ",
// the message, a line end) on the standard error stream.

namespace ListMessage {
inline constexpr const char* kEmptyHead = "Could not get head element from empty list!";
inline constexpr const char* kEmptyTail = "Could not get tail element from empty list!";
inline constexpr const char* kEmptyRemove = "Could not remove element from empty list!";
inline constexpr const char* kNoSuchElement = "There is no given element in list!";
inline constexpr const char* kEmptyExchange = "Could not exchange elements in empty list!";
inline constexpr const char* kEmptyPosition = "Could not position itself in empty list!";
inline constexpr const char* kPastLast = "Could not position itself out of the last list element!";
inline constexpr const char* kEmptyTree = "Could not position itself on an empty tree!";
// The handle lists, whose misuse ends the program.
inline constexpr const char* kNotFound = "Could not find element";
inline constexpr const char* kOffList = "Could not position itself on list";
} // namespace ListMessage

// Writes the diagnostic line and returns.
void ListDiagnostic(const char* method, const char* message) noexcept;
// Writes the diagnostic line and ends the process with exit code 1.
[[noreturn]] void ListFatal(const char* method, const char* message) noexcept;
