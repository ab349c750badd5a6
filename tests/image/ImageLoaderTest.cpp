// The PNG and JPEG loaders behind image_c: the requested-format tables, the shared test pictures,
// corrupt and truncated files and their messages.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <jpeglib.h>
#include <png.h>

#include "base/filesystem/MemoryFileProvider.h"
#include "image/Image.h"
#include "image/ImageLoader.h"
#include "tests/image/Md5.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The record points into bytes without copying, so bytes must outlive every use of it. The name is
// what a failed load reports as its location.
image_file_t FileOf(const std::string& bytes, const char* name = "test.png")
{
    return image_file_t{name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// A file that cannot be read gives an empty string, which the loaders then refuse as an early end
// of file.
std::string ReadTestData(const std::string& relative)
{
    auto bytes = brktest::ReadWholeFile(brktest::TestDataPath(relative));
    return bytes ? *bytes : std::string();
}

std::vector<uint8_t> Bytes(const image_c& image)
{
    return std::vector<uint8_t>(image.pixels, image.pixels + image.buffer_size());
}

// ---- writing small PNG and JPEG files for the tables ------------------------------------------------

struct PngSpec {
    // The defaults describe a 2x1 8-bit RGB picture, which needs six bytes in rows.
    int width = 2, height = 1, colour_type = PNG_COLOR_TYPE_RGB, bit_depth = 8;
    // All rows are concatenated, and WritePng divides the size by height to find the stride, so
    // the size must be a multiple of height.
    std::vector<uint8_t> rows;       // packed rows as libpng takes them
    std::vector<png_color> palette;  // colour type 3
    std::vector<uint8_t> trns_alpha; // palette transparency
    int trns_grey = -1;              // grey transparency
};

// libpng's write callback appends each block to the std::string that png_set_write_fn registered
// as the io pointer.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

std::string WritePng(const PngSpec& s)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any write error. The structs are freed and an empty string is
    // returned after the test is marked failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test picture";
        return std::string();
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trns_alpha.empty())
        png_set_tRNS(png, info, s.trns_alpha.data(), static_cast<int>(s.trns_alpha.size()), nullptr);
    // The default of -1 means no grey transparency. Any value from 0 up writes a tRNS chunk for
    // that grey level.
    if (s.trns_grey >= 0) {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(s.trns_grey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // The stride comes from the packed bytes. For rgb16 that is 12 bytes in one row: 2 pixels, 3
    // samples and 2 bytes per sample.
    const std::size_t stride = s.rows.size() / static_cast<std::size_t>(s.height);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, const_cast<png_bytep>(s.rows.data() + stride * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WriteGreyJpeg(int width, int height, uint8_t value)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    // Quality 100 keeps every decoded sample within 1 of value, which the grey JPEG test relies
    // on.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // All pixels are the same, so one row buffer is handed over for every scanline.
    std::vector<uint8_t> row(static_cast<std::size_t>(width), value);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The encoded bytes are copied out before the compressor is destroyed and the buffer that
    // jpeg_mem_dest allocated is freed.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// ---- the requested-format table of the PNG loader --------------------------------------------------

struct RequestCase {
    const char* picture;
    uint32_t request;
    uint32_t want_format; // 0: the load must fail with "Unsupported color depth!"
    std::vector<uint8_t> want_first_pixel;
};

// Each named picture is 2 pixels wide and 1 high, which the table test checks for every case.
std::string PictureBytes(const std::string& name)
{
    PngSpec s;
    if (name == "grey") {
        s.colour_type = PNG_COLOR_TYPE_GRAY;
        s.rows = {100, 200};
    } else if (name == "rgb") {
        s.rows = {10, 20, 30, 40, 50, 60};
    } else if (name == "palette" || name == "palette+trns") {
        s.colour_type = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{10, 20, 30}, {40, 50, 60}};
        s.rows = {0, 1};
        if (name == "palette+trns")
            s.trns_alpha = {128, 255};
    } else if (name == "grey+alpha") {
        s.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.rows = {100, 50, 200, 150};
    } else if (name == "rgba") {
        s.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
        s.rows = {10, 20, 30, 50, 40, 50, 60, 150};
    } else if (name == "rgb16") {
        s.bit_depth = 16;
        // Samples are big-endian 16-bit, so the first pixel is 0x1234, 0x5678, 0x9ABC, and
        // reducing it to 8 bits must keep 0x12, 0x56 and 0x9A.
        s.rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0};
    } else if (name == "grey4+trns") {
        s.colour_type = PNG_COLOR_TYPE_GRAY;
        s.bit_depth = 4;
        s.rows = {0x5F}; // 5 and 15
        // Grey 15 is transparent, so the first pixel (5) stays opaque. Expanded to 8 bits it
        // becomes 5 * 255 / 15 = 85, as the table expects.
        s.trns_grey = 15;
    }
    return WritePng(s);
}

TEST(PngLoader, RequestTableOverColourTypes)
{
    // The expected pixels show the formats: 1 is one grey byte, 2 is R,G,B, 3 is the same bytes
    // reversed, 4 is R,G,B,A and 5 is B,G,R,A. Alpha added to a picture without transparency is 0.
    // Requests 6, 7 and 9 give the picture's own format, as request 0 does.
    const std::vector<RequestCase> cases = {
        {"grey", 0, 1, {100}},
        {"grey", 1, 1, {100}},
        {"grey", 2, 2, {100, 100, 100}},
        {"grey", 3, 3, {100, 100, 100}},
        {"grey", 4, 4, {100, 100, 100, 0}},
        {"grey", 5, 5, {100, 100, 100, 0}},
        {"grey", 6, 1, {100}},
        {"rgb", 0, 2, {10, 20, 30}},
        {"rgb", 1, 2, {10, 20, 30}}, // colour is never turned grey
        {"rgb", 2, 2, {10, 20, 30}},
        {"rgb", 3, 3, {30, 20, 10}},
        {"rgb", 4, 4, {10, 20, 30, 0}},
        {"rgb", 5, 5, {30, 20, 10, 0}},
        {"rgb", 9, 2, {10, 20, 30}},
        {"palette", 0, 2, {10, 20, 30}},
        {"palette", 1, 2, {10, 20, 30}},
        {"palette", 3, 3, {30, 20, 10}},
        {"palette", 4, 4, {10, 20, 30, 0}},
        {"palette", 5, 5, {30, 20, 10, 0}},
        {"palette+trns", 0, 4, {10, 20, 30, 128}},
        {"palette+trns", 2, 4, {10, 20, 30, 128}},
        {"palette+trns", 3, 5, {30, 20, 10, 128}},
        {"palette+trns", 4, 4, {10, 20, 30, 128}},
        {"grey+alpha", 0, 4, {100, 100, 100, 50}},
        {"grey+alpha", 1, 1, {100}},
        {"grey+alpha", 2, 2, {100, 100, 100}},
        {"grey+alpha", 3, 3, {100, 100, 100}},
        {"grey+alpha", 4, 4, {100, 100, 100, 50}},
        {"grey+alpha", 5, 5, {100, 100, 100, 50}},
        {"grey+alpha", 7, 4, {100, 100, 100, 50}},
        {"rgba", 0, 4, {10, 20, 30, 50}},
        {"rgba", 1, 4, {10, 20, 30, 50}},
        {"rgba", 2, 2, {10, 20, 30}},
        {"rgba", 3, 3, {30, 20, 10}},
        {"rgba", 4, 4, {10, 20, 30, 50}},
        {"rgba", 5, 5, {30, 20, 10, 50}},
        {"rgb16", 0, 2, {0x12, 0x56, 0x9A}}, // the high byte of each sample
        {"grey4+trns", 0, 0, {}},
        {"grey4+trns", 1, 0, {}},
        {"grey4+trns", 2, 4, {85, 85, 85, 255}},
        {"grey4+trns", 4, 4, {85, 85, 85, 255}},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " requested as " + std::to_string(c.request));
        const std::string bytes = PictureBytes(c.picture);
        image_c image;
        // Load failures are caught as fatal errors carrying module, location and message, and the
        // image must stay invalid after one.
        auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf(bytes, c.picture), c.request); });
        if (c.want_format == 0) {
            ASSERT_TRUE(fatal.has_value());
            EXPECT_STREQ(fatal->module(), "IMAGE");
            EXPECT_STREQ(fatal->location(), c.picture);
            EXPECT_STREQ(fatal->message(), "Unsupported color depth!");
            EXPECT_FALSE(image.is_valid());
            continue;
        }
        ASSERT_FALSE(fatal.has_value()) << fatal->message();
        EXPECT_EQ(image.format, c.want_format);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 1);
        EXPECT_EQ(image.row_gap, 0);
        // Only the first pixel is compared, over as many bytes as the loaded format has per pixel.
        const std::vector<uint8_t> first(image.pixels, image.pixels + image.bytes_per_pixel());
        EXPECT_EQ(first, c.want_first_pixel);
    }
}

