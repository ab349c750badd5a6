/*
 * Implements the texture cache as a doubly linked list of texture_c records, kept in creation
 * order and searched from first_ by key. acquire copies the request, forces it fixed inside a
 * fixed scope, builds its key with make_key and answers a listed texture whose name matches.
 * Otherwise build_image loads, converts, merges or paints the source image, the renderer's
 * create_texture makes the texture, and append links it in. add_ref, release and discard first
 * check membership by walking the list, and textures are deleted only by discard, free_all and the
 * destructor.
 */
#include "engine/texture/TextureCache.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <ostream>
#include <strings.h>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "engine/flare/FlareDesc.h"
#include "engine/texture/ProceduralTextures.h"
#include "engine/texture/Texture.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"

namespace {

constexpr const char* kTextureCacheModule = "Q5K";
constexpr const char* kUnnamed = "(Unnamed)";
constexpr double kDegreesPerRadian = 57.29577951308232;

// printf onto the end of a string, however long the result.
void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice, because the first vsnprintf only measures and a consumed va_list cannot be
// reused, hence the va_copy beforehand. The string grows by n + 1 to give the terminating NUL
// room, then is trimmed back to n. A result of 0 characters or a formatting error (negative n)
// appends nothing.
void append_format(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(n) + 1, format, again);
        out.resize(start + static_cast<std::size_t>(n));
    }
    va_end(again);
}

// One colour channel as a byte: value x 255 truncated toward zero, limited to 0..255.
uint32_t channel_byte(float value)
{
    const float v = value * 255.0f;
    // Negative values and NaN both fail this test and give 0. For example, 0.5 gives 127.5, which
    // truncates to 127.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint32_t>(v);
}

// Packs three channels as 0xRRGGBB, so {1, 0.5, 0} gives 0xFF7F00. Flare colours that differ by
// less than one byte step therefore share a key.
uint32_t colour_word(const float* c) { return channel_byte(c[0]) << 16 | channel_byte(c[1]) << 8 | channel_byte(c[2]); }

// The name of an image in a key: an image in memory is named by its path field as it stands; one
// given only by a path by that path resolved against the current directory.
std::string image_name(const char* path, const image_c* in_memory)
{
    if (path == nullptr)
        return kUnnamed;
    if (in_memory != nullptr)
        return path;
    return FileShell::ResolvePath(path).c_str();
}

// Loads an image from its path asking for `format`, or takes the caller's; either way in `format`.
image_c* source_image(const char* path, image_c* in_memory, uint32_t format, const char* missing_path,
                      std::unique_ptr<image_c>& owned)
{
    image_c* image = in_memory;
    if (image == nullptr) {
        if (path == nullptr)
            ErrorLog::Fatal(kTextureCacheModule, nullptr, missing_path);
        owned = std::make_unique<image_c>(path, format);
        image = owned.get();
    }
    // A caller's in-memory image is converted in place and keeps the new format after the call. An
    // image loaded here belongs to `owned` and is freed with it.
    if (image->format != format)
        image->ChangeFormat(format);
    return image;
}

// Stores the alpha image's bytes (or their complement) as the fourth byte of every colour pixel. The
// alpha image becomes grey and takes the colour image's size first.
void merge_alpha(image_c& colour, image_c& alpha, bool invert)
{
    // Conversion and scaling happen before the checks below, so the alpha image is changed in
    // place even when the merge is then skipped. For example, a 64x64 alpha under a 256x128 colour
    // image is scaled to 256x128.
    if (alpha.format != IMAGE_FORMAT_GREY)
        alpha.ChangeFormat(IMAGE_FORMAT_GREY);
    if (alpha.width != colour.width || alpha.height != colour.height)
        alpha.BicubicScale(colour.width, colour.height);
    if (!colour.is_valid() || !alpha.is_valid() || colour.format != IMAGE_FORMAT_RGBA ||
        alpha.format != IMAGE_FORMAT_GREY || alpha.width != colour.width || alpha.height != colour.height)
        return;
    // XOR with 0xFF equals 255 - a, so an inverted alpha byte of 200 is stored as 55. XOR with 0
    // keeps the byte.
    const uint8_t mask = invert ? 0xFF : 0x00;
    for (int32_t y = 0; y < colour.height; ++y) {
        uint8_t* c = colour.row(y);
        const uint8_t* a = alpha.row(y);
        for (int32_t x = 0; x < colour.width; ++x, c += 4)
            c[3] = static_cast<uint8_t>(a[x] ^ mask);
    }
}

} // namespace

texture_cache_c::~texture_cache_c()
{
    // The warning is skipped while a fatal error is pending, but the textures are deleted either
    // way.
    if (count_ != 0 && !ErrorLog::FatalPending())
        ErrorLog::Warn(kTextureCacheModule, nullptr, "Texture cache is not empty!");
    delete_all();
}

