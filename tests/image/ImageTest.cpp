// image_c and image_view_c: construction, format changes, resampling, fill, copies and views.

#include <cstring>
#include <functional>
#include <vector>

#include "image/Image.h"
#include "image/ImageView.h"
#include "tests/support/TestSupport.h"

namespace {

// An image of the given format whose bytes are the given list, row by row.
image_c MakeImage(int32_t w, int32_t h, uint32_t format, const std::vector<uint8_t>& bytes)
{
    image_c image(w, h, format);
    EXPECT_EQ(bytes.size(), image.buffer_size());
    std::memcpy(image.pixels, bytes.data(), bytes.size());
    return image;
}

std::vector<uint8_t> ImageBytes(const image_c& image)
{
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.row(y);
        out.insert(out.end(), row, row + static_cast<std::size_t>(image.width) * image.bytes_per_pixel());
    }
    return out;
}

// The bytes of one pixel of colour (r, g, b, a) in a format.
std::vector<uint8_t> Pixel(uint32_t format, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    switch (format) {
    case 1: return {r};
    case 2: return {r, g, b};
    case 3: return {b, g, r};
    case 4: return {r, g, b, a};
    default: return {b, g, r, a};
    }
}

TEST(Image, SizedConstructorRefusesEmptySizesAndFormatZero)
{
    struct Case {
        int32_t w, h;
        uint32_t format;
        bool valid;
    } cases[] = {{0, 4, 2, false}, {4, 0, 2, false}, {-1, 4, 2, false}, {4, 4, 0, false},
                 {4, 4, 9, false}, {1, 1, 1, true},  {3, 2, 5, true}};
    for (const Case& c : cases) {
        image_c image(c.w, c.h, c.format);
        EXPECT_EQ(image.is_valid(), c.valid) << c.w << "x" << c.h << " format " << c.format;
        if (!c.valid) {
            EXPECT_EQ(image.pixels, nullptr);
            EXPECT_EQ(image.width, 0);
            // Every operation on an empty image does nothing.
            image.ChangeFormat(4);
            image.Scale(2, 2);
            image.BilinearScale(2, 2);
            image.BicubicScale(2, 2);
            image.fill(0xFFFFFFFF);
            image.copy_pixels(nullptr, 0);
            EXPECT_FALSE(image.is_valid());
            EXPECT_EQ(image.format, 0u);
        } else {
            EXPECT_EQ(image.buffer_size(), static_cast<std::size_t>(c.w * c.h * image.bytes_per_pixel()));
            EXPECT_EQ(image.row_gap, 0);
        }
    }
}

TEST(Image, PixelSizesByFormat)
{
    const int32_t bits[] = {0, 8, 24, 24, 32, 32, 0};
    for (uint32_t f = 0; f <= 6; ++f) {
        EXPECT_EQ(image_c::bits_per_pixel(f), bits[f]) << f;
        EXPECT_EQ(image_c::bytes_per_pixel(f), bits[f] / 8) << f;
        EXPECT_EQ(image_c::buffer_size(3, 2, f), static_cast<std::size_t>(6 * bits[f] / 8)) << f;
    }
    image_c rgb(2, 2, 2);
    EXPECT_EQ(rgb.get_bytes_per_pixel(), 3);
}

