#pragma once
// CDib: the image holder of the menu screens. It loads a JPEG or PNG picture through the image class
// in pixel format 5 (blue, green, red, alpha bytes; rows from the top down), keeps a bitmap header
// that describes it as a top-down device-independent bitmap, and makes dialog-layer bitmaps (surfaces)
// from it.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/Surface.h"

class image_c;

// The bitmap description of a device-independent bitmap (the desktop's 40-byte header).
struct CDibHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // negative: rows run top-down
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0; // 0: no compression
    std::uint32_t biSizeImage = 0;   // bytes of the pixels
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

class CDib {
public:
    CDib();
    // Deletes the image.
    virtual ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Replaces the image by the file's picture in format 5 and fills the header. A file that cannot
    // be read or decoded is the image class's fatal error. `flag` is unused (0 from every caller).
    virtual bool Load(const char* fileName, int flag);
    // A new bitmap of the image's size holding its pixels; the caller owns it. Without pixels to copy
    // the fatal error "skopiowana ilosc StretchDIBits=0"; pixels that are not 32-bit the fatal error
    // "StretchDIBits error!".
    virtual std::unique_ptr<plat::ui::Surface> CreateBitmap(int flag);

    // Width and absolute height of the header (0, 0 before a load).
    void GetSize(int& width, int& height) const;
    // Describes the held image: width, negative height, one plane, its bit count, no compression,
    // bytes per pixel x width x height.
    void FillHeader();
    // A brush of the picture: in this layer a bitmap that the caller tiles.
    std::unique_ptr<plat::ui::Surface> CreatePatternBrush();

    const image_c* GetImage() const { return image_; }
    const CDibHeader& GetHeader() const { return header_; }

private:
    image_c* image_ = nullptr; // owned, may be null
    CDibHeader header_;
};
