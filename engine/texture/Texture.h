#pragma once
// texture_c: the renderer-independent texture, linked into the texture cache's list under the cache
// key it was made for, with the count of its users. The renderers derive their own textures from it.

#include <cstdint>

#include "base/strings/CCountedString.h"

class texture_c {
public:
    texture_c() = default;
    virtual ~texture_c() = default;
    texture_c(const texture_c&) = delete;
    texture_c& operator=(const texture_c&) = delete;

    // Slot 1: makes this the current texture of the drawing device.
    virtual void bind() = 0;
    virtual bool has_alpha() const { return false; }
    virtual int32_t get_width() const { return 0; }
    virtual int32_t get_height() const { return 0; }
    virtual int32_t get_bits_per_pixel() const { return 0; }
    // Bytes of device memory.
    virtual int32_t get_memory_size() const { return 0; }

    const CCountedString& get_name() const { return name; }
    int32_t get_hits() const { return hits; }

    texture_c* prev = nullptr; // links in the cache's list
    texture_c* next = nullptr;
    CCountedString name; // the cache key
    int32_t hits = 0;    // users: add_ref adds, release subtracts
};
