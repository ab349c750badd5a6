// Image decoding and resampling.
//   PNG and JPEG of 1024 x 1024 through image_c, beside the bare library decode of the same bytes in
//   the same run (the ratio, ours over the library's, is printed at the end); bicubic 1024 -> 512.
// The pictures are made here (a smooth gradient with fine noise, so neither codec has it too easy).

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "bench/BenchTimes.h"
#include "image/Image.h"
#include "image/ImageLoader.h"

namespace {

// Side of every test picture: 1024 x 1024 pixels, about 1.05 million.
constexpr int kSide = 1024;

// A linear congruential step gives each pixel new noise: red takes the top 3 bits (0 to 7) and
// green bits 27 and 28 (0 to 3) over gradients in x, y and x + y; red wraps through 256 near the
// right edge, while blue peaks at 2046 / 8 = 255.
std::vector<uint8_t> MakeRgb()
{
    std::vector<uint8_t> rgb(static_cast<std::size_t>(kSide) * kSide * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // uint32_t arithmetic wraps modulo 2^32, which the step relies on.
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kSide + x) * 3];
            p[0] = static_cast<uint8_t>(x / 4 + (noise >> 29));
            p[1] = static_cast<uint8_t>(y / 4 + (noise >> 27 & 3));
            p[2] = static_cast<uint8_t>((x + y) / 8);
        }
    return rgb;
}

// libpng's write callback: appends each block it emits to the string registered as the io pointer.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The file is encoded once, on the first call, and the same bytes serve every later call and every
// benchmark.
const std::string& PngFile()
{
    static const std::string file = [] {
        const std::vector<uint8_t> rgb = MakeRgb();
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng jumps back here on any error; the benchmark cannot go on without its file, so it
        // aborts.
        if (setjmp(png_jmpbuf(png)))
            std::abort();
        png_set_write_fn(png, &out, AppendPng, nullptr);
        // 8 bits per channel, RGB, no interlacing: one row is 1024 x 3 = 3,072 bytes of rgb.
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kSide; ++y)
            png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * kSide * 3]));
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

const std::string& JpegFile()
{
    // Quality 90, compressed into a buffer that jpeg_mem_dest allocates and grows; it is copied
    // into the string and then freed with free.
    static const std::string file = [] {
        const std::vector<uint8_t> rgb = MakeRgb();
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &buffer, &size);
        c.image_width = kSide;
        c.image_height = kSide;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        // next_scanline advances by one with each jpeg_write_scanlines call, so the loop ends
        // after the last of the 1,024 rows.
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(c.next_scanline) * kSide * 3]);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        std::string out(reinterpret_cast<const char*>(buffer), size);
        jpeg_destroy_compress(&c);
        std::free(buffer);
        return out;
    }();
    return file;
}

