/*
 * Paints procedural textures into an image: a lens-flare picture from a flare_desc_c, and a cosine
 * spot. The flare clears the image and then adds its passes in this order: glow, dot, disc, ring,
 * straight rays and pseudo-random streaks. Each pass is a per-pixel shade function run by paint,
 * which chooses the pixel layout once per pass and adds with byte saturation. Streak angles come
 * from a 16-bit congruential state that persists across calls, and flare_streak_state and
 * set_flare_streak_state read and restore it so a run of flares can be repeated. The spot
 * overwrites pixels instead of adding to them.
 */
#include "engine/texture/ProceduralTextures.h"

#include <algorithm>
#include <cmath>

#include "engine/flare/ColourConversion.h"
#include "engine/flare/FlareDesc.h"
#include "image/Image.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;
// A colour channel this close to 0 counts as black.
constexpr float kBlackEpsilon = 1.1920928955078125e-7f;
// Radians per step of the 16-bit streak state (2 pi / 65536).
constexpr double kStreakAngleStep = 9.587379924285257e-05;

uint32_t g_streak_state = 87968337u; // only the low 16 bits matter

bool is_black(const float* c)
{
    // Only the first three entries are checked.
    return std::fabs(c[0]) <= kBlackEpsilon && std::fabs(c[1]) <= kBlackEpsilon && std::fabs(c[2]) <= kBlackEpsilon;
}

// A colour amount as the integer added to a byte: truncated toward zero. Amounts far outside a byte
// are limited first, so that no float reaches the conversion out of the integer range.
inline int amount(float v)
{
    // The negated comparison also catches NaN. Values are truncated, not rounded: 300.7 gives 300,
    // 0.99 adds nothing, and -1e9 gives -512.
    if (!(v > -512.0f))
        return v != v ? 0 : -512; // NaN adds nothing
    if (v > 512.0f)
        return 512;
    return static_cast<int>(v);
}

// The sum is computed in int, so 200 + 100 clamps to 255 instead of wrapping to 44.
inline uint8_t saturate_add(uint8_t byte, int add) { return static_cast<uint8_t>(std::clamp(byte + add, 0, 255)); }

// Grey is one byte, other formats up to IMAGE_FORMAT_BGR are three bytes, and the rest are four.
template <uint32_t F> constexpr int kBytes = F == IMAGE_FORMAT_GREY ? 1 : (F <= IMAGE_FORMAT_BGR ? 3 : 4);

// Adds a colour onto one pixel of format F: a grey picture takes the blue amount; four-byte pixels
// get alpha 0.
template <uint32_t F> inline void add_pixel(uint8_t* p, const float* rgb)
{
    if constexpr (F == IMAGE_FORMAT_GREY) {
        p[0] = saturate_add(p[0], amount(rgb[2]));
    } else {
        const int r = amount(rgb[0]), g = amount(rgb[1]), b = amount(rgb[2]);
        // RGB and RGBA store red first; for BGR and BGRA the red and blue amounts are swapped.
        const bool red_first = F == IMAGE_FORMAT_RGB || F == IMAGE_FORMAT_RGBA;
        p[0] = saturate_add(p[0], red_first ? r : b);
        p[1] = saturate_add(p[1], g);
        p[2] = saturate_add(p[2], red_first ? b : r);
        if constexpr (kBytes<F> == 4)
            p[3] = 0;
    }
}

// The picture's geometry: offsets from the centre (hw, hh) and the reference radius R.
struct canvas_t {
    image_c& image;
    int32_t hw, hh;
    // Half the smaller side minus one: a 64x64 picture gives hw = hh = 32 and radius 31.
    float radius;
};

