/*
 * Builds texture requests. The default constructor zeroes every field, and each kind's constructor
 * delegates to it before setting its kind and fields. Fields that another kind uses therefore stay
 * null or 0.
 */
#include "engine/texture/TextureDesc.h"

texture_desc_c::texture_desc_c()
    : kind(TEXTURE_KIND_NONE), image_path(nullptr), image(nullptr), alpha_path(nullptr), alpha_image(nullptr),
      spot_value(0.0f), flare(nullptr), size(0), invert_alpha(0), mipmap(0), filter(0), high_quality(0), fixed(0)
{}

texture_desc_c::texture_desc_c(const char* path, bool mip, bool filt, bool hq, bool fix)
    : texture_desc_c(path, nullptr, mip, filt, hq, fix)
{}

texture_desc_c::texture_desc_c(const char* path, image_c* img, bool mip, bool filt, bool hq, bool fix)
    : texture_desc_c()
{
    kind = TEXTURE_KIND_IMAGE;
    image_path = path;
    image = img;
    // Each bool is stored into its uint8_t field as 0 or 1.
    mipmap = mip;
    filter = filt;
    high_quality = hq;
    fixed = fix;
}

texture_desc_c::texture_desc_c(const char* path, const char* alpha, bool invert, bool mip, bool filt, bool hq, bool fix)
    : texture_desc_c(path, nullptr, alpha, nullptr, invert, mip, filt, hq, fix)
{}

texture_desc_c::texture_desc_c(const char* path, image_c* img, const char* alpha, image_c* alpha_img, bool invert,
                               bool mip, bool filt, bool hq, bool fix)
    : texture_desc_c()
{
    kind = TEXTURE_KIND_IMAGE_ALPHA;
    image_path = path;
    image = img;
    alpha_path = alpha;
    alpha_image = alpha_img;
    invert_alpha = invert;
    mipmap = mip;
    filter = filt;
    high_quality = hq;
    fixed = fix;
}

texture_desc_c::texture_desc_c(float spot, int32_t side) : texture_desc_c()
{
    kind = TEXTURE_KIND_SPOT;
    spot_value = spot;
    size = side;
    // Spot and flare requests are always mipmapped, filtered and high quality. fixed stays 0
    // unless a fixed scope of the cache forces it.
    mipmap = filter = high_quality = 1;
}

texture_desc_c::texture_desc_c(const flare_desc_c* definition, int32_t side) : texture_desc_c()
{
    kind = TEXTURE_KIND_FLARE;
    flare = definition;
    size = side;
    mipmap = filter = high_quality = 1;
}
