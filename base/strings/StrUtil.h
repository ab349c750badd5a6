#pragma once
// Helpers for NUL-terminated character strings.

#include <cstddef>
#include <string_view>

// Copies characters of `src` until its NUL or until `n` characters are copied, then writes a NUL, so
// `dst` must hold n + 1 bytes. Returns `dst`.
char* StrCopyN(char* dst, const char* src, std::size_t n);

// Appends characters of `src` to `dst` so that the whole stays below `size` bytes including the NUL
// (at most size - 1 - strlen(dst) characters). Nothing happens when strlen(dst) >= size. Returns `dst`.
char* StrCatN(char* dst, const char* src, std::size_t size);

// A new copy of `s` made with new[] (free it with delete[]); null gives null.
char* StrDup(const char* s);

// Comparison ignoring the case of ASCII letters, like strcmp otherwise; a null pointer counts as the
// empty string.
int StrCmpNoCase(const char* a, const char* b) noexcept;

// Whether two texts are equal when the case of ASCII letters is ignored (lengths must match).
bool StrEqualNoCase(std::string_view a, std::string_view b) noexcept;