// ---- the shared PNG test pictures ------------------------------------------------------------------

struct PngHeader {
    uint32_t width, height;
    int bit_depth, colour_type;
    bool has_trns;
};

PngHeader ReadHeader(const std::string& bytes)
{
    // Reads a big-endian 32-bit value at an offset, as PNG stores its header numbers.
    auto be32 = [&](std::size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 | static_cast<uint8_t>(bytes[at + 3]);
    };
    // The offsets follow the 8-byte signature and the IHDR length and type: width at 16, height at
    // 20, bit depth at 24 and colour type at 25. Transparency is found by searching the bytes for
    // the tRNS chunk name.
    return PngHeader{be32(16), be32(20), bytes[24], bytes[25], bytes.find("tRNS") != std::string::npos};
}

std::vector<fs::path> Files(const std::string& folder)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(brktest::TestDataPath(folder)))
        if (entry.path().extension() == ".png")
            out.push_back(entry.path());
    // Sorting keeps the order of files, and so of failures, the same on every run.
    std::sort(out.begin(), out.end());
    return out;
}

// Every basic PNG decodes at the texture cache's two requests to its size and the format its colour
// type and transparency call for; the blue-first requests are the same bytes swapped.
TEST(PngLoader, PngSuitePrimaryDecodesAtTextureRequests)
{
    BRK_REQUIRE_TESTDATA("png/primary");
    brktest::ErrorCapture quiet;
    const std::vector<fs::path> files = Files("png/primary");
    // More than 50 files is required, so a nearly empty folder cannot pass the loop unnoticed.
    ASSERT_GT(files.size(), 50u);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = *brktest::ReadWholeFile(path.string());
        const PngHeader h = ReadHeader(bytes);
        // Transparency becomes alpha only where the file is expanded (palette, grey below 8 bits).
        const bool alpha_from_trns = h.has_trns && (h.colour_type == 3 || (h.colour_type == 0 && h.bit_depth < 8));

        // Only entries 2 to 5 are filled, so the request indexes the array directly.
        image_c at[6];
        for (uint32_t request = 2; request <= 5; ++request) {
            image_c image(path.string().c_str(), request);
            ASSERT_TRUE(image.is_valid());
            EXPECT_EQ(static_cast<uint32_t>(image.width), h.width);
            EXPECT_EQ(static_cast<uint32_t>(image.height), h.height);
            at[request] = image;
        }
        EXPECT_EQ(at[2].format, alpha_from_trns ? 4u : 2u);
        EXPECT_EQ(at[3].format, alpha_from_trns ? 5u : 3u);
        EXPECT_EQ(at[4].format, 4u);
        EXPECT_EQ(at[5].format, 5u);

        // At most three mismatches are counted per file, because one already fails the check and a
        // bad file would otherwise scan every pixel.
        const std::size_t pixels = static_cast<std::size_t>(h.width) * h.height;
        int mismatches = 0;
        for (std::size_t i = 0; i < pixels && mismatches < 3; ++i) {
            const uint8_t* p2 = at[2].pixels + i * at[2].bytes_per_pixel();
            const uint8_t* p3 = at[3].pixels + i * at[3].bytes_per_pixel();
            const uint8_t* p4 = at[4].pixels + i * 4;
            const uint8_t* p5 = at[5].pixels + i * 4;
            // The colour bytes at request 2 must equal those at 4, request 3 must be request 2
            // reversed, and request 5 must be request 4 with red and blue swapped and the same
            // alpha.
            const bool same = p2[0] == p4[0] && p2[1] == p4[1] && p2[2] == p4[2] && p3[0] == p2[2] && p3[1] == p2[1] &&
                              p3[2] == p2[0] && p5[0] == p4[2] && p5[1] == p4[1] && p5[2] == p4[0] && p5[3] == p4[3];
            if (!same)
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PngLoader, GreyBelowEightBitsWithTransparencyIsUnsupportedAtRequestsZeroAndOne)
{
    BRK_REQUIRE_TESTDATA("png/primary/tbbn0g04.png");
    const std::string path = brktest::TestDataPath("png/primary/tbbn0g04.png");
    // This matches the grey4+trns rows of the table: grey below eight bits with transparency fails
    // at requests 0 and 1 and is expanded at the others.
    for (uint32_t request : {0u, 1u}) {
        auto fatal = brktest::CatchFatal([&] { image_c image(path.c_str(), request); });
        ASSERT_TRUE(fatal.has_value()) << request;
        EXPECT_STREQ(fatal->module(), "IMAGE");
        EXPECT_STREQ(fatal->message(), "Unsupported color depth!");
        // The location is the full test-data path, so only the file name inside it is checked.
        EXPECT_NE(std::string(fatal->location()).find("tbbn0g04.png"), std::string::npos);
    }
}

TEST(PngLoader, EveryCorruptFileIsRefused)
{
    BRK_REQUIRE_TESTDATA("png/corrupt");
    brktest::ErrorCapture quiet;
    const std::vector<fs::path> files = Files("png/corrupt");
    ASSERT_GE(files.size(), 14u);
    for (const fs::path& path : files) {
        for (uint32_t request : {0u, 2u, 4u}) {
            image_c image;
            // If construction fails the assignment never runs, so the validity check sees the
            // default image.
            auto fatal = brktest::CatchFatal([&] { image = image_c(path.string().c_str(), request); });
            ASSERT_TRUE(fatal.has_value()) << path.filename() << " was accepted";
            EXPECT_STREQ(fatal->module(), "IMAGE") << path.filename();
            EXPECT_NE(std::string(fatal->location()).find(path.filename().string()), std::string::npos);
            // Corrupt files may fail with any message. Only module, location and a non-empty
            // message are required.
            EXPECT_STRNE(fatal->message(), "");
            EXPECT_FALSE(image.is_valid());
        }
    }
}

TEST(PngLoader, TruncatedFilesEndWithUnexpectedEndOfFile)
{
    const std::string whole = PictureBytes("rgb");
    // The signature, inside the header, inside the data, and the last chunk missing.
    for (std::size_t keep :
         {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{20}, whole.size() - 20, whole.size() - 12}) {
        // With 0, 5 or 8 bytes kept, the signature or less remains. 20 cuts into the IHDR data,
        // which starts at 16. Dropping 12 removes exactly the IEND chunk (length, type, CRC), and
        // dropping 20 also takes the last 8 bytes of the data chunk.
        const std::string cut = whole.substr(0, keep);
        image_c image;
        auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf(cut, "cut.png"), 2); });
        ASSERT_TRUE(fatal.has_value()) << keep;
        EXPECT_STREQ(fatal->module(), "IMAGE");
        EXPECT_STREQ(fatal->location(), "cut.png");
        EXPECT_STREQ(fatal->message(), "Unexpected end of file!") << keep;
        EXPECT_FALSE(image.is_valid());
    }
}

