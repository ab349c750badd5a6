/*
 * Converts images between the grey, RGB, BGR, RGBA and BGRA pixel formats, resamples them by
 * nearest neighbour, bilinear or bicubic filtering, and fills them with one colour. Every pixel
 * loop is a template over the pixel size or the format pair. ChangeFormat looks up a row converter
 * in compile-time tables indexed by the source and target codes. The three scale methods all go
 * through resample, which fills a fresh packed buffer. adopt_pixels then replaces the old buffer
 * and sets row_gap to 0. Rows are always reached through row() or a stride of (width + row_gap)
 * pixels, so code that reads an existing image must allow for a row gap.
 */
#include "image/Image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- pixel access by format, resolved at compile time -------------------------------------------

struct rgba_t {
    // Each channel holds 0 to 255.
    uint32_t r, g, b, a;
};

// This relies on the codes being ordered GREY, RGB, BGR, RGBA, BGRA, so GREY gives 1 byte, RGB and
// BGR give 3, and the two alpha formats give 4.
template <uint32_t F> constexpr int kBytes = F == IMAGE_FORMAT_GREY ? 1 : (F <= IMAGE_FORMAT_BGR ? 3 : 4);

// Formats without alpha read an alpha of 0. The final branch covers BGRA.
template <uint32_t F> inline rgba_t read_pixel(const uint8_t* p)
{
    if constexpr (F == IMAGE_FORMAT_GREY)
        return {p[0], p[0], p[0], 0};
    else if constexpr (F == IMAGE_FORMAT_RGB)
        return {p[0], p[1], p[2], 0};
    else if constexpr (F == IMAGE_FORMAT_BGR)
        return {p[2], p[1], p[0], 0};
    else if constexpr (F == IMAGE_FORMAT_RGBA)
        return {p[0], p[1], p[2], p[3]};
    else
        return {p[2], p[1], p[0], p[3]};
}

// `grey_source`: the source was grey, so its byte is written as it is (no weighting).
template <uint32_t F, bool grey_source> inline void write_pixel(uint8_t* p, const rgba_t& c)
{
    if constexpr (F == IMAGE_FORMAT_GREY) {
        // A colour source is weighted down to one byte by grey_of.
        p[0] = grey_source ? static_cast<uint8_t>(c.r) : image_c::grey_of(c.r, c.g, c.b);
    } else if constexpr (F == IMAGE_FORMAT_RGB || F == IMAGE_FORMAT_RGBA) {
        p[0] = static_cast<uint8_t>(c.r);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.b);
        // Alpha is written only to RGBA and BGRA. RGB to RGBA therefore yields an alpha of 0,
        // because read_pixel gave 0.
        if constexpr (F == IMAGE_FORMAT_RGBA)
            p[3] = static_cast<uint8_t>(c.a);
    } else {
        p[0] = static_cast<uint8_t>(c.b);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.r);
        if constexpr (F == IMAGE_FORMAT_BGRA)
            p[3] = static_cast<uint8_t>(c.a);
    }
}

// One loop per pair of formats. In place (src == dst) only between formats of one pixel size: each
// pixel is read whole before it is written.
template <uint32_t S, uint32_t D>
void convert_rows(const uint8_t* src, std::size_t src_stride, uint8_t* dst, std::size_t dst_stride, int32_t width,
                  int32_t height)
{
    // Strides are in bytes, so the source may have a row gap while the destination is packed.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + src_stride * static_cast<std::size_t>(y);
        uint8_t* d = dst + dst_stride * static_cast<std::size_t>(y);
        for (int32_t x = 0; x < width; ++x, s += kBytes<S>, d += kBytes<D>)
            write_pixel<D, S == IMAGE_FORMAT_GREY>(d, read_pixel<S>(s));
    }
}

using convert_fn = void (*)(const uint8_t*, std::size_t, uint8_t*, std::size_t, int32_t, int32_t);

// Indexed by the target code. Entry 0 is null, so callers must check known_format first.
template <uint32_t S>
constexpr convert_fn kConvertRow[6] = {
    nullptr,
    convert_rows<S, IMAGE_FORMAT_GREY>,
    convert_rows<S, IMAGE_FORMAT_RGB>,
    convert_rows<S, IMAGE_FORMAT_BGR>,
    convert_rows<S, IMAGE_FORMAT_RGBA>,
    convert_rows<S, IMAGE_FORMAT_BGRA>,
};

