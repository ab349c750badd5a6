/*
 * Loads a picture into an owned image converted to format 5, mirrors it in a top-down bitmap
 * header, and copies its pixels into a new surface on request. GetSize and CreateBitmap read the
 * size only from the header, so FillHeader must follow every change of the image.
 */
#include "frontend/Dib.h"

#include <cstdlib>

#include "base/errors/ErrorLog.h"
#include "image/Image.h"

CDib::CDib() = default;

CDib::~CDib() { delete image_; }

bool CDib::Load(const char* fileName, int flag)
{
    // The old image goes first, so image_ is null while the new one is built.
    delete image_;
    image_ = nullptr;
    auto* image = new image_c(fileName, IMAGE_FORMAT_BGRA);
    // The loader may answer another layout (a grey or paletted picture): bring it to format 5.
    if (image->is_valid() && image->format != IMAGE_FORMAT_BGRA)
        image->ChangeFormat(IMAGE_FORMAT_BGRA);
    image_ = image;
    FillHeader();
    return true;
}

void CDib::FillHeader()
{
    // Starting from a default header means a missing or invalid image reads as 0 by 0.
    header_ = CDibHeader{};
    if (image_ == nullptr || !image_->is_valid())
        return;
    header_.biWidth = image_->width;
    header_.biHeight = -image_->height;
    header_.biPlanes = 1;
    header_.biBitCount = static_cast<std::uint16_t>(image_->bits_per_pixel());
    header_.biCompression = 0;
    // For a 4-byte, 640 by 480 picture this is 4 x 640 x 480 = 1228800 bytes.
    header_.biSizeImage = static_cast<std::uint32_t>(image_->get_bytes_per_pixel()) *
                          static_cast<std::uint32_t>(image_->width) * static_cast<std::uint32_t>(image_->height);
}

void CDib::GetSize(int& width, int& height) const
{
    width = header_.biWidth;
    height = std::abs(header_.biHeight);
}

std::unique_ptr<plat::ui::Surface> CDib::CreateBitmap(int flag)
{
    int width = 0, height = 0;
    GetSize(width, height);
    auto bitmap = std::make_unique<plat::ui::Surface>(width, height);
    // The copy answers the rows copied: none without an image.
    if (image_ == nullptr || !image_->is_valid() || bitmap->IsEmpty())
        ErrorLog::Fatal("skopiowana ilosc StretchDIBits=0");
    if (header_.biBitCount != 32)
        ErrorLog::Fatal("StretchDIBits error!");
    plat::ui::Canvas dc = plat::ui::Canvas::Of(*bitmap);
    // The image's own row stride is passed along with its width and height.
    if (!plat::ui::CopyPixels(dc, 0, 0, image_->pixels, image_->width, image_->height,
                              static_cast<int>(image_->row_stride())))
        ErrorLog::Fatal("StretchDIBits error!");
    return bitmap;
}

std::unique_ptr<plat::ui::Surface> CDib::CreatePatternBrush() { return CreateBitmap(0); }