TEST(PngLoader, SignatureDecidesThePath)
{
    const std::string png = PictureBytes("rgb");
    EXPECT_TRUE(image_is_png(FileOf(png)));
    EXPECT_TRUE(image_is_png(FileOf(std::string())));    // empty: PNG, which then fails as one
    EXPECT_TRUE(image_is_png(FileOf(png.substr(0, 3)))); // short: compared on the bytes it has
    // FF D8 is the JPEG start marker, so these bytes go the JPEG way.
    EXPECT_FALSE(image_is_png(FileOf(std::string("\xFF\xD8\xFF\xE0", 4))));
    std::string wrong = png;
    // Only the last signature byte is changed, which shows all eight bytes are compared.
    wrong[7] = 'x';
    EXPECT_FALSE(image_is_png(FileOf(wrong)));
}

// Through the Vazu Dorer: the name is resolved, and it is the location of a failure.
TEST(PngLoader, LoadsThroughTheCurrentFileProvider)
{
    CMemoryFileProvider provider;
    provider.Add("pics\\a.png", PictureBytes("rgba"));
    provider.Add("pics\\empty.png", "");
    // The name is resolved through the memory provider, and a request of 0 keeps the RGBA bytes
    // unchanged.
    image_c image("pics\\a.png", 0);
    EXPECT_EQ(image.format, 4u);
    EXPECT_EQ(Bytes(image), (std::vector<uint8_t>{10, 20, 30, 50, 40, 50, 60, 150}));

    auto fatal = brktest::CatchFatal([&] { image_c empty("pics\\empty.png", 2); });
    ASSERT_TRUE(fatal.has_value());
    // The reported location is the resolved name, with a leading backslash, not the name as given.
    EXPECT_STREQ(fatal->location(), "\\pics\\empty.png");
    EXPECT_STREQ(fatal->message(), "Unexpected end of file!");
}

