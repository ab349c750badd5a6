#pragma once
// gl_renderer_settings_c: the OpenGL renderer's quality settings, one flags word kept in the settings
// store under "Software\<company>\<product>\Q5K OpenGL Renderer". Eleven values map onto bit fields of
// the word; the three-level ones are stored as 0 (fastest), 128 or 256 (best), the switches as 0 or 1.

#include <cstdint>

class gl_renderer_settings_c {
public:
    // Bit fields of the word.
    enum : uint32_t {
        VERTICAL_SYNC = 0x1,
        MIPMAPPING = 0x2,
        MIPMAPPING_QUALITY = 0xC,
        TEXTURE_QUALITY = 0x30,
        FOG_QUALITY = 0xC0,
        ANTIALIASING_QUALITY = 0x300,
        MAPPING_QUALITY = 0xC00,
        FILTERING = 0x3000,
        COMPRESSION = 0x4000,
        COMPRESSION_QUALITY = 0x18000,
        TEXTURE_RESOLUTION = 0x60000,
    };
    static constexpr uint32_t kDefaultFlags = 0x5003;

    gl_renderer_settings_c() = default;
    explicit gl_renderer_settings_c(uint32_t word) : flags(word) {}

    // Reads the eleven values; a missing one (or one of another type) keeps the level the word has.
    // The word is then rebuilt from the eleven levels, so bits outside the fields end up 0.
    void load(const char* company, const char* product);
    // Writes the eleven values; false when the key cannot be opened or a value cannot be written
    // (it stops at the first such value).
    bool save(const char* company, const char* product) const;

    // The registry number (0, 128 or 256; switches 0 or 256) of the field with this mask; a bit
    // pattern that is none of the field's codes counts as 128.
    int level(uint32_t field) const;
    // Sets the field to the code of a registry number; numbers other than 0, 128, 256 count as 128
    // (switches: on for any non-zero number).
    void set_level(uint32_t field, uint32_t number);
    // The hint level of a field: +1 best (256), -1 fastest (0), 0 the driver's default (128).
    int hint(uint32_t field) const { return level(field) == 256 ? 1 : level(field) == 0 ? -1 : 0; }
    bool is_on(uint32_t field) const { return (flags & field) != 0; }

    // The key below HKEY_CURRENT_USER that both records live under.
    static void key_name(char* out, unsigned size, const char* company, const char* product);

    uint32_t flags = kDefaultFlags;
};

// gl_display_mode_c: the full-screen display mode of the renderer. All six fields 0 is the empty
// record: the game runs in a window.
class gl_display_mode_c {
public:
    gl_display_mode_c() = default;
    gl_display_mode_c(uint32_t w, uint32_t h, uint32_t hz, uint32_t colour, uint32_t depth, uint32_t stencil)
        : width(w), height(h), frequency(hz), color_bits(colour), depth_bits(depth), stencil_bits(stencil)
    {}

    void set(uint32_t w, uint32_t h, uint32_t hz, uint32_t colour, uint32_t depth, uint32_t stencil);
    bool is_empty() const;
    // Each value read replaces its field; a missing one leaves it.
    void load(const char* company, const char* product);
    // True when all six were written; stops at the first failure.
    bool save(const char* company, const char* product) const;
    // Width, height, colour, depth, stencil bits, then frequency: the first difference decides.
    bool operator<(const gl_display_mode_c& other) const;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frequency = 0;  // Hz; 0: the driver's default
    uint32_t color_bits = 0; // 0: try 32, then 24, then 16
    uint32_t depth_bits = 0;
    uint32_t stencil_bits = 0;
};
