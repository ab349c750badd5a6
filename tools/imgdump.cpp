// imgdump: loads a picture through image_c and writes its pixels as a binary PAM.
//   imgdump FILE [FORMAT]   FORMAT is the requested format code, 0 to 5 (default 0: the file's own)
// Standard error gets "width W height H format F" (the code the loader delivered); standard output the
// PAM (TUPLTYPE GRAYSCALE, RGB or RGB_ALPHA; blue-first pixels are turned red-first for it). A picture
// that cannot be read ends through the error facility with the loader's message and a non-zero exit.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "image/Image.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: imgdump FILE [FORMAT]   (FORMAT 0 to 5, default 0)\n");
    return 2;
}

const char* TupleType(uint32_t format)
{
    switch (format) {
    case IMAGE_FORMAT_GREY: return "GRAYSCALE";
    case IMAGE_FORMAT_RGB: return "RGB";
    default: return "RGB_ALPHA";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return Usage();
    uint32_t request = 0;
    if (argc == 3) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value < 0 || value > 5)
            return Usage();
        request = static_cast<uint32_t>(value);
    }

    // The Vazu Dorer resolves names against its own root, where "..\" cannot climb: hand it the
    // absolute path of the file named on the command line.
    std::error_code error;
    const std::string path = std::filesystem::absolute(argv[1], error).lexically_normal().string();
    image_c image(error ? argv[1] : path.c_str(), request);
    std::fprintf(stderr, "width %d height %d format %u\n", image.width, image.height, image.format);
    if (!image.is_valid())
        return 1; // the loader reports every failure itself

    if (image.format == IMAGE_FORMAT_BGR)
        image.ChangeFormat(IMAGE_FORMAT_RGB);
    if (image.format == IMAGE_FORMAT_BGRA)
        image.ChangeFormat(IMAGE_FORMAT_RGBA);
    std::printf("P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n", image.width, image.height,
                image.bytes_per_pixel(), TupleType(image.format));
    const std::size_t bytes = image.buffer_size();
    if (std::fwrite(image.pixels, 1, bytes, stdout) != bytes || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "imgdump: could not write the pixels\n");
        return 1;
    }
    return 0;
}
