#pragma once
// The PNG writer of the program: the counterpart of the PNG loader, used wherever a picture is saved
// (scene previews, screenshots, test pictures). Grey images are written grey; the colour formats as
// 8-bit RGB or RGBA in the file's own red-first order, rows from the top down.

#include <string>

class image_c;

// Encodes the image as a PNG file in memory. False (and `out` empty) when the image is not valid.
bool image_encode_png(const image_c& image, std::string& out);

// Encodes the image and writes it through the current file-write provider (the disk unless another is
// stacked). False when the image is not valid; failures of the writing are the provider's reports.
bool image_save_png(const image_c& image, const char* name);
