#pragma once
// image_view_c: an image over a rectangle of another image's pixels, without owning them. Its rows
// keep the parent's stride (the row gap covers the rest of each parent row). The view must not
// outlive the parent's pixel buffer.

#include "image/Image.h"

class image_view_c : public image_c {
public:
    // A view of the rectangle (x, y, width, height) of `parent`, cut to lie inside it; x and y (>= 0)
    // are limited to the last column and row. Stays empty when the parent is not valid.
    image_view_c(const image_c& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~image_view_c() override;

    image_view_c(const image_view_c&) = delete;
    image_view_c& operator=(const image_view_c&) = delete;

    // Takes the other image's five fields: the view then looks at the other's pixels.
    image_c& assign(const image_c& other) override;
    // Converts in place between formats of one pixel size; any other target is the fatal
    // "Illegal operation!" (a view cannot reallocate its parent's pixels).
    void ChangeFormat(uint32_t format) override;
    // A view cannot change size: always the fatal "Illegal operation!".
    void Scale(int32_t width, int32_t height) override;
    void BilinearScale(int32_t width, int32_t height) override;
    void BicubicScale(int32_t width, int32_t height) override;
};
