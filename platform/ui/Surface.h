#pragma once
// Surfaces of the dialog layer and the raster operations the menus draw with.
//
// A surface is a rectangle of 32-bit pixels, rows from the top down, each pixel blue, green, red and
// alpha bytes in memory (read as one word: 0xAARRGGBB) -- the byte layout of the image class's format
// 5. A canvas is where drawing goes: a surface (or any pixel block), the position of its (0, 0) in the
// coordinates the caller uses, and a clip rectangle in surface pixels. Every operation clips to the
// canvas's clip and the surface's bounds, and a copy also to the bounds of its source: only the overlap
// is touched.
//
// Main thread only, like the rest of the dialog layer.

#include <cstdint>
#include <vector>

namespace plat::ui {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// left, top inclusive; right, bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect FromSize(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect Intersect(const Rect& o) const;
    // The smallest rectangle holding both (an empty one adds nothing).
    Rect Union(const Rect& o) const;
    bool Intersects(const Rect& o) const { return !Intersect(o).IsEmpty(); }
    bool operator==(const Rect&) const = default;
};

// 0xAARRGGBB from bytes; the alpha byte is 0, as the desktop's colour words have it.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           static_cast<std::uint32_t>(b & 0xFF);
}
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A block of pixels that someone else owns; `stride` is the distance between rows in pixels.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool IsValid() const { return pixels != nullptr && width > 0 && height > 0 && stride >= width; }
};

class Surface {
public:
    Surface() = default;
    // A surface of the size filled with black; a size below 1 gives an empty surface.
    Surface(int width, int height);

    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    std::uint32_t* Pixels() { return pixels_.data(); }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    // The pixel word at (x, y), 0 outside.
    std::uint32_t At(int x, int y) const;
    void Set(int x, int y, std::uint32_t colour);
    // Low 24 bits (the colour without alpha) at (x, y).
    std::uint32_t ColourAt(int x, int y) const { return At(x, y) & 0xFFFFFF; }
    PixelView View();

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// A drawing target: a pixel block, where the caller's (0, 0) lies in it, and the clip in block pixels.
struct Canvas {
    PixelView view;
    int originX = 0;
    int originY = 0;
    Rect clip; // block pixels; always within the block

    // The whole surface, origin at its corner.
    static Canvas Of(Surface& surface);
    static Canvas Of(const PixelView& view);
    bool IsValid() const { return view.IsValid(); }
};

// The raster operations of a copy: destination D, source S, bitwise on the whole pixel word.
enum class RasterOp {
    SrcCopy,  // S
    SrcAnd,   // D AND S
    SrcPaint, // D OR S
    DSna,     // D AND NOT S
};
std::uint32_t ApplyRasterOp(RasterOp op, std::uint32_t destination, std::uint32_t source);

// Copies width x height pixels from `source` at (sx, sy) to `destination` at (dx, dy), combining them
// by `op`; positions are in each canvas's own coordinates. Answers false only when a canvas has no
// pixels; a copy that falls wholly outside copies nothing and succeeds.
bool Blit(Canvas& destination, int dx, int dy, int width, int height, const Canvas& source, int sx, int sy,
          RasterOp op);
// Fills the rectangle (canvas coordinates) with a colour word.
bool FillRect(Canvas& destination, const Rect& rect, std::uint32_t colour);
// Copies a block of 32-bit pixels (blue, green, red, alpha bytes) to (dx, dy).
bool CopyPixels(Canvas& destination, int dx, int dy, const std::uint8_t* pixels, int width, int height, int pitchBytes);

} // namespace plat::ui
