// Writes the JPEG seeds of the jpeg fuzz harness into the current folder (run it in fuzz/seeds/jpeg):
//     cc -o make-jpeg-seeds make-jpeg-seeds.c -ljpeg && ./make-jpeg-seeds
// Three small pictures of a diagonal pattern: colour, grey at low quality, and progressive.
#include <stdio.h>
#include <jpeglib.h>
static void make(const char* path, int w, int h, int comps, int quality, int progressive)
{
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    FILE* f = fopen(path, "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = comps == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    unsigned char row[64 * 3];
    while (c.next_scanline < c.image_height) {
        int y = c.next_scanline;
        for (int x = 0; x < w * comps; ++x)
            row[x] = (unsigned char)((x * 29 + y * 41) & 255);
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    fclose(f);
    jpeg_destroy_compress(&c);
}
int main(void)
{
    make("gradient-8x8.jpg", 8, 8, 3, 75, 0);
    make("grey-16x8.jpg", 16, 8, 1, 60, 0);
    make("progressive-9x7.jpg", 9, 7, 3, 90, 1);
    return 0;
}