// An unknown source code yields null.
convert_fn converter(uint32_t from, uint32_t to)
{
    switch (from) {
    case IMAGE_FORMAT_GREY: return kConvertRow<IMAGE_FORMAT_GREY>[to];
    case IMAGE_FORMAT_RGB: return kConvertRow<IMAGE_FORMAT_RGB>[to];
    case IMAGE_FORMAT_BGR: return kConvertRow<IMAGE_FORMAT_BGR>[to];
    case IMAGE_FORMAT_RGBA: return kConvertRow<IMAGE_FORMAT_RGBA>[to];
    case IMAGE_FORMAT_BGRA: return kConvertRow<IMAGE_FORMAT_BGRA>[to];
    default: return nullptr;
    }
}

bool known_format(uint32_t format) { return format >= IMAGE_FORMAT_GREY && format <= IMAGE_FORMAT_BGRA; }

// ---- nearest neighbour ------------------------------------------------------------------------------

// 16.16 steps of a resampling from `from` to `to` pixels, computed in floating point and truncated.
int64_t fixed_step(int32_t from, int32_t to)
{
    // For example, 32 to 16 gives 131072 (2.0 pixels), and 3 to 2 gives 98304 (1.5).
    return static_cast<int64_t>(static_cast<double>(from) * 65536.0 / static_cast<double>(to));
}

template <int B> void scale_nearest(const image_c& src, uint8_t* dst, int32_t new_width, int32_t new_height)
{
    const int64_t step_x = fixed_step(src.width, new_width);
    const int64_t step_y = fixed_step(src.height, new_height);
    // Starting at half a step samples destination pixel centres. For 4 rows to 2, step 131072
    // gives positions 65536 and 196608, so rows 1 and 3 are read.
    int64_t pos_y = step_y / 2;
    for (int32_t y = 0; y < new_height; ++y, pos_y += step_y) {
        const uint8_t* s = src.row(static_cast<int32_t>(pos_y >> 16));
        int64_t pos_x = step_x / 2;
        for (int32_t x = 0; x < new_width; ++x, pos_x += step_x, dst += B)
            std::memcpy(dst, s + (pos_x >> 16) * B, B);
    }
}

// ---- bilinear ---------------------------------------------------------------------------------------

// The two source samples and 8-bit weight of one destination position along an axis of n pixels.
struct lerp_tap_t {
    int32_t lower, upper, weight;
};

std::vector<lerp_tap_t> bilinear_taps(int32_t n, int32_t count)
{
    // The pixel centres of the destination, mapped onto the source. For n = 2 and count = 4, step
    // = 32768 and the second tap has p = 81920 (1.25). That gives lower 0, upper 1 and weight 64,
    // a quarter of the way toward upper.
    std::vector<lerp_tap_t> taps(static_cast<std::size_t>(count));
    const int64_t step = fixed_step(n, count);
    // position / 65536 is the pixel-centre source coordinate plus one.
    int64_t p = step / 2 + 32768;
    const int64_t end = static_cast<int64_t>(n) * 65536;
    for (auto& tap : taps) {
        // Positions before the first source centre clamp lower to 0, and positions past the last
        // centre clamp upper to n - 1, so both edge pixels repeat.
        tap.lower = p < 131072 ? 0 : static_cast<int32_t>(std::min<int64_t>((p - 65536) >> 16, n - 1));
        tap.upper = p >= end ? n - 1 : static_cast<int32_t>(p >> 16);
        tap.weight = static_cast<int32_t>((p >> 8) & 255);
        p += step;
    }
    return taps;
}

template <int C> void scale_bilinear(const image_c& src, uint8_t* dst, int32_t new_width, int32_t new_height)
{
    const std::vector<lerp_tap_t> cols = bilinear_taps(src.width, new_width);
    const std::vector<lerp_tap_t> rows = bilinear_taps(src.height, new_height);
    for (const lerp_tap_t& ry : rows) {
        const uint8_t* r0 = src.row(ry.lower);
        const uint8_t* r1 = src.row(ry.upper);
        const int32_t fy = ry.weight;
        for (const lerp_tap_t& cx : cols) {
            const int32_t fx = cx.weight;
            const uint8_t* a0 = r0 + cx.lower * C;
            const uint8_t* a1 = r0 + cx.upper * C;
            const uint8_t* b0 = r1 + cx.lower * C;
            const uint8_t* b1 = r1 + cx.upper * C;
            for (int c = 0; c < C; ++c) {
                // top and bottom are 8.8 fixed-point blends along the row, and the vertical blend
                // brings the result to 16.16, which is truncated. With a0 = 0, a1 = 255, fx = 64
                // and fy = 0, top = 16320 and the output is 63.
                const int32_t top = (a1[c] - a0[c]) * fx + a0[c] * 256;
                const int32_t bottom = (b1[c] - b0[c]) * fx + b0[c] * 256;
                *dst++ = static_cast<uint8_t>(((bottom - top) * fy + top * 256) >> 16);
            }
        }
    }
}

