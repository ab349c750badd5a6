/*
 * Maps the renderer's flags word to and from eleven registry DWORD values, and stores the
 * full-screen display mode under the same key. kFields ties each value name to a bit mask and to
 * the bit patterns that stand for levels 0, 128 and 256. level_of turns a word's bits into a
 * level, and code_of turns a number into bits; load, save, level and set_level all go through
 * these two. Both classes build the key with key_name, so the quality values and the six mode
 * values share one registry key.
 */
#include "engine/opengl/GlRendererSettings.h"

#include <cstdio>

#include "base/registry/RegistryKey.h"

namespace {

// One registry value: its name, its field, and the codes of the numbers 0, 128 and 256. A switch has
// codes 0 (off) and the field (on) and is written as 0 or 1.
struct setting_field_t {
    const char* name;
    uint32_t mask;
    // The codes are already shifted into the mask's position, so they are ORed into the word as
    // they are.
    uint32_t code0;
    uint32_t code128;
    uint32_t code256;
    bool is_switch;
};

// In the order the values are read and written.
constexpr setting_field_t kFields[] = {
    {"Mipmapping", 0x2, 0x0, 0x2, 0x2, true},
    {"MipmappingQuality", 0xC, 0x8, 0x0, 0x4, false},
    {"Filtering", 0x3000, 0x0, 0x1000, 0x2000, false},
    {"TextureQuality", 0x30, 0x20, 0x0, 0x10, false},
    {"FogQuality", 0xC0, 0x80, 0x0, 0x40, false},
    {"AntialiasingQuality", 0x300, 0x200, 0x0, 0x100, false},
    {"MappingQuality", 0xC00, 0x800, 0x0, 0x400, false},
    {"Compression", 0x4000, 0x0, 0x4000, 0x4000, true},
    {"CompressionQuality", 0x18000, 0x10000, 0x0, 0x8000, false},
    {"TextureResolution", 0x60000, 0x20000, 0x40000, 0x0, false},
    {"VerticalSync", 0x1, 0x0, 0x1, 0x1, true},
};

// Searches by exact mask only, so a combined mask or a single bit of a wider field finds nothing
// and returns nullptr.
const setting_field_t* find_field(uint32_t mask)
{
    for (const setting_field_t& f : kFields)
        if (f.mask == mask)
            return &f;
    return nullptr;
}

// Other fields' bits are masked off first. Example: MipmappingQuality (mask 0xC) in the word
// 0x5003 has bits 0x0, which is code128, so the level is 128. Bits 0xC match neither code0 (0x8)
// nor code256 (0x4) and also give 128.
int level_of(const setting_field_t& f, uint32_t word)
{
    const uint32_t bits = word & f.mask;
    // A switch is on when any bit under its mask is set; its three codes are not consulted.
    if (f.is_switch)
        return bits != 0 ? 256 : 0;
    if (bits == f.code0)
        return 0;
    if (bits == f.code256)
        return 256;
    return 128;
}

// Inverse of level_of for 0, 128 and 256; any other non-switch number, such as 64 or 300, gives
// code128. Example: Filtering with 256 gives 0x2000.
uint32_t code_of(const setting_field_t& f, uint32_t number)
{
    if (f.is_switch)
        return number != 0 ? f.mask : 0;
    if (number == 0)
        return f.code0;
    if (number == 256)
        return f.code256;
    return f.code128;
}

// The number written for a level: a switch as 0 or 1.
uint32_t registry_number(const setting_field_t& f, int level)
{
    if (f.is_switch)
        return level != 0 ? 1 : 0;
    return static_cast<uint32_t>(level);
}

constexpr const char* kModeValues[] = {"Width", "Height", "Frequency", "ColorBits", "DepthBits", "StencilBits"};

} // namespace

void gl_renderer_settings_c::key_name(char* out, unsigned size, const char* company, const char* product)
{
    std::snprintf(out, size, "Software\\%s\\%s\\Q5K OpenGL Renderer", company ? company : "", product ? product : "");
}