// One full pass: `shade(x, y, y_up, d, rgb)` answers whether the pixel gets the colour it wrote into rgb.
// x = i - hw and y = j - hh for the round shapes; y_up = hh - 1 - j points up for rays; d = |(x, y)|.
template <uint32_t F, class Shade> void paint_pass(const canvas_t& c, Shade& shade)
{
    image_c& image = c.image;
    for (int32_t j = 0; j < image.height; ++j) {
        uint8_t* p = image.row(j);
        const float y = static_cast<float>(j - c.hh);
        // With height 64, row 0 gives y_up 31 and row 63 gives -32.
        const float y_up = static_cast<float>(c.hh - 1 - j);
        for (int32_t i = 0; i < image.width; ++i, p += kBytes<F>) {
            const float x = static_cast<float>(i - c.hw);
            const float d = std::sqrt(x * x + y * y);
            float rgb[3];
            // Pixels the shade rejects keep whatever earlier passes added.
            if (shade(x, y, y_up, d, rgb))
                add_pixel<F>(p, rgb);
        }
    }
}

template <class Shade> void paint(const canvas_t& c, Shade&& shade)
{
    switch (c.image.format) {
    case IMAGE_FORMAT_GREY: paint_pass<IMAGE_FORMAT_GREY>(c, shade); break;
    case IMAGE_FORMAT_RGB: paint_pass<IMAGE_FORMAT_RGB>(c, shade); break;
    case IMAGE_FORMAT_BGR: paint_pass<IMAGE_FORMAT_BGR>(c, shade); break;
    case IMAGE_FORMAT_RGBA: paint_pass<IMAGE_FORMAT_RGBA>(c, shade); break;
    case IMAGE_FORMAT_BGRA: paint_pass<IMAGE_FORMAT_BGRA>(c, shade); break;
    // Any other format is left unpainted.
    default: break;
    }
}

inline void scaled(float* out, const float* colour, float factor)
{
    out[0] = colour[0] * factor;
    out[1] = colour[1] * factor;
    out[2] = colour[2] * factor;
}

// A beam from the centre in direction `angle`, thickness x R wide, fading linearly to its tip at
// length x R.
void paint_beam(const canvas_t& c, float angle, float thickness, float length, float strength, const float* colour)
{
    const float inv_length = 1.0f / (c.radius * length);
    const float k = 2.0f / (c.radius * thickness);
    const float s255 = strength * 255.0f;
    const float ca = std::cos(angle);
    const float sa = std::sin(angle);
    paint(c, [&](float x, float, float y_up, float d, float* rgb) {
        const float r = d * inv_length;
        // A pixel beyond the tip, or behind the centre along the beam direction, gets nothing, so
        // a beam points one way only.
        if (!(r < 1.0f) || !(x * ca + y_up * sa >= 0.0f))
            return false;
        // u is the perpendicular distance in half-widths: thickness 0.1 and R 31 give k ≈ 0.645,
        // so a pixel 1.55 away has u ≈ 1 and is excluded.
        const float u = std::fabs(y_up * ca - x * sa) * k;
        if (!(u < 1.0f))
            return false;
        // A cos² profile across the beam, multiplied by a linear fade along it.
        const float w = std::cos(u * kHalfPi);
        scaled(rgb, colour, w * w * (1.0f - r) * s255);
        return true;
    });
}

void paint_rays(const canvas_t& c, int32_t count, float first_angle, float thickness, float length, float strength,
                const float* colour)
{
    // The callers only pass count > 0; 4 rays from angle 0 point at 0, π/2, π and 3π/2.
    const float step = kTwoPi / static_cast<float>(count);
    float angle = first_angle;
    for (int32_t m = 0; m < count; ++m, angle += step)
        paint_beam(c, angle, thickness, length, strength, colour);
}

void paint_streaks(const canvas_t& c, int32_t count, float thickness, float length, float strength, const float* colour)
{
    for (int32_t m = 0; m < count; ++m) {
        // Each streak advances the shared state, so the angles depend on every streak drawn before
        // this one.
        g_streak_state = (g_streak_state * 20021u + 1u) & 0xFFFFu;
        // Angles are state × 2π/65536, which lies in [0, 2π).
        const float angle = static_cast<float>(g_streak_state * kStreakAngleStep);
        paint_beam(c, angle, thickness, length, strength, colour);
    }
}

} // namespace

uint32_t flare_streak_state() { return g_streak_state; }
// Restoring a saved state repeats the same streak angles.
void set_flare_streak_state(uint32_t state) { g_streak_state = state; }