// ---- bicubic ----------------------------------------------------------------------------------------

// The four source samples and their weights of one destination position along an axis.
struct cubic_tap_t {
    int32_t index[4];
    double weight[4];
};

std::vector<cubic_tap_t> bicubic_taps(int32_t n, int32_t count)
{
    // The cubic convolution kernel with a = -0.5. At t = 0 the weights are 0, 1, 0, 0, and at t =
    // 1 they are 0, 0, 1, 0.
    constexpr double a = -0.5;
    std::vector<cubic_tap_t> taps(static_cast<std::size_t>(count));
    const double ratio = static_cast<double>(n) / static_cast<double>(count);
    // u is the pixel-centre source coordinate plus one, kept by adding the ratio.
    double u = (ratio + 1.0) * 0.5;
    for (auto& tap : taps) {
        const int64_t whole = static_cast<int64_t>(u);
        const double t = u - static_cast<double>(whole);
        const double t2 = t * t;
        const double t3 = t2 * t;
        const int64_t last = n - 1;
        // Indices are clamped to 0 to n - 1, so taps beyond an edge repeat the edge pixel.
        tap.index[0] = static_cast<int32_t>(std::clamp<int64_t>(whole - 2, 0, last));
        tap.index[1] = static_cast<int32_t>(std::clamp<int64_t>(whole - 1, 0, last));
        tap.index[2] = static_cast<int32_t>(std::clamp<int64_t>(whole, 0, last));
        tap.index[3] = static_cast<int32_t>(std::clamp<int64_t>(whole + 1, 0, last));
        tap.weight[0] = a * t3 - 2.0 * a * t2 + a * t;
        tap.weight[1] = (a + 2.0) * t3 - (a + 3.0) * t2 + 1.0;
        tap.weight[2] = (2.0 * a + 3.0) * t2 - (a + 2.0) * t3 - a * t;
        tap.weight[3] = a * (t2 - t3);
        u += ratio;
    }
    return taps;
}

// The horizontal pass of one source row: for every destination column and channel, the sum of the
// four column samples times their weights.
template <int C> void bicubic_row(const uint8_t* row, const std::vector<cubic_tap_t>& cols, double* out)
{
    // The output is interleaved by channel, new_width * C values per row.
    for (const cubic_tap_t& cx : cols)
        for (int c = 0; c < C; ++c) {
            const uint8_t* s = row + c;
            *out++ = cx.weight[0] * s[cx.index[0] * C] + cx.weight[1] * s[cx.index[1] * C] +
                     cx.weight[2] * s[cx.index[2] * C] + cx.weight[3] * s[cx.index[3] * C];
        }
}

