#pragma once
// texture_desc_c: a request to the texture cache. The cache turns it into a text key, answers the
// texture already made for that key or builds the source image and has the renderer make one.
// Paths, in-memory images and the flare definition stay the caller's.

#include <cstdint>

class image_c;
class flare_desc_c;

enum texture_kind_e : int32_t {
    TEXTURE_KIND_NONE = 0,        // invalid
    TEXTURE_KIND_IMAGE = 1,       // colour image
    TEXTURE_KIND_IMAGE_ALPHA = 2, // colour image with an alpha image merged in
    TEXTURE_KIND_SPOT = 3,        // generated soft spot
    TEXTURE_KIND_FLARE = 4,       // generated lens flare
};

class texture_desc_c {
public:
    // An empty request (kind 0).
    texture_desc_c();
    // Kind 1 from a file.
    texture_desc_c(const char* image_path, bool mipmap, bool filter, bool high_quality, bool fixed);
    // Kind 1; `image`, when not null, is used instead of the path.
    texture_desc_c(const char* image_path, image_c* image, bool mipmap, bool filter, bool high_quality, bool fixed);
    // Kind 2 from two files.
    texture_desc_c(const char* image_path, const char* alpha_path, bool invert_alpha, bool mipmap, bool filter,
                   bool high_quality, bool fixed);
    // Kind 2; in-memory images, when not null, are used instead of their paths.
    texture_desc_c(const char* image_path, image_c* image, const char* alpha_path, image_c* alpha_image,
                   bool invert_alpha, bool mipmap, bool filter, bool high_quality, bool fixed);
    // Kind 3: a size x size spot; mipmapped, filtered, high quality.
    texture_desc_c(float spot_value, int32_t size);
    // Kind 4: a size x size flare picture; mipmapped, filtered, high quality.
    texture_desc_c(const flare_desc_c* flare, int32_t size);

    int32_t kind;
    const char* image_path;
    image_c* image;
    const char* alpha_path;
    image_c* alpha_image;
    float spot_value;
    const flare_desc_c* flare;
    int32_t size;
    uint8_t invert_alpha; // kind 2: store 255 - alpha
    uint8_t mipmap;
    uint8_t filter;
    uint8_t high_quality; // 8 bits per channel instead of 16-bit or compressed storage
    uint8_t fixed;        // exempt from the resolution reduction setting
};