TEST(PngLoader, LoadingIntoAnImageThatHasPixelsReplacesThem)
{
    const std::string bytes = PictureBytes("grey");
    // The 5x5 four-channel image already has pixels. After loading it has the grey picture's size
    // and one-byte format instead.
    image_c image(5, 5, 4);
    image_load(image, FileOf(bytes), 0);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.format, 1u);
}

// ---- JPEG --------------------------------------------------------------------------------------------

TEST(JpegLoader, ReferencePictureDecodesToThePublishedPixels)
{
    BRK_REQUIRE_TESTDATA("jpeg/testorig.jpg");
    const std::string path = brktest::TestDataPath("jpeg/testorig.jpg");
    for (uint32_t request : {0u, 2u, 3u, 4u, 5u}) {
        image_c image(path.c_str(), request);
        ASSERT_EQ(image.format, 2u) << request; // a JPEG never yields codes 3, 4 or 5
        ASSERT_EQ(image.width, 227);
        ASSERT_EQ(image.height, 149);
        // A P6 header is put before the pixels so the hash is taken over a PPM of the decoded
        // picture.
        std::string ppm = "P6\n227 149\n255\n";
        ppm.append(reinterpret_cast<const char*>(image.pixels), image.buffer_size());
        EXPECT_EQ(brktest::Md5Hex(ppm), "dea1d7bbc37e39adf628342c86096641") << request;
    }
    // Unlike PNG, where colour is never turned grey, request 1 turns this colour JPEG grey: one
    // byte per pixel, 227 * 149 = 33823 bytes.
    image_c grey(path.c_str(), 1);
    EXPECT_EQ(grey.format, 1u);
    EXPECT_EQ(grey.buffer_size(), 227u * 149u);
}