template <int C> void scale_bicubic(const image_c& src, uint8_t* dst, int32_t new_width, int32_t new_height)
{
    const std::vector<cubic_tap_t> cols = bicubic_taps(src.width, new_width);
    const std::vector<cubic_tap_t> rows = bicubic_taps(src.height, new_height);
    // Neighbouring destination rows share source rows: the horizontal sums of the four rows last used
    // are kept, and each source row's sums are computed once while they are needed.
    const std::size_t line = static_cast<std::size_t>(new_width) * C;
    std::vector<double> sums(4 * line);
    // The source row held in each slot. -1 marks an empty slot, which no clamped index can match.
    int32_t held[4] = {-1, -1, -1, -1};
    for (const cubic_tap_t& ry : rows) {
        const double* across[4];
        for (int j = 0; j < 4; ++j) {
            const int32_t wanted = ry.index[j];
            int slot = 0;
            while (slot < 4 && held[slot] != wanted)
                ++slot;
            // The wanted row is not held, so at most three slots hold rows that this destination
            // row uses. The search therefore always stops below 4 and never evicts a row fetched
            // earlier for the same destination row.
            if (slot == 4) {
                // A slot whose row this destination row does not use.
                slot = 0;
                while (held[slot] == ry.index[0] || held[slot] == ry.index[1] || held[slot] == ry.index[2] ||
                       held[slot] == ry.index[3])
                    ++slot;
                bicubic_row<C>(src.row(wanted), cols, &sums[static_cast<std::size_t>(slot) * line]);
                held[slot] = wanted;
            }
            across[j] = &sums[static_cast<std::size_t>(slot) * line];
        }
        for (std::size_t i = 0; i < line; ++i) {
            const double sum = ry.weight[0] * across[0][i] + ry.weight[1] * across[1][i] + ry.weight[2] * across[2][i] +
                               ry.weight[3] * across[3][i];
            // Truncated toward zero, then limited to a byte.
            const int32_t v = static_cast<int32_t>(sum);
            *dst++ = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

// ---- fill -------------------------------------------------------------------------------------------

template <int B> void fill_rows(image_c& image, const uint8_t (&value)[4])
{
    // Goes through row(), so padding in a row gap is left untouched.
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* d = image.row(y);
        for (int32_t x = 0; x < image.width; ++x, d += B)
            std::memcpy(d, value, B);
    }
}

} // namespace

// ---- image_c ----------------------------------------------------------------------------------------

image_c::image_c(int32_t w, int32_t h, uint32_t f)
{
    // Codes outside 1 to 5 have no pixel size: such an image stays empty rather than owning 0 bytes.
    if (w > 0 && h > 0 && known_format(f)) {
        width = w;
        height = h;
        format = f;
        pixels = new uint8_t[buffer_size(w, h, f)];
    }
}

// copy_pixels reads the source with the source's own row gap.
image_c::image_c(const image_c& other) : width(other.width), height(other.height), format(other.format)
{
    if (other.is_valid()) {
        pixels = new uint8_t[buffer_size()];
        copy_pixels(other.pixels, other.row_gap);
    }
}

image_c::~image_c() { delete[] pixels; }

// Unknown codes give 0.
int32_t image_c::bits_per_pixel(uint32_t f)
{
    switch (f) {
    case IMAGE_FORMAT_GREY: return 8;
    case IMAGE_FORMAT_RGB:
    case IMAGE_FORMAT_BGR: return 24;
    case IMAGE_FORMAT_RGBA:
    case IMAGE_FORMAT_BGRA: return 32;
    default: return 0;
    }
}

// The product is computed in size_t, so large sizes do not overflow int. For example, 100 x 50 RGB
// gives 15000. Non-positive sizes give 0.
std::size_t image_c::buffer_size(int32_t w, int32_t h, uint32_t f)
{
    if (w <= 0 || h <= 0)
        return 0;
    return static_cast<std::size_t>(bytes_per_pixel(f)) * static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// row_gap is counted in pixels. Width 10 with a gap of 2 in RGBA gives 48 bytes.
std::size_t image_c::row_stride() const
{
    return (static_cast<std::size_t>(width) + static_cast<std::size_t>(row_gap)) *
           static_cast<std::size_t>(bytes_per_pixel());
}

// Returns the image to the empty state that is_valid rejects.
void image_c::release_pixels()
{
    delete[] pixels;
    pixels = nullptr;
    width = height = row_gap = 0;
    format = IMAGE_FORMAT_NONE;
}

// Takes ownership of fresh and frees the old buffer. The row gap becomes 0 because fresh buffers
// are packed. The caller sets the format.
void image_c::adopt_pixels(uint8_t* fresh, int32_t w, int32_t h)
{
    delete[] pixels;
    pixels = fresh;
    width = w;
    height = h;
    row_gap = 0;
}

// The buffer is reused only when size and format match and this image is packed. Otherwise it is
// released and rebuilt, and an invalid source leaves this image empty.
image_c& image_c::assign(const image_c& other)
{
    if (&other == this)
        return *this;
    if (width == other.width && height == other.height && format == other.format && row_gap == 0 && pixels) {
        copy_pixels(other.pixels, other.row_gap);
        return *this;
    }
    release_pixels();
    width = other.width;
    height = other.height;
    format = other.format;
    if (other.is_valid()) {
        pixels = new uint8_t[buffer_size()];
        copy_pixels(other.pixels, other.row_gap);
    }
    return *this;
}

// One memcpy when both sides are packed, otherwise a copy row by row. For width 4, a source gap of
// 1 and RGB, the source stride is 15 and 12 bytes are copied per row.
void image_c::copy_pixels(const uint8_t* source, int32_t source_row_gap)
{
    if (!is_valid() || source == nullptr)
        return;
    if (row_gap == 0 && source_row_gap == 0) {
        std::memcpy(pixels, source, buffer_size());
        return;
    }
    const std::size_t bpp = static_cast<std::size_t>(bytes_per_pixel());
    const std::size_t bytes = static_cast<std::size_t>(width) * bpp;
    const std::size_t source_stride =
        (static_cast<std::size_t>(width) + static_cast<std::size_t>(source_row_gap)) * bpp;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(row(y), source + source_stride * static_cast<std::size_t>(y), bytes);
}

// Does nothing for an invalid image, an unchanged format or an unknown code.
void image_c::ChangeFormat(uint32_t target)
{
    if (!is_valid() || target == format || !known_format(target) || !known_format(format))
        return;
    const convert_fn convert = converter(format, target);
    const std::size_t src_stride = row_stride();
    // RGB and BGR, or RGBA and BGRA: each pixel is read whole before it is overwritten.
    if (bytes_per_pixel(target) == bytes_per_pixel()) {
        // Same pixel size: in place, keeping the row gap.
        convert(pixels, src_stride, pixels, src_stride, width, height);
        format = target;
        return;
    }
    uint8_t* fresh = new uint8_t[buffer_size(width, height, target)];
    // The destination is packed at width times the target pixel size, and adopt_pixels drops the
    // old row gap.
    convert(pixels, src_stride, fresh, static_cast<std::size_t>(width) * bytes_per_pixel(target), width, height);
    adopt_pixels(fresh, width, height);
    format = target;
}

// Requires a size of at least 1 x 1 that differs from the current size.
bool image_c::wants_resample(int32_t w, int32_t h) const
{
    return is_valid() && known_format(format) && w >= 1 && h >= 1 && (w != width || h != height);
}

void image_c::resample(int32_t w, int32_t h, scale_fn one_byte, scale_fn three_bytes, scale_fn four_bytes)
{
    if (!wants_resample(w, h))
        return;
    uint8_t* fresh = new uint8_t[buffer_size(w, h, format)];
    // Known formats have 1, 3 or 4 bytes per pixel, so the default case is the four-byte one. The
    // format is kept, and the result is packed.
    switch (bytes_per_pixel()) {
    case 1: one_byte(*this, fresh, w, h); break;
    case 3: three_bytes(*this, fresh, w, h); break;
    default: four_bytes(*this, fresh, w, h); break;
    }
    adopt_pixels(fresh, w, h);
}

void image_c::Scale(int32_t w, int32_t h) { resample(w, h, scale_nearest<1>, scale_nearest<3>, scale_nearest<4>); }

void image_c::BilinearScale(int32_t w, int32_t h)
{
    resample(w, h, scale_bilinear<1>, scale_bilinear<3>, scale_bilinear<4>);
}

void image_c::BicubicScale(int32_t w, int32_t h)
{
    resample(w, h, scale_bicubic<1>, scale_bicubic<3>, scale_bicubic<4>);
}

// The colour is read as alpha, red, green, blue from the high byte down. 0x80FF0000 gives a = 0x80
// and r = 255. Grey targets take the weighted grey, and three-byte formats ignore alpha.
void image_c::fill(uint32_t colour)
{
    if (!is_valid())
        return;
    const uint8_t a = static_cast<uint8_t>(colour >> 24);
    const uint8_t r = static_cast<uint8_t>(colour >> 16);
    const uint8_t g = static_cast<uint8_t>(colour >> 8);
    const uint8_t b = static_cast<uint8_t>(colour);
    switch (format) {
    case IMAGE_FORMAT_GREY: fill_rows<1>(*this, {grey_of(r, g, b), 0, 0, 0}); break;
    case IMAGE_FORMAT_RGB: fill_rows<3>(*this, {r, g, b, 0}); break;
    case IMAGE_FORMAT_BGR: fill_rows<3>(*this, {b, g, r, 0}); break;
    case IMAGE_FORMAT_RGBA: fill_rows<4>(*this, {r, g, b, a}); break;
    case IMAGE_FORMAT_BGRA: fill_rows<4>(*this, {b, g, r, a}); break;
    default: break;
    }
}