void flare_texture_render(image_c& image, const flare_desc_c& f)
{
    if (!image.is_valid())
        return;
    // The image is cleared before the size check, so zero size or brightness leaves a black
    // picture.
    image.fill(0);
    if (!(f.size > 0.0f) || !(f.brightness > 0.0f))
        return;

    const canvas_t c{image, image.width / 2, image.height / 2,
                     static_cast<float>(std::min(image.width / 2, image.height / 2) - 1)};
    // A picture of fewer than four pixels a side has no radius to draw in.
    if (!(c.radius > 0.0f))
        return;
    // Brightness on the byte scale; every pass multiplies by it.
    const float B = f.brightness * 255.0f;
    const bool flare_black = is_black(f.colour);

    if (!is_black(f.glow_colour) && f.glow_size > 0.0f) {
        // Exponents below 1 are raised to 1.
        const float e = f.glow_power > 1.0f ? f.glow_power : 1.0f;
        const float inv_extent = 1.0f / (c.radius * f.size * f.glow_size);
        float F = 0.0f, S = 0.0f, V = 0.0f, G = 0.0f, gs = 0.0f, gv = 0.0f;
        // HSV is only needed when the glow blends with the flare colour.
        if (!flare_black) {
            rgb_to_hsv(f.colour[0], f.colour[1], f.colour[2], F, S, V);
            rgb_to_hsv(f.glow_colour[0], f.glow_colour[1], f.glow_colour[2], G, gs, gv);
        }
        paint(c, [&](float, float, float, float d, float* rgb) {
            const float r = d * inv_extent;
            if (!(r < 1.0f))
                return false;
            const float p = std::pow(1.0f - r, e);
            if (flare_black) {
                scaled(rgb, f.glow_colour, p * B);
                return true;
            }
            // The flare colour's hue at the centre, fading toward the glow colour's hue at the edge,
            // whitening toward the centre.
            float cf[3];
            // The value follows the falloff p while the saturation grows toward the edge.
            hsv_to_rgb(F, (1.0f - p) * S, p, cf[0], cf[1], cf[2]);
            // With equal hues the blend would give cf again, so the second conversion is skipped.
            if (G == F) {
                scaled(rgb, cf, B);
                return true;
            }
            float cg[3];
            hsv_to_rgb(G, (1.0f - p) * S, p, cg[0], cg[1], cg[2]);
            for (int k = 0; k < 3; ++k)
                rgb[k] = (cg[k] * r + cf[k] * (1.0f - r)) * B;
            return true;
        });
    }

    if (!is_black(f.dot_colour) && f.dot_size > 0.0f) {
        const float e = f.dot_power > 1.0f ? f.dot_power : 1.0f;
        const float inv_extent = 1.0f / (c.radius * f.size * f.dot_size);
        paint(c, [&](float, float, float, float d, float* rgb) {
            const float r = d * inv_extent;
            if (!(r < 1.0f))
                return false;
            // A cos^e profile that reaches 0 at the dot's extent.
            scaled(rgb, f.dot_colour, std::pow(std::cos(r * kHalfPi), e) * B);
            return true;
        });
    }

    if (!is_black(f.disc_colour) && f.disc_size > 0.0f) {
        // A flat disc with a soft rim of width w x R.
        const float w = f.disc_rim > 0.0f ? f.disc_rim : 0.0f;
        // Half the rim lies inside the nominal radius: size 1, disc_size 0.5, rim 0.2 and R 31
        // give a full colour to 12.4 pixels, fading out at 18.6.
        const float a = (f.size * f.disc_size - w / 2.0f) * c.radius;
        const float k = 1.0f / (c.radius * w);
        paint(c, [&](float, float, float, float d, float* rgb) {
            const float u = (d - a) * k;
            if (u <= 0.0f) {
                scaled(rgb, f.disc_colour, B);
                return true;
            }
            if (!(u < 1.0f))
                return false;
            const float s = std::cos(u * kHalfPi);
            scaled(rgb, f.disc_colour, s * s * B);
            return true;
        });
    }

    if (!is_black(f.ring_colour) && f.ring_size > 0.0f && f.ring_thickness > 0.0f) {
        // The ring is ring_thickness × R wide, centred at size × ring_size × R, with a cos²
        // profile.
        const float k = 2.0f / (c.radius * f.ring_thickness);
        const float centre = c.radius * f.size * f.ring_size;
        paint(c, [&](float, float, float, float d, float* rgb) {
            const float u = std::fabs(d - centre) * k;
            if (!(u < 1.0f))
                return false;
            const float s = std::cos(u * kHalfPi);
            scaled(rgb, f.ring_colour, s * s * B);
            return true;
        });
    }

    // Glow, dot, disc and ring are already drawn at this point; only the rays and streaks need the
    // flare colour.
    if (flare_black)
        return; // no rays or streaks without a flare colour
    if (f.primary_ray_count > 0 && f.primary_ray_size > 0.0f && f.primary_ray_thickness > 0.0f &&
        f.primary_ray_brightness > 0.0f)
        paint_rays(c, f.primary_ray_count, f.rotation_angle, f.primary_ray_thickness, f.size * f.primary_ray_size,
                   f.brightness * f.primary_ray_brightness, f.colour);
    if (f.secondary_ray_count > 0 && f.secondary_ray_size > 0.0f && f.secondary_ray_thickness > 0.0f &&
        f.secondary_ray_brightness > 0.0f)
        paint_rays(c, f.secondary_ray_count, kPi / static_cast<float>(f.secondary_ray_count) + f.rotation_angle,
                   f.secondary_ray_thickness, f.size * f.secondary_ray_size, f.brightness * f.secondary_ray_brightness,
                   f.colour);
    // The streak state advances only when streaks are drawn.
    if (f.random_streak_count > 0 && f.random_streak_size > 0.0f && f.random_streak_thickness > 0.0f &&
        f.random_streak_brightness > 0.0f)
        paint_streaks(c, f.random_streak_count, f.random_streak_thickness, f.size * f.random_streak_size,
                      f.brightness * f.random_streak_brightness, f.colour);
}