int gl_renderer_settings_c::level(uint32_t field) const
{
    const setting_field_t* f = find_field(field);
    // An unknown mask reads as level 0.
    return f != nullptr ? level_of(*f, flags) : 0;
}

void gl_renderer_settings_c::set_level(uint32_t field, uint32_t number)
{
    const setting_field_t* f = find_field(field);
    if (f != nullptr)
        flags = (flags & ~f->mask) | code_of(*f, number);
}

void gl_renderer_settings_c::load(const char* company, const char* product)
{
    char key[512];
    key_name(key, sizeof key, company, product);
    CRegistryReader reader(HKEY_CURRENT_USER, key);
    // The word is built from nothing, so bits outside the eleven masks drop. Each field starts
    // from the code of its current level, which also turns an unmatched pattern into code128.
    uint32_t rebuilt = 0;
    for (const setting_field_t& f : kFields) {
        uint32_t number = 0;
        uint32_t code = code_of(f, static_cast<uint32_t>(level_of(f, flags)));
        // A closed key or a failed read keeps the current level; a read number outside 0, 128 and
        // 256 becomes code128.
        if (reader.IsOpen() && reader.ReadDword(f.name, &number))
            code = code_of(f, number);
        rebuilt |= code;
    }
    flags = rebuilt;
}

bool gl_renderer_settings_c::save(const char* company, const char* product) const
{
    char key[512];
    key_name(key, sizeof key, company, product);
    CRegistryWriter writer(HKEY_CURRENT_USER, key);
    if (!writer.IsOpen())
        return false;
    for (const setting_field_t& f : kFields)
        if (!writer.WriteDword(f.name, registry_number(f, level_of(f, flags))))
            return false;
    return true;
}

void gl_display_mode_c::set(uint32_t w, uint32_t h, uint32_t hz, uint32_t colour, uint32_t depth, uint32_t stencil)
{
    width = w;
    height = h;
    frequency = hz;
    color_bits = colour;
    depth_bits = depth;
    stencil_bits = stencil;
}

bool gl_display_mode_c::is_empty() const
{
    return width == 0 && height == 0 && frequency == 0 && color_bits == 0 && depth_bits == 0 && stencil_bits == 0;
}

void gl_display_mode_c::load(const char* company, const char* product)
{
    char key[512];
    gl_renderer_settings_c::key_name(key, sizeof key, company, product);
    CRegistryReader reader(HKEY_CURRENT_USER, key);
    // An unopened key leaves all six fields as they were.
    if (!reader.IsOpen())
        return;
    // The pointers follow the order of kModeValues, which pairs each name with its member by
    // index.
    uint32_t* fields[] = {&width, &height, &frequency, &color_bits, &depth_bits, &stencil_bits};
    for (int i = 0; i < 6; ++i) {
        uint32_t value = 0;
        if (reader.ReadDword(kModeValues[i], &value))
            *fields[i] = value;
    }
}

bool gl_display_mode_c::save(const char* company, const char* product) const
{
    char key[512];
    gl_renderer_settings_c::key_name(key, sizeof key, company, product);
    CRegistryWriter writer(HKEY_CURRENT_USER, key);
    if (!writer.IsOpen())
        return false;
    const uint32_t fields[] = {width, height, frequency, color_bits, depth_bits, stencil_bits};
    for (int i = 0; i < 6; ++i)
        if (!writer.WriteDword(kModeValues[i], fields[i]))
            return false;
    return true;
}

bool gl_display_mode_c::operator<(const gl_display_mode_c& o) const
{
    // Frequency is stored third but compared last, so modes sort by size, then by bit depths, then
    // by refresh rate. Equal modes return false both ways.
    const uint32_t a[] = {width, height, color_bits, depth_bits, stencil_bits, frequency};
    const uint32_t b[] = {o.width, o.height, o.color_bits, o.depth_bits, o.stencil_bits, o.frequency};
    for (int i = 0; i < 6; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}
