// Writes the seeds of the film harness with the test film writer: small Motion JPEG films with stereo,
// mono and no sound, and pictures of a few pixels. Run by hand after changing it (from the repository,
// after a build):
//   g++ -std=c++20 -I. fuzz/seeds/make-film-seeds.cpp build/libbrk_film_writer.a build/libbrk_platform_film.a \
//       $(pkg-config --libs libavformat libavcodec libavutil libswscale) -ldl -o /tmp/make-film-seeds
//   /tmp/make-film-seeds fuzz/seeds/film

#include <cstdio>
#include <string>

#include "tests/film/writer/TestFilm.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-film-seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Seed {
        const char* name;
        brktest::TestFilmLayout film;
    };
    const Seed seeds[] = {
        {"stereo-32x24.avi", {32, 24, 20, 4, 8000, 2}},
        {"mono-16x16.avi", {16, 16, 20, 3, 8000, 1}},
        {"silent-48x32.avi", {48, 32, 25, 2, 0, 2}},
        // Pictures narrower than the scaler's blocks of a row, and a tall narrow one.
        {"tiny-1x1.avi", {1, 1, 20, 2, 0, 2}},
        {"tiny-2x2.avi", {2, 2, 20, 2, 0, 2}},
        {"tiny-5x3.avi", {5, 3, 20, 2, 8000, 1}},
        {"tiny-8x8.avi", {8, 8, 20, 2, 0, 2}},
        {"narrow-7x100.avi", {7, 100, 20, 2, 0, 2}},
    };
    int failed = 0;
    for (const Seed& seed : seeds) {
        std::string error;
        if (!brktest::WriteTestFilm(folder + "/" + seed.name, seed.film, &error)) {
            std::fprintf(stderr, "%s: %s\n", seed.name, error.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