TEST(Image, GreyWeights)
{
    struct Case {
        uint8_t r, g, b, grey;
    } cases[] = {{255, 0, 0, 76},      {0, 255, 0, 150}, {0, 0, 255, 28},
                 {255, 255, 255, 255}, {0, 0, 0, 0},     {200, 100, 50, (19661 * 200 + 38666 * 100 + 7209 * 50) >> 16}};
    for (const Case& c : cases) {
        image_c image = MakeImage(1, 1, 2, {c.r, c.g, c.b});
        image.ChangeFormat(1);
        EXPECT_EQ(image.format, 1u);
        EXPECT_EQ(image.pixels[0], c.grey) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Every pair of formats: a colour (with alpha when the source has it) goes across by the table.
TEST(Image, ChangeFormatBetweenAllFormats)
{
    const uint8_t R = 200, G = 100, B = 50, A = 25;
    const uint8_t Y = static_cast<uint8_t>((19661 * R + 38666 * G + 7209 * B) >> 16);
    const uint8_t g = 77; // a grey source byte
    for (uint32_t from = 1; from <= 5; ++from) {
        for (uint32_t to = 1; to <= 5; ++to) {
            // Two rows of two pixels, so that row handling shows.
            std::vector<uint8_t> px = from == 1 ? Pixel(1, g, g, g, 0) : Pixel(from, R, G, B, A);
            std::vector<uint8_t> bytes;
            for (int i = 0; i < 4; ++i)
                bytes.insert(bytes.end(), px.begin(), px.end());
            image_c image = MakeImage(2, 2, from, bytes);
            const uint8_t* before = image.pixels;
            image.ChangeFormat(to);
            ASSERT_EQ(image.format, to);
            std::vector<uint8_t> want;
            if (from == 1)
                want = Pixel(to, g, g, g, 0);
            else if (to == 1)
                want = {Y};
            else
                want = Pixel(to, R, G, B, from >= 4 ? A : 0); // alpha made is 0, not 255
            std::vector<uint8_t> all;
            for (int i = 0; i < 4; ++i)
                all.insert(all.end(), want.begin(), want.end());
            EXPECT_EQ(ImageBytes(image), all) << from << " -> " << to;
            // Formats of one pixel size convert in place.
            if (image_c::bytes_per_pixel(from) == image_c::bytes_per_pixel(to)) {
                EXPECT_EQ(image.pixels, before);
            }
        }
    }
}

TEST(Image, ChangeFormatEdgeCases)
{
    image_c grey = MakeImage(1, 1, 1, {200});
    grey.ChangeFormat(4);
    EXPECT_EQ(ImageBytes(grey), (std::vector<uint8_t>{200, 200, 200, 0}));

    image_c rgb = MakeImage(2, 1, 2, {1, 2, 3, 4, 5, 6});
    rgb.ChangeFormat(3);
    rgb.ChangeFormat(2);
    EXPECT_EQ(ImageBytes(rgb), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // Unknown targets and the current format change nothing.
    const uint8_t* before = rgb.pixels;
    rgb.ChangeFormat(2);
    rgb.ChangeFormat(0);
    rgb.ChangeFormat(7);
    EXPECT_EQ(rgb.format, 2u);
    EXPECT_EQ(rgb.pixels, before);
}

TEST(Image, ScaleNearestTakesCentreSamples)
{
    // A 4-pixel row to 2 pixels takes columns 1 and 3 (positions 65536 and 196608).
    image_c row = MakeImage(4, 1, 1, {10, 20, 30, 40});
    row.Scale(2, 1);
    EXPECT_EQ(row.width, 2);
    EXPECT_EQ(ImageBytes(row), (std::vector<uint8_t>{20, 40}));

    // Up: each source pixel repeated; whole pixels of three bytes are copied.
    image_c rgb = MakeImage(2, 1, 2, {1, 2, 3, 4, 5, 6});
    rgb.Scale(4, 2);
    EXPECT_EQ(ImageBytes(rgb),
              (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));

    image_c rgba = MakeImage(3, 3, 4, std::vector<uint8_t>(36, 0));
    rgba.pixels[4 * 4 + 3] = 99; // the centre pixel's alpha
    rgba.Scale(1, 1);
    EXPECT_EQ(ImageBytes(rgba), (std::vector<uint8_t>{0, 0, 0, 99}));
}

TEST(Image, ResamplingToTheSameSizeOrBelowOneDoesNothing)
{
    image_c image = MakeImage(2, 2, 2, std::vector<uint8_t>(12, 7));
    const uint8_t* before = image.pixels;
    for (auto op : {&image_c::Scale, &image_c::BilinearScale, &image_c::BicubicScale}) {
        (image.*op)(2, 2);
        (image.*op)(0, 5);
        (image.*op)(5, -1);
        EXPECT_EQ(image.pixels, before);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
    }
}

TEST(Image, BilinearTable)
{
    struct Case {
        int32_t w, h;
        std::vector<uint8_t> in;
        int32_t nw, nh;
        std::vector<uint8_t> out;
    } cases[] = {
        // 1 x 1 to 2 x 2: four copies.
        {1, 1, {42}, 2, 2, {42, 42, 42, 42}},
        // Worked by hand from the 16.16 positions: weights 192, 64, 192 and the clamped ends.
        {2, 1, {0, 255}, 4, 1, {0, 63, 191, 255}},
        {4, 1, {0, 100, 200, 250}, 2, 1, {50, 225}},
        // Columns and rows alike.
        {1, 2, {0, 255}, 1, 4, {0, 63, 191, 255}},
    };
    for (const Case& c : cases) {
        image_c image = MakeImage(c.w, c.h, 1, c.in);
        image.BilinearScale(c.nw, c.nh);
        EXPECT_EQ(ImageBytes(image), c.out) << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh;
    }
    // Every channel of a four-byte pixel alike.
    image_c rgba = MakeImage(2, 1, 5, {0, 255, 0, 255, 255, 0, 255, 0});
    rgba.BilinearScale(4, 1);
    EXPECT_EQ(ImageBytes(rgba),
              (std::vector<uint8_t>{0, 255, 0, 255, 63, 191, 63, 191, 191, 63, 191, 63, 255, 0, 255, 0}));
}

// The bicubic value of destination column d of a row, worked from the kernel with a = -0.5.
double BicubicReference(const std::vector<uint8_t>& row, int32_t new_width, int32_t d)
{
    const int32_t n = static_cast<int32_t>(row.size());
    const double a = -0.5;
    const double ratio = static_cast<double>(n) / new_width;
    const double u = (d + 0.5) * ratio + 0.5;
    const int32_t whole = static_cast<int32_t>(u);
    const double t = u - whole;
    const double w[4] = {a * t * t * t - 2 * a * t * t + a * t, (a + 2) * t * t * t - (a + 3) * t * t + 1,
                         (2 * a + 3) * t * t - (a + 2) * t * t * t - a * t, a * (t * t - t * t * t)};
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t i = std::min(std::max(whole - 2 + k, 0), n - 1);
        sum += w[k] * row[static_cast<std::size_t>(i)];
    }
    return sum;
}

TEST(Image, BicubicFollowsTheKernel)
{
    const std::vector<uint8_t> row = {10, 200, 30, 180, 90, 60};
    for (int32_t nw : {3, 4, 9, 13}) {
        image_c image = MakeImage(6, 1, 1, row);
        image.BicubicScale(nw, 1);
        ASSERT_EQ(image.width, nw);
        for (int32_t d = 0; d < nw; ++d) {
            const double want = std::min(std::max(BicubicReference(row, nw, d), 0.0), 255.0);
            // One step of truncation either way is the precision the kernel allows.
            EXPECT_NEAR(image.pixels[d], want, 1.0) << "width " << nw << " column " << d;
        }
    }
}

TEST(Image, BicubicClampsOvershootAndKeepsFlatAreas)
{
    // A hard edge overshoots on both sides: the results are limited to a byte, never wrapped.
    image_c edge = MakeImage(4, 1, 1, {0, 0, 255, 255});
    edge.BicubicScale(16, 1);
    for (int32_t x = 0; x < 16; ++x) {
        if (x < 4) {
            EXPECT_LE(edge.pixels[x], 2) << x;
        }
        if (x >= 12) {
            EXPECT_GE(edge.pixels[x], 253) << x;
        }
    }
    // A flat three-channel picture stays flat (to one step of truncation).
    image_c flat = MakeImage(3, 3, 3, std::vector<uint8_t>(27, 128));
    flat.BicubicScale(7, 5);
    for (uint8_t v : ImageBytes(flat))
        EXPECT_NEAR(v, 128, 1);
}

TEST(Image, FillPerFormat)
{
    const uint32_t colour = 0x44112233; // alpha 0x44, red 0x11, green 0x22, blue 0x33
    const std::vector<uint8_t> want[6] = {{},
                                          {static_cast<uint8_t>((19661 * 0x11 + 38666 * 0x22 + 7209 * 0x33) >> 16)},
                                          {0x11, 0x22, 0x33},
                                          {0x33, 0x22, 0x11},
                                          {0x11, 0x22, 0x33, 0x44},
                                          {0x33, 0x22, 0x11, 0x44}};
    for (uint32_t f = 1; f <= 5; ++f) {
        image_c image(3, 2, f);
        image.fill(colour);
        std::vector<uint8_t> all;
        for (int i = 0; i < 6; ++i)
            all.insert(all.end(), want[f].begin(), want[f].end());
        EXPECT_EQ(ImageBytes(image), all) << "format " << f;
    }
    // Grey takes the grey value of red, green and blue, whatever the alpha.
    image_c grey(2, 2, 1);
    grey.fill(0xFF0000FF);
    EXPECT_EQ(ImageBytes(grey), (std::vector<uint8_t>{28, 28, 28, 28}));
}

TEST(Image, CopyAndAssign)
{
    image_c parent = MakeImage(4, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    image_view_c view(parent, 1, 0, 2, 2);
    // A copy of a view is packed.
    image_c copy(view);
    EXPECT_EQ(copy.row_gap, 0);
    EXPECT_EQ(ImageBytes(copy), (std::vector<uint8_t>{2, 3, 6, 7}));
    EXPECT_NE(copy.pixels, parent.pixels + 1);

    // Same size and format: the pixels go into the existing buffer.
    image_c target = MakeImage(2, 2, 1, {0, 0, 0, 0});
    const uint8_t* buffer = target.pixels;
    target.assign(view);
    EXPECT_EQ(target.pixels, buffer);
    EXPECT_EQ(ImageBytes(target), (std::vector<uint8_t>{2, 3, 6, 7}));

    // Another size: a new buffer of the other's size.
    target = parent;
    EXPECT_EQ(target.width, 4);
    EXPECT_EQ(ImageBytes(target), ImageBytes(parent));

    // From an image that is not valid: no pixels.
    image_c empty;
    target = empty;
    EXPECT_FALSE(target.is_valid());
    EXPECT_EQ(target.pixels, nullptr);
    image_c copy_of_empty(empty);
    EXPECT_EQ(copy_of_empty.pixels, nullptr);
}

TEST(ImageView, ClipsToTheParent)
{
    struct Case {
        int32_t x, y, w, h;
        int32_t want_x, want_y, want_w, want_h;
    } cases[] = {
        {10, 0, 10, 4, 10, 0, 6, 4}, // cut at the right edge: width 6, row gap 10
        {0, 0, 16, 8, 0, 0, 16, 8},  // the whole parent
        {3, 2, 4, 3, 3, 2, 4, 3},    // inside
        {40, 20, 5, 5, 15, 7, 1, 1}, // position beyond the parent: the last column and row
        {2, 6, 3, 9, 2, 6, 3, 2},    // cut at the bottom
    };
    image_c parent(16, 8, 2);
    for (const Case& c : cases) {
        image_view_c view(parent, c.x, c.y, c.w, c.h);
        EXPECT_EQ(view.width, c.want_w) << c.x << "," << c.y;
        EXPECT_EQ(view.height, c.want_h) << c.x << "," << c.y;
        EXPECT_EQ(view.row_gap, 16 - c.want_w);
        EXPECT_EQ(view.format, 2u);
        EXPECT_EQ(view.pixels, parent.pixels + 3 * (16 * c.want_y + c.want_x));
        EXPECT_TRUE(view.is_valid());
    }
    // A view of a parent with a row gap keeps the parent's stride.
    image_view_c outer(parent, 2, 1, 10, 5);
    image_view_c inner(outer, 1, 1, 3, 2);
    EXPECT_EQ(inner.row_stride(), parent.row_stride());
    EXPECT_EQ(inner.pixels, parent.pixels + 3 * (16 * 2 + 3));

    image_c empty;
    image_view_c nothing(empty, 0, 0, 4, 4);
    EXPECT_FALSE(nothing.is_valid());
    EXPECT_EQ(nothing.pixels, nullptr);
}

TEST(ImageView, ChangesOnlyItsRectangleAndRefusesResizing)
{
    image_c parent(16, 4, 2);
    for (std::size_t i = 0; i < parent.buffer_size(); i += 3) {
        parent.pixels[i] = 1;
        parent.pixels[i + 1] = 2;
        parent.pixels[i + 2] = 3;
    }
    {
        image_view_c view(parent, 10, 1, 10, 2);
        view.ChangeFormat(3);
        EXPECT_EQ(view.format, 3u);
        view.fill(0x00AABBCC); // within the rectangle only; the row gaps are left alone
    }
    // Destroying the view left the parent's pixels intact and changed exactly the rectangle.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t* p = parent.row(y) + 3 * x;
            const bool inside = x >= 10 && y >= 1 && y <= 2;
            const std::vector<uint8_t> want =
                inside ? std::vector<uint8_t>{0xCC, 0xBB, 0xAA} : std::vector<uint8_t>{1, 2, 3};
            EXPECT_EQ(std::vector<uint8_t>(p, p + 3), want) << x << "," << y;
        }

    image_view_c view(parent, 0, 0, 4, 4);
    struct Refusal {
        const char* location;
        std::function<void()> call;
    } refusals[] = {
        {"ChangeFormat", [&] { view.ChangeFormat(4); }},
        {"Scale", [&] { view.Scale(2, 2); }},
        {"BilinearScale", [&] { view.BilinearScale(2, 2); }},
        {"BicubicScale", [&] { view.BicubicScale(2, 2); }},
    };
    for (const Refusal& r : refusals) {
        auto fatal = brktest::CatchFatal(r.call);
        ASSERT_TRUE(fatal.has_value()) << r.location;
        EXPECT_STREQ(fatal->module(), "IMAGE");
        EXPECT_STREQ(fatal->location(), r.location);
        EXPECT_STREQ(fatal->message(), "Illegal operation!");
    }
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.format, 2u);
}

TEST(ImageView, AssignSharesTheOthersPixels)
{
    image_c parent(8, 8, 1);
    image_c other(3, 3, 4);
    image_view_c view(parent, 1, 1, 2, 2);
    view.assign(other);
    EXPECT_EQ(view.pixels, other.pixels);
    EXPECT_EQ(view.width, 3);
    EXPECT_EQ(view.format, 4u);
    // The view's destruction frees nothing (the sanitizer build would see a double free).
}

} // namespace