TEST(JpegLoader, GreyPictureByRequest)
{
    const std::string bytes = WriteGreyJpeg(8, 8, 90);
    struct Case {
        uint32_t request, format;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}};
    for (const Case& c : cases) {
        image_c image;
        image_load(image, FileOf(bytes, "grey.jpg"), c.request);
        EXPECT_EQ(image.format, c.format) << c.request;
        ASSERT_TRUE(image.is_valid());
        for (std::size_t i = 0; i < image.buffer_size(); ++i)
            ASSERT_NEAR(image.pixels[i], 90, 1) << c.request;
    }
}

TEST(JpegLoader, TruncatedAndForeignFiles)
{
    BRK_REQUIRE_TESTDATA("jpeg/testorig.jpg");
    const std::string whole = ReadTestData("jpeg/testorig.jpg");
    // Two bytes keep only the start marker. The other cuts stop inside the headers, at half the
    // data, and just before the end marker.
    for (std::size_t keep : {std::size_t{2}, std::size_t{300}, whole.size() / 2, whole.size() - 2}) {
        const std::string cut = whole.substr(0, keep);
        image_c image;
        auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf(cut, "cut.jpg"), 2); });
        ASSERT_TRUE(fatal.has_value()) << keep;
        EXPECT_STREQ(fatal->module(), "IMAGE");
        EXPECT_STREQ(fatal->location(), "cut.jpg");
        EXPECT_STREQ(fatal->message(), "Premature end of input file") << keep;
        EXPECT_FALSE(image.is_valid());
    }
    image_c image;
    // The bytes lack the PNG signature, so they reach the JPEG decoder, which names the first two
    // bytes, 'G' and 'I'.
    auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf("GIF89a...", "x.gif"), 0); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Not a JPEG file: starts with 0x47 0x49");
}