std::string texture_cache_c::make_key(const texture_desc_c& r)
{
    std::string key;
    switch (r.kind) {
    case TEXTURE_KIND_IMAGE: {
        // An image in memory without any name gets a key of its own: another image must not be
        // handed this one's texture.
        const std::string name = r.image != nullptr && r.image_path == nullptr
                                     ? "(Unnamed #" + std::to_string(++unnamed_serial_) + ")"
                                     : image_name(r.image_path, r.image);
        // The mip, filter, quality and fixed flags are part of the key. The same file asked for
        // with different flags, such as fixed and reduced, therefore becomes two textures.
        append_format(key, "Image=\"%s\" Mip=%d Filt=%d HQ=%d Fix=%d", name.c_str(), r.mipmap, r.filter, r.high_quality,
                      r.fixed);
        break;
    }
    case TEXTURE_KIND_IMAGE_ALPHA: {
        // A request is nameless only when neither path is set. If only the alpha path is set, the
        // colour part reads "(Unnamed)". Because the serial grows on every call, a nameless
        // request never matches a cached key, so each acquire of it makes a new texture.
        const bool nameless =
            (r.image != nullptr || r.alpha_image != nullptr) && r.image_path == nullptr && r.alpha_path == nullptr;
        const std::string name =
            nameless ? "(Unnamed #" + std::to_string(++unnamed_serial_) + ")" : image_name(r.image_path, r.image);
        const std::string alpha = image_name(r.alpha_path, r.alpha_image);
        append_format(key, "Image=\"%s\" Alpha=\"%s\" Mip=%d Filt=%d HQ=%d Fix=%d", name.c_str(), alpha.c_str(),
                      r.mipmap, r.filter, r.high_quality, r.fixed);
        break;
    }
    case TEXTURE_KIND_SPOT:
        append_format(key, "Spot=%g Size=%d Mip=%d Filt=%d HQ=%d Fix=%d", static_cast<double>(r.spot_value), r.size,
                      r.mipmap, r.filter, r.high_quality, r.fixed);
        break;
    case TEXTURE_KIND_FLARE: {
        const flare_desc_c& f = *r.flare;
        // The five colour groups in the order main, glow, dot, disc, ring; the angle in degrees; then
        // the three ray families.
        append_format(key, "Flare={0x%06X %g %g 0x%06X %g %g 0x%06X %g %g 0x%06X %g %g 0x%06X %g %g ",
                      colour_word(f.colour), f.brightness, f.size, colour_word(f.glow_colour), f.glow_size,
                      f.glow_power, colour_word(f.dot_colour), f.dot_size, f.dot_power, colour_word(f.disc_colour),
                      f.disc_size, f.disc_rim, colour_word(f.ring_colour), f.ring_size, f.ring_thickness);
        append_format(key, "%g %d %g %g %g %d %g %g %g %d %g %g %g} Size=%d Mip=%d Filt=%d HQ=%d Fix=%d",
                      f.rotation_angle * kDegreesPerRadian, f.primary_ray_count, f.primary_ray_size,
                      f.primary_ray_thickness, f.primary_ray_brightness, f.secondary_ray_count, f.secondary_ray_size,
                      f.secondary_ray_thickness, f.secondary_ray_brightness, f.random_streak_count,
                      f.random_streak_size, f.random_streak_thickness, f.random_streak_brightness, r.size, r.mipmap,
                      r.filter, r.high_quality, r.fixed);
        break;
    }
    default: break;
    }
    return key;
}

image_c* texture_cache_c::build_image(const texture_desc_c& r, std::unique_ptr<image_c>& owned)
{
    switch (r.kind) {
    case TEXTURE_KIND_IMAGE:
        return source_image(r.image_path, r.image, IMAGE_FORMAT_RGB, "Image path not defined!", owned);
    case TEXTURE_KIND_IMAGE_ALPHA: {
        // The colour image is taken as RGBA so that merge_alpha has a fourth byte to write.
        image_c* colour = source_image(r.image_path, r.image, IMAGE_FORMAT_RGBA, "Image path not defined!", owned);
        std::unique_ptr<image_c> owned_alpha; // a loaded alpha image lives only for the merge
        image_c* alpha =
            source_image(r.alpha_path, r.alpha_image, IMAGE_FORMAT_GREY, "Alpha path not defined!", owned_alpha);
        // owned_alpha is freed on leaving this case. An in-memory alpha image stays the caller's,
        // but it is left grey and at the colour image's size.
        merge_alpha(*colour, *alpha, r.invert_alpha != 0);
        return colour;
    }
    case TEXTURE_KIND_SPOT:
        owned = std::make_unique<image_c>(r.size, r.size, IMAGE_FORMAT_RGB);
        // Spots are always painted at full intensity; only the exponent comes from the request.
        spot_texture_render(*owned, r.spot_value, 1.0f);
        return owned.get();
    case TEXTURE_KIND_FLARE:
        owned = std::make_unique<image_c>(r.size, r.size, IMAGE_FORMAT_RGB);
        flare_texture_render(*owned, *r.flare);
        return owned.get();
    default: return nullptr;
    }
}

