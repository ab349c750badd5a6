#include "image/ImageView.h"

#include <algorithm>

#include "base/errors/ErrorLog.h"

namespace {
void illegal(const char* operation) { ErrorLog::Fatal("IMAGE", operation, "Illegal operation!"); }
} // namespace

image_view_c::image_view_c(const image_c& parent, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!parent.is_valid())
        return;
    // The position is limited to the last column and row (and kept from going before the first).
    x = std::clamp(x, 0, parent.width - 1);
    y = std::clamp(y, 0, parent.height - 1);
    // The size is cut so the rectangle stays inside the parent (in 64 bits: x + w may not fit).
    if (static_cast<int64_t>(x) + w > parent.width)
        w = parent.width - x;
    if (static_cast<int64_t>(y) + h > parent.height)
        h = parent.height - y;
    width = w;
    height = h;
    row_gap = parent.row_gap + parent.width - w;
    format = parent.format;
    pixels = const_cast<uint8_t*>(parent.row(y)) + static_cast<std::size_t>(x) * parent.bytes_per_pixel();
}

image_view_c::~image_view_c()
{
    // The pixels are borrowed: nothing is freed.
    pixels = nullptr;
}

image_c& image_view_c::assign(const image_c& other)
{
    width = other.width;
    height = other.height;
    row_gap = other.row_gap;
    format = other.format;
    pixels = other.pixels;
    return *this;
}

void image_view_c::ChangeFormat(uint32_t target)
{
    if (bytes_per_pixel(target) != bytes_per_pixel()) {
        illegal("ChangeFormat");
        return;
    }
    image_c::ChangeFormat(target);
}

void image_view_c::Scale(int32_t, int32_t) { illegal("Scale"); }
void image_view_c::BilinearScale(int32_t, int32_t) { illegal("BilinearScale"); }
void image_view_c::BicubicScale(int32_t, int32_t) { illegal("BicubicScale"); }