TEST(ImageLoader, PixelCapRefusesLargePictures)
{
    const std::string bytes = PictureBytes("rgb");
    // A cap of 1 pixel is below the 2x1 picture. The cap is restored before any assertion so an
    // early return cannot leave it in place for later tests.
    image_set_max_pixels(1);
    image_c image;
    auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf(bytes), 2); });
    image_set_max_pixels(kImageDefaultMaxPixels);
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Out of memory!");
    // After the restore the same bytes load, so the cap alone caused the refusal.
    image_load(image, FileOf(bytes), 2);
    EXPECT_TRUE(image.is_valid());
}

// ---- sizes declared by hostile files ---------------------------------------------------------------

void AppendBigEndian(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// One PNG chunk: its data, and a declared length that may differ from the data's.
std::string PngChunk(const char* type, const std::string& data, uint32_t declared_length)
{
    std::string out;
    AppendBigEndian(out, declared_length);
    const std::string body = std::string(type, 4) + data;
    out += body;
    AppendBigEndian(out, static_cast<uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// The signature and a header of an 8-bit RGB picture of the given size.
std::string PngHeader(uint32_t width, uint32_t height)
{
    std::string ihdr;
    AppendBigEndian(ihdr, width);
    AppendBigEndian(ihdr, height);
    // IHDR data after width and height: bit depth 8, colour type 2 (RGB), then compression, filter
    // and interlace 0. That is 13 bytes in all, as declared.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr, 13);
}

// Loads in a child process; answers the child's peak memory in KB and its fatal message ("" when it
// loaded), so a load that takes gigabytes is seen without the test taking them itself.
struct ChildLoad {
    long peak_kb = -1;
    std::string message;
};

ChildLoad LoadInChild(const std::string& bytes, const char* name)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    // The child's settings, such as the image limits, are those set before the fork.
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        image_c image;
        auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf(bytes, name), 2); });
        const std::string message = fatal ? fatal->message() : "";
        ssize_t written = write(pipe_ends[1], message.data(), message.size());
        // _exit leaves the child without running the parent's exit handlers. A short write exits
        // with 1, so a partial message is not taken as the result.
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    ChildLoad result;
    char buffer[256];
    ssize_t n;
    // Reading to end of file waits for the child to close its end by exiting.
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        result.message.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    // peak_kb stays -1 unless the child exits normally with 0. ru_maxrss is in kilobytes on Linux.
    if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.peak_kb = usage.ru_maxrss;
    return result;
}

// An 86-byte PNG whose text chunk declares 2 GB: libpng would allocate and clear that much before it
// finds the data missing. It is refused with a few megabytes at most.
TEST(ImageLoader, TextChunkDeclaringGigabytesIsNotAllocated)
{
    // 8 signature bytes, 25 for IHDR (4 + 4 + 13 + 4) and 53 for the text chunk (4 + 4 + 41 + 4)
    // give 86.
    const std::string bytes = PngHeader(1, 1) + PngChunk("tEXt", std::string(41, 'a'), 0x7FFFFFF0u);
    ASSERT_EQ(bytes.size(), 86u);
    const ChildLoad load = LoadInChild(bytes, "text.png");
    ASSERT_GE(load.peak_kb, 0) << "the child did not finish";
    // 128 * 1024 KB is 128 MB, far below the 2 GB the chunk declares.
    EXPECT_LT(load.peak_kb, 128 * 1024) << "KB at the peak";
    EXPECT_EQ(load.message, "Unexpected end of file!");
}

