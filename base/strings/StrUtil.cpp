/*
 * Bounded copying and appending, copying with new[], and case-insensitive comparison that folds
 * only ASCII letters, for NUL-ended texts and string_views.
 */
#include "base/strings/StrUtil.h"

#include <cstring>

char* StrCopyN(char* dst, const char* src, std::size_t n)
{
    std::size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        dst[i] = src[i];
    // The NUL goes at index i, which is at most n, so copying n characters needs n + 1 bytes.
    dst[i] = '\0';
    return dst;
}

char* StrCatN(char* dst, const char* src, std::size_t size)
{
    const std::size_t length = std::strlen(dst);
    if (length >= size)
        return dst;
    // Room for the characters and the NUL within `size`.
    const std::size_t room = size - 1 - length;
    std::size_t i = 0;
    for (; i < room && src[i] != '\0'; ++i)
        dst[length + i] = src[i];
    dst[length + i] = '\0';
    return dst;
}

char* StrDup(const char* s)
{
    if (!s)
        return nullptr;
    const std::size_t size = std::strlen(s) + 1;
    char* copy = new char[size];
    std::memcpy(copy, s, size);
    return copy;
}

int StrCmpNoCase(const char* a, const char* b) noexcept
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        unsigned ca = static_cast<unsigned char>(*a);
        unsigned cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        // The loop stops at a NUL only when both texts end together, because ca == 0 with ca == cb
        // means cb is 0 too. Other bytes compare folded, so "Ab" against "aB" gives 0.
        if (ca != cb || ca == 0)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
}

bool StrEqualNoCase(std::string_view a, std::string_view b) noexcept
{
    // Texts of different lengths never match; otherwise every byte, NULs included, is compared
    // after folding.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned ca = static_cast<unsigned char>(a[i]);
        unsigned cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
    }
    return true;
}
