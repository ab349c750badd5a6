#pragma once
// Measures of pictures for the tests that look at what the game draws: how much a pixel changes from one
// picture to another, which pixels change (how many, their box and their middle), and how light a pixel
// is and how far two lights stand apart (sRGB relative luminance and the contrast ratio between two).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/support/PngPicture.h"

namespace brktest {

// A pixel's change between two pictures: the sum of its channels' differences.
inline int PixelChange(const Picture& a, const Picture& b, int x, int y)
{
    const std::uint8_t* p = a.At(x, y);
    const std::uint8_t* q = b.At(x, y);
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

// A pixel's change in colour: the largest of its channels' differences, in grey levels.
inline int PixelColourChange(const Picture& a, const Picture& b, int x, int y)
{
    const std::uint8_t* p = a.At(x, y);
    const std::uint8_t* q = b.At(x, y);
    return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

// A box of pixels, right and bottom excluded.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// The pixels two pictures differ in: which (a flag a pixel, rows from the top), how many, their box
// ({width, height, 0, 0} when none) and the sums of their columns and rows.
struct ChangedPixels {
    std::vector<bool> at;
    long count = 0;
    PixelBox box;
    double sum_x = 0, sum_y = 0;

    // The mean of their columns and rows (0 when none).
    double MeanX() const { return count > 0 ? sum_x / static_cast<double>(count) : 0.0; }
    double MeanY() const { return count > 0 ? sum_y / static_cast<double>(count) : 0.0; }
    // The mean of their centres (0 when none), half a pixel right of and below the mean of their columns
    // and rows.
    double CentreX() const { return count > 0 ? (sum_x + 0.5 * count) / static_cast<double>(count) : 0.0; }
    double CentreY() const { return count > 0 ? (sum_y + 0.5 * count) / static_cast<double>(count) : 0.0; }
};

// The pixels within `within` that change from one picture to the other: by more than `threshold` grey
// levels in some channel, or by anything at all when `threshold` is negative.
inline ChangedPixels FindChanged(const Picture& a, const Picture& b, int threshold, const PixelBox& within)
{
    ChangedPixels c;
    c.at.assign(static_cast<std::size_t>(a.width) * a.height, false);
    c.box = {a.width, a.height, 0, 0};
    for (int y = std::max(0, within.top); y < std::min(a.height, within.bottom); ++y)
        for (int x = std::max(0, within.left); x < std::min(a.width, within.right); ++x)
            if (threshold < 0 ? PixelChange(a, b, x, y) > 0 : PixelColourChange(a, b, x, y) > threshold) {
                c.at[static_cast<std::size_t>(y) * a.width + x] = true;
                ++c.count;
                c.box.left = std::min(c.box.left, x), c.box.right = std::max(c.box.right, x + 1);
                c.box.top = std::min(c.box.top, y), c.box.bottom = std::max(c.box.bottom, y + 1);
                c.sum_x += x, c.sum_y += y;
            }
    return c;
}

// The same over the whole picture.
inline ChangedPixels FindChanged(const Picture& a, const Picture& b, int threshold = -1)
{
    return FindChanged(a, b, threshold, {0, 0, a.width, a.height});
}

// How many pixels change by more than `threshold` grey levels in some channel.
inline long CountChanged(const Picture& a, const Picture& b, int threshold)
{
    return FindChanged(a, b, threshold).count;
}

// The relative luminance of a colour of channels 0 to 1 (sRGB).
inline double Luminance(const double rgb[3])
{
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    double l = 0.0;
    for (int c = 0; c < 3; ++c)
        l += weight[c] * (rgb[c] <= 0.04045 ? rgb[c] / 12.92 : std::pow((rgb[c] + 0.055) / 1.055, 2.4));
    return l;
}

// The relative luminance of a pixel.
inline double PixelLuminance(const std::uint8_t* rgb)
{
    const double colour[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
    return Luminance(colour);
}

// The contrast ratio between two relative luminances: the lighter's over the darker's, each with 0.05 added.
inline double ContrastOf(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The luminance of the lightest and of the darkest pixel within a box of the picture.
inline std::pair<double, double> LightestAndDarkest(const Picture& p, const PixelBox& box)
{
    double lightest = 0.0, darkest = 1.0;
    for (int y = std::max(0, box.top); y < std::min(p.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(p.width, box.right); ++x) {
            const double l = PixelLuminance(p.At(x, y));
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    return {lightest, darkest};
}

} // namespace brktest