texture_c* texture_cache_c::acquire(const texture_desc_c& asked)
{
    // Works on a copy, so forcing fixed inside a fixed scope never changes the caller's request.
    texture_desc_c request = asked;
    if (fixed_scopes_ > 0)
        request.fixed = 1;
    // Only kinds 1 to 4 are ever made; anything else is as undetermined as kind 0.
    if (request.kind < TEXTURE_KIND_IMAGE || request.kind > TEXTURE_KIND_FLARE)
        ErrorLog::Fatal(kTextureCacheModule, nullptr, "Could not determine texture type!");
    if (request.kind == TEXTURE_KIND_FLARE && request.flare == nullptr)
        ErrorLog::Fatal(kTextureCacheModule, nullptr, "Flare not defined!");

    const std::string key = make_key(request);
    // The first texture whose name matches is returned as it is, with its hit count unchanged.
    for (texture_c* t = first_; t != nullptr; t = t->next)
        if (strcasecmp(t->name.c_str(), key.c_str()) == 0)
            return t;

    // A source image the cache built lives in `owned` and is destroyed when acquire returns, after
    // create_texture has used it.
    std::unique_ptr<image_c> owned;
    image_c* image = build_image(request, owned);
    texture_c* texture = create_texture(key.c_str(), image, request.mipmap != 0, request.filter != 0,
                                        request.high_quality != 0, request.fixed != 0);
    // When create_texture answers null, nothing is cached, so the next request for the same key
    // builds the image and tries again.
    if (texture != nullptr) {
        texture->name = key.c_str();
        append(texture);
    }
    return texture;
}

bool texture_cache_c::contains(const texture_c* texture) const
{
    for (const texture_c* t = first_; t != nullptr; t = t->next)
        if (t == texture)
            return true;
    return false;
}

void texture_cache_c::append(texture_c* texture)
{
    texture->prev = last_;
    texture->next = nullptr;
    if (last_ != nullptr)
        last_->next = texture;
    else
        first_ = texture;
    last_ = texture;
    ++count_;
}

texture_c* texture_cache_c::add_ref(texture_c* texture)
{
    if (texture == nullptr || !contains(texture))
        ErrorLog::Fatal(kTextureCacheModule, nullptr, "Texture cache failure!");
    ++texture->hits;
    return texture;
}

void texture_cache_c::release(texture_c* texture)
{
    if (texture == nullptr || !contains(texture)) {
        ErrorLog::Warn(kTextureCacheModule, nullptr, "Texture cache failure!");
        return;
    }
    // Reaching 0 deletes nothing; the texture stays listed until discard, free_all or the
    // destructor removes it.
    --texture->hits;
}

bool texture_cache_c::discard(texture_c* texture)
{
    if (texture == nullptr || texture->hits > 0 || !contains(texture))
        return false;
    // Unlinks the texture by patching both neighbours, or first_ and last_ when it sits at an end.
    // Its own links are then cleared before it is deleted.
    if (texture->prev != nullptr)
        texture->prev->next = texture->next;
    else
        first_ = texture->next;
    if (texture->next != nullptr)
        texture->next->prev = texture->prev;
    else
        last_ = texture->prev;
    texture->prev = texture->next = nullptr;
    --count_;
    delete texture;
    return true;
}

void texture_cache_c::delete_all()
{
    // The list is emptied before any texture is deleted, so the cache already reads as empty while
    // the destructors run. Each next pointer is saved before its owner goes.
    texture_c* t = first_;
    first_ = last_ = nullptr;
    count_ = 0;
    while (t != nullptr) {
        texture_c* next = t->next;
        t->prev = t->next = nullptr;
        delete t;
        t = next;
    }
}

void texture_cache_c::free_all()
{
    // The warning loop stops once a fatal error is pending, yet every texture is deleted
    // afterwards whatever its hit count.
    for (const texture_c* t = first_; t != nullptr && !ErrorLog::FatalPending(); t = t->next)
        if (t->hits > 0)
            ErrorLog::Warn(kTextureCacheModule, t->name.c_str(), "Could not free cache - texture in use!");
    delete_all();
}

int64_t texture_cache_c::get_memory_size() const
{
    int64_t total = 0;
    for (const texture_c* t = first_; t != nullptr; t = t->next)
        total += t->get_memory_size();
    return total;
}

void texture_cache_c::describe(std::ostream& out) const
{
    // >> 10 divides by 1024 and truncates, so 1536 bytes show as 1 KB.
    out << "Texture Cache: " << (get_memory_size() >> 10) << " KB, " << count_ << " map(s)\n";
    for (const texture_c* t = first_; t != nullptr; t = t->next)
        out << t->name.c_str() << ", " << t->get_width() << "x" << t->get_height() << "x" << t->get_bits_per_pixel()
            << ", " << (t->get_memory_size() >> 10) << " KB, " << t->hits << " hit(s)\n";
}