void SetPixels(benchmark::State& state)
{
    state.counters["MPixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

// Pairs the name with the string's bytes by pointer and size; the strings come from the static
// files built above.
image_file_t FileOf(const std::string& bytes, const char* name)
{
    return image_file_t{name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

void BM_PngImage(benchmark::State& state)
{
    const image_file_t file = FileOf(PngFile(), "bench.png");
    for (auto _ : state) {
        // A new image_c each iteration, so its allocation and release are part of the time
        // measured.
        image_c image;
        image_load(image, file, IMAGE_FORMAT_RGB);
        benchmark::DoNotOptimize(image.pixels);
    }
    SetPixels(state);
}

// libpng alone: the same memory read, straight to RGB rows.
struct PngSource {
    const uint8_t* data;
    std::size_t left;
};
// Serves libpng's reads from memory; a read past the remaining bytes raises png_error, which lands
// on the setjmp in BM_PngLibrary and aborts.
void ReadPng(png_structp png, png_bytep out, png_size_t length)
{
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > s->left)
        png_error(png, "short");
    std::memcpy(out, s->data, length);
    s->data += length;
    s->left -= length;
}

void BM_PngLibrary(benchmark::State& state)
{
    const std::string& bytes = PngFile();
    // The pixel buffer and row pointers are made once and reused, so each iteration times only the
    // decode and the library's own setup.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 3);
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y)
        rows[y] = &pixels[static_cast<std::size_t>(y) * kSide * 3];
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            std::abort();
        PngSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        png_set_read_fn(png, &source, ReadPng);
        png_read_info(png, info);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    SetPixels(state);
}

void BM_JpegImage(benchmark::State& state)
{
    const image_file_t file = FileOf(JpegFile(), "bench.jpg");
    for (auto _ : state) {
        image_c image;
        image_load(image, file, IMAGE_FORMAT_RGB);
        benchmark::DoNotOptimize(image.pixels);
    }
    SetPixels(state);
}

// libjpeg alone: its own memory source, straight to RGB rows.
void BM_JpegLibrary(benchmark::State& state)
{
    const std::string& bytes = JpegFile();
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 3);
    for (auto _ : state) {
        // Both structs are created and destroyed inside the loop, matching the per-iteration work
        // of the image_c path.
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        // Rows are read one at a time into the fixed buffer; output_scanline advances with each
        // read.
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = &pixels[static_cast<std::size_t>(d.output_scanline) * kSide * 3];
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(pixels.data());
    }
    SetPixels(state);
}

void BM_Bicubic1024To512(benchmark::State& state)
{
    // range(0) picks the format, IMAGE_FORMAT_RGB or IMAGE_FORMAT_RGBA, from the registration
    // below.
    image_c source(kSide, kSide, static_cast<uint32_t>(state.range(0)));
    const std::vector<uint8_t> rgb = MakeRgb();
    for (std::size_t i = 0; i < source.buffer_size(); ++i)
        source.pixels[i] = rgb[i % rgb.size()];
    for (auto _ : state) {
        // The copy is made with timing paused, so each iteration scales an untouched source
        // without counting the copy.
        state.PauseTiming();
        image_c image(source);
        state.ResumeTiming();
        image.BicubicScale(kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(image.pixels);
    }
    SetPixels(state); // source pixels per second
}

void BM_Bilinear1024To512(benchmark::State& state)
{
    image_c source(kSide, kSide, IMAGE_FORMAT_RGB);
    // Every byte is 90, a flat picture.
    std::memset(source.pixels, 90, source.buffer_size());
    for (auto _ : state) {
        state.PauseTiming();
        image_c image(source);
        state.ResumeTiming();
        image.BilinearScale(kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(image.pixels);
    }
    SetPixels(state);
}

BENCHMARK(BM_PngImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bicubic1024To512)->Arg(IMAGE_FORMAT_RGB)->Arg(IMAGE_FORMAT_RGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bilinear1024To512)->Unit(benchmark::kMillisecond);

} // namespace

// The callback runs after the benchmarks with their recorded times.
int main(int argc, char** argv)
{
    // Single-threaded decoding: the CPU time of ours against the bare library's, both in this run.
    return brkbench::RunAndPrintRatios(argc, argv, [](const brkbench::TimeKeepingReporter& times) {
        for (const char* codec : {"Png", "Jpeg"}) {
            const brkbench::RunTimes* ours = times.Find(std::string("BM_") + codec + "Image");
            const brkbench::RunTimes* bare = times.Find(std::string("BM_") + codec + "Library");
            // A codec is skipped when either run is absent, as when a filter leaves one out, or
            // when our CPU time is not positive, which would break the division.
            if (ours == nullptr || bare == nullptr || ours->cpu <= 0)
                continue;
            // Bare over ours: 8 ms against our 10 ms prints 0.80.
            std::printf("%s: image_c at %.2f of the bare library's speed (%.2f ms against %.2f ms CPU)\n", codec,
                        bare->cpu / ours->cpu, ours->cpu, bare->cpu);
        }
    });
}
