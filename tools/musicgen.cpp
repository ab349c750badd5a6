// musicgen FOLDER: writes the game's music (music/<track>.ogg, Ogg Vorbis, looping) and the front end's
// small sounds (menu/sounds/click.wav, menu/sounds/effect_test.wav) under FOLDER, the tracks rendered side
// by side on the machine's cores. `musicgen --list` prints each track's file name, loop start and length.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/musicgen/MusicGen.h"

namespace {

// Music is rendered at 44100 Hz, the rate at which the loop start's half-frame offset in
// MusicGen.cpp lands on the bar line.
constexpr int kMusicRate = 44100;
// Passed to the Vorbis encoder as its VBR quality setting for every track.
constexpr float kMusicQuality = 0.3f;

// Creates any missing parent folders first; the result is the stream's state after the write, so
// false means the open or the write failed.
bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Track file names use backslash separators ("music\\menu.ogg"), so they become forward slashes
// before being joined under the root.
std::filesystem::path InFolder(const std::filesystem::path& root, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return root / name;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace musicgen;
    // Listing needs no folder and renders nothing.
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const TrackInfo& t : Tracks())
            std::printf("%s LOOP_START=%.6f LENGTH=%g\n", t.file.c_str(), t.loopStart, t.length);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicgen FOLDER | musicgen --list\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto& tracks = Tracks();
    auto work = [&] {
        // The atomic post-increment gives each thread a distinct index, so every track is rendered
        // and written exactly once whatever the thread count.
        for (std::size_t i; (i = next++) < tracks.size();) {
            Pcm pcm = Render(tracks[i].id, kMusicRate);
            if (!Write(InFolder(root, tracks[i].file), EncodeOgg(pcm, kMusicQuality)))
                failed = true;
        }
    };
    // hardware_concurrency may report 0, so at least one thread and at most four run.
    unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned c = 0; c < cores; ++c)
        threads.emplace_back(work);
    // The two small effects are written on the main thread while the workers render; && skips the
    // second write if the first fails.
    bool ok = Write(root / "menu/sounds/click.wav", EncodeWav(RenderEffect("click", 22050))) &&
              Write(root / "menu/sounds/effect_test.wav", EncodeWav(RenderEffect("effect_test", 22050)));
    for (std::thread& t : threads)
        t.join();
    // Workers only ever set failed to true, so one failed track makes the exit code 1.
    if (!ok || failed) {
        std::fprintf(stderr, "musicgen: could not write under %s\n", root.c_str());
        return 1;
    }
    return 0;
}