namespace {
// Writes every pixel: grey gets the value directly, colour formats get it in all three channels,
// and alpha is set to 0.
template <uint32_t F> void write_spot(image_c& image, float exponent, float k, float V)
{
    const int32_t hw = image.width / 2;
    const int32_t hh = image.height / 2;
    for (int32_t j = 0; j < image.height; ++j) {
        uint8_t* p = image.row(j);
        const float y = static_cast<float>(j - hh);
        for (int32_t i = 0; i < image.width; ++i, p += kBytes<F>) {
            const float x = static_cast<float>(i - hw);
            // k = π / smaller side, so the cosine reaches 0 at half the smaller side: a 64×128
            // image fades to black 32 pixels from the centre.
            const float c = std::cos(std::sqrt(x * x + y * y) * k);
            const uint8_t v =
                c > 0.0f ? static_cast<uint8_t>(std::clamp(amount(std::pow(c, exponent) * V), 0, 255)) : 0;
            p[0] = v;
            if constexpr (kBytes<F> >= 3)
                p[1] = p[2] = v;
            if constexpr (kBytes<F> == 4)
                p[3] = 0;
        }
    }
}
} // namespace

void spot_texture_render(image_c& image, float exponent, float intensity)
{
    if (!image.is_valid())
        return;
    // Zero, negative or NaN intensity gives a black image.
    if (!(intensity > 0.0f)) {
        image.fill(0);
        return;
    }
    if (intensity > 1.0f)
        intensity = 1.0f;
    const float k = kPi / static_cast<float>(std::min(image.width, image.height));
    const float V = intensity * 255.0f;
    // Other formats are left as they are.
    switch (image.format) {
    case IMAGE_FORMAT_GREY: write_spot<IMAGE_FORMAT_GREY>(image, exponent, k, V); break;
    case IMAGE_FORMAT_RGB: write_spot<IMAGE_FORMAT_RGB>(image, exponent, k, V); break;
    case IMAGE_FORMAT_BGR: write_spot<IMAGE_FORMAT_BGR>(image, exponent, k, V); break;
    case IMAGE_FORMAT_RGBA: write_spot<IMAGE_FORMAT_RGBA>(image, exponent, k, V); break;
    case IMAGE_FORMAT_BGRA: write_spot<IMAGE_FORMAT_BGRA>(image, exponent, k, V); break;
    default: break;
    }
}
