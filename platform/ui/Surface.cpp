/*
 * Implements rectangles, surfaces and the copying and filling of pixels on canvases. Blit turns
 * both positions into block pixels through each canvas's origin, clips first to the source's clip
 * and then to the destination's, and hands the rows to one loop per raster operation. FillRect
 * clips the same way, and CopyPixels goes through Blit by wrapping the caller's block as a source
 * canvas.
 */
#include "platform/ui/Surface.h"

#include <algorithm>
#include <cstring>

namespace plat::ui {

Rect Rect::Intersect(const Rect& o) const
{
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    // Every empty result becomes the all-zero rectangle, so callers see only one form of empty.
    if (r.IsEmpty())
        return {};
    return r;
}

Rect Rect::Union(const Rect& o) const
{
    if (o.IsEmpty())
        return *this;
    if (IsEmpty())
        return o;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

Surface::Surface(int width, int height) { Resize(width, height); }

void Surface::Resize(int width, int height)
{
    // A size below 1 in either direction empties both dimensions and the pixels; any other size
    // discards the old contents and leaves every pixel black.
    if (width <= 0 || height <= 0) {
        width_ = height_ = 0;
        pixels_.clear();
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * height, kBlack);
}

std::uint32_t Surface::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return Row(y)[x];
}

void Surface::Set(int x, int y, std::uint32_t colour)
{
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        Row(y)[x] = colour;
}

// An empty surface gives a null pixel pointer, so its view and any canvas made from it are
// invalid, and drawing calls on them answer false.
PixelView Surface::View() { return {pixels_.empty() ? nullptr : pixels_.data(), width_, height_, width_}; }

Canvas Canvas::Of(Surface& surface) { return Of(surface.View()); }

Canvas Canvas::Of(const PixelView& view)
{
    Canvas c;
    c.view = view;
    c.clip = view.IsValid() ? Rect{0, 0, view.width, view.height} : Rect{};
    return c;
}

std::uint32_t ApplyRasterOp(RasterOp op, std::uint32_t d, std::uint32_t s)
{
    switch (op) {
    case RasterOp::SrcCopy: return s;
    case RasterOp::SrcAnd: return d & s;
    case RasterOp::SrcPaint: return d | s;
    case RasterOp::DSna: return d & ~s;
    }
    // Reached only for a value outside the enumeration, which then behaves as a plain copy.
    return s;
}

namespace {

// The destination rectangle (block pixels) after clipping, and the source shift that goes with it.
struct ClippedCopy {
    Rect dst;
    int sx = 0; // source block pixel under dst.left
    int sy = 0;
};

bool ClipCopy(const Canvas& destination, int dx, int dy, int width, int height, const Canvas& source, int sx, int sy,
              ClippedCopy& out)
{
    // Into block pixels on both sides.
    int dbx = dx + destination.originX;
    int dby = dy + destination.originY;
    int sbx = sx + source.originX;
    int sby = sy + source.originY;
    // Clip against the source block (and its clip).
    Rect src = Rect::FromSize(sbx, sby, width, height).Intersect(source.clip);
    if (src.IsEmpty())
        return false;
    // Example, with both origins at 0: a source clip of {0,0,50,50}, sx -10, width 30 and dx 5
    // give src.left 0, so dbx moves to 15. A destination clip starting at x 20 then trims dst to
    // start at 20, so out.sx is 0 + (20 - 15) = 5.
    dbx += src.left - sbx;
    dby += src.top - sby;
    Rect dst = Rect::FromSize(dbx, dby, src.Width(), src.Height()).Intersect(destination.clip);
    if (dst.IsEmpty())
        return false;
    out.dst = dst;
    out.sx = src.left + (dst.left - dbx);
    out.sy = src.top + (dst.top - dby);
    return true;
}

template <class Op> void CopyRows(Canvas& destination, const ClippedCopy& c, const Canvas& source, Op op)
{
    const int w = c.dst.Width();
    for (int y = 0; y < c.dst.Height(); ++y) {
        // Row offsets are widened to ptrdiff_t before they are multiplied by the stride.
        std::uint32_t* d =
            destination.view.pixels + static_cast<std::ptrdiff_t>(c.dst.top + y) * destination.view.stride + c.dst.left;
        const std::uint32_t* s = source.view.pixels + static_cast<std::ptrdiff_t>(c.sy + y) * source.view.stride + c.sx;
        op(d, s, w);
    }
}

} // namespace

bool Blit(Canvas& destination, int dx, int dy, int width, int height, const Canvas& source, int sx, int sy, RasterOp op)
{
    if (!destination.IsValid() || !source.IsValid())
        return false;
    ClippedCopy c;
    // Sizes of zero or less are treated like a copy that is clipped away entirely.
    if (width <= 0 || height <= 0 || !ClipCopy(destination, dx, dy, width, height, source, sx, sy, c))
        return true;
    switch (op) {
    case RasterOp::SrcCopy:
        CopyRows(destination, c, source, [](std::uint32_t* d, const std::uint32_t* s, int n) {
            // memmove rather than memcpy, because source and destination may be the same block,
            // and the ranges within a row may overlap.
            std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
        });
        break;
    case RasterOp::SrcAnd:
        CopyRows(destination, c, source, [](std::uint32_t* d, const std::uint32_t* s, int n) {
            for (int i = 0; i < n; ++i)
                d[i] &= s[i];
        });
        break;
    case RasterOp::SrcPaint:
        CopyRows(destination, c, source, [](std::uint32_t* d, const std::uint32_t* s, int n) {
            for (int i = 0; i < n; ++i)
                d[i] |= s[i];
        });
        break;
    case RasterOp::DSna:
        CopyRows(destination, c, source, [](std::uint32_t* d, const std::uint32_t* s, int n) {
            for (int i = 0; i < n; ++i)
                d[i] &= ~s[i];
        });
        break;
    }
    return true;
}

bool FillRect(Canvas& destination, const Rect& rect, std::uint32_t colour)
{
    if (!destination.IsValid())
        return false;
    // The rectangle is moved by the origin into block pixels; an empty intersection gives the zero
    // rectangle, so no row is filled.
    const Rect r = rect.Offset(destination.originX, destination.originY).Intersect(destination.clip);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* d = destination.view.pixels + static_cast<std::ptrdiff_t>(y) * destination.view.stride;
        std::fill(d + r.left, d + r.right, colour);
    }
    return true;
}

bool CopyPixels(Canvas& destination, int dx, int dy, const std::uint8_t* pixels, int width, int height, int pitchBytes)
{
    // The pitch must be a whole number of pixels and hold a full row: width 10 with a pitch of 48
    // bytes gives a stride of 12 pixels, while a pitch of 36 is refused.
    if (pixels == nullptr || width <= 0 || height <= 0 || pitchBytes < width * 4 || pitchBytes % 4 != 0)
        return false;
    // The block is read only; the view type is shared with writable blocks.
    PixelView view{const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(pixels)), width, height,
                   pitchBytes / 4};
    // Canvas::Of gives the wrapped block a clip of its whole size, so only the destination limits
    // the copy.
    return Blit(destination, dx, dy, width, height, Canvas::Of(view), 0, 0, RasterOp::SrcCopy);
}

} // namespace plat::ui