// Sizes are checked as the file declares them, before anything is decoded: beyond 16384 pixels a side
// or 64 Mpixels in all the file is refused with the loader's error, up to them it is decoded.
TEST(ImageLoader, DefaultLimitsRefuseDeclaredSizes)
{
    ASSERT_EQ(image_max_side(), 16384u);
    // 64 << 20 is 67108864 pixels. So 8192 x 8193 = 67117056 is refused with both sides within
    // 16384, while 16384 x 4096 = 67108864 sits exactly at the cap and is accepted.
    ASSERT_EQ(image_max_pixels(), std::size_t{64} << 20);
    struct Case {
        uint32_t width, height;
        const char* message; // with a header alone, a picture within the limits ends at the missing data
    } cases[] = {
        {16385, 1, "Out of memory!"},          {1, 16385, "Out of memory!"},
        {8192, 8193, "Out of memory!"},        {65500, 65500, "Out of memory!"},
        {0x7FFFFFFF, 1, "Out of memory!"},     {16384, 4096, "Unexpected end of file!"},
        {16384, 1, "Unexpected end of file!"},
    };
    for (const Case& c : cases) {
        image_c image;
        auto fatal =
            brktest::CatchFatal([&] { image_load(image, FileOf(PngHeader(c.width, c.height), "big.png"), 2); });
        ASSERT_TRUE(fatal.has_value()) << c.width << "x" << c.height;
        EXPECT_STREQ(fatal->module(), "IMAGE");
        EXPECT_STREQ(fatal->location(), "big.png");
        EXPECT_STREQ(fatal->message(), c.message) << c.width << "x" << c.height;
        EXPECT_FALSE(image.is_valid());
    }
    // A whole picture at the largest side loads.
    PngSpec wide;
    wide.width = 16384;
    // One row of 16384 RGB pixels, 3 bytes each, all set to 7.
    wide.rows.assign(16384 * 3, 7);
    image_c image;
    image_load(image, FileOf(WritePng(wide)), 2);
    ASSERT_TRUE(image.is_valid());
    EXPECT_EQ(image.width, 16384);
}

// A small JPEG whose frame header declares 65500 x 65500 pixels would have the decoder work for
// half a minute in gigabytes; it is refused as soon as the header is read.
TEST(ImageLoader, JpegDeclaringAHugeFrameIsRefused)
{
    std::string bytes = WriteGreyJpeg(8, 8, 90);
    // The baseline frame header: FF C0, length, precision, height, width.
    const std::size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After FF C0 come a 2-byte length and a 1-byte precision, so the height is at +5 and the
    // width at +7, both big-endian.
    for (std::size_t at : {sof + 5, sof + 7}) {
        bytes[at] = static_cast<char>(0xFF);
        bytes[at + 1] = static_cast<char>(0xDC); // 65500
    }
    image_c image;
    auto fatal = brktest::CatchFatal([&] { image_load(image, FileOf(bytes, "huge.jpg"), 2); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Out of memory!");
    EXPECT_FALSE(image.is_valid());
    // Within the limits the same header is decoded (and then found short of data).
    image_set_max_side(65500);
    image_set_max_pixels(std::size_t{65500} * 65500);
    const ChildLoad lifted = LoadInChild(bytes.substr(0, sof + 20), "huge.jpg");
    // The defaults are restored before the check, so a failure cannot leave the lifted limits in
    // place for later tests.
    image_set_max_side(kImageDefaultMaxSide);
    image_set_max_pixels(kImageDefaultMaxPixels);
    EXPECT_NE(lifted.message, "Out of memory!");
}

} // namespace
