/*
 * Shared helpers for the screenshot tests: one virtual display per test process, started lazily,
 * plus the folder for saved pictures, PNG writing and two measures of how blank a picture is.
 * DisplayName starts the Xvfb server on its first call only, so every later test gets the same
 * name or the same failure reason. The server object lives in a function-local static and stops
 * when static storage is destroyed at exit. DistinctColours and ShareOffCommonest both pack each
 * pixel's RGB into one 24-bit key and walk the half-open rectangle from left/top up to, but not
 * including, right/bottom.
 */
#include "tests/screenshots/ScreenshotTestSupport.h"

#include <png.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "tests/screenshots/XvfbDisplay.h"

namespace shots {

namespace {

// The display of the whole test process: started before the first test that asks, stopped at exit.
struct VirtualDisplay {
    std::unique_ptr<brktest::XvfbDisplay> server;
    std::string name;
    std::string why;
    bool tried = false;
};

// A function-local static is built on first use, so no other file's static initialisation order
// matters.
VirtualDisplay& TheVirtualDisplay()
{
    static VirtualDisplay display;
    return display;
}

} // namespace

const std::string& DisplayName(std::string& why)
{
    VirtualDisplay& d = TheVirtualDisplay();
    // tried is set before Start runs, so a failed start is never retried; later calls return the
    // empty name with the same reason.
    if (!d.tried) {
        d.tried = true;
        d.server = std::make_unique<brktest::XvfbDisplay>();
        // The size of the game's window and the menus' desktop.
        if (d.server->Start(1024, 768, d.why))
            d.name = d.server->Name();
        else
            d.server.reset();
    }
    // why is copied on every call and stays empty after a successful start.
    why = d.why;
    return d.name;
}

std::string ShotFolder(const std::string& kind)
{
    const std::filesystem::path folder = std::filesystem::path(BRK_BINARY_DIR) / "screenshots" / "xvfb" / kind;
    // Does nothing when the folder already exists; the overload without an error_code throws on
    // failure.
    std::filesystem::create_directories(folder);
    return folder.string();
}

bool SavePng(const Picture& picture, const std::string& path)
{
    // Value-initialising the png_image zeroes its opaque pointer, as the simplified libpng write
    // API requires.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows are packed at width*3 bytes, so rgb must hold width*height*3
    // bytes; libpng returns nonzero on success.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

std::size_t DistinctColours(const Picture& picture, int left, int top, int right, int bottom, std::size_t cap)
{
    std::set<std::uint32_t> colours;
    // The cap is checked only before each row, so the result can pass the cap by up to one row's
    // width less one.
    for (int y = top; y < bottom && colours.size() < cap; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            // For example, (255, 128, 0) becomes the key 0xFF8000.
            colours.insert(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

double ShareOffCommonest(const Picture& picture, int left, int top, int right, int bottom)
{
    std::map<std::uint32_t, long> counts;
    long total = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            ++counts[static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]];
            ++total;
        }
    long most = 0;
    for (const auto& [colour, n] : counts)
        most = std::max(most, n);
    // For example, 100 pixels of which 70 share the commonest colour give 0.3; an empty rectangle
    // gives 0 instead of dividing by zero.
    return total == 0 ? 0.0 : 1.0 - static_cast<double>(most) / static_cast<double>(total);
}

} // namespace shots
