// The film reader: the frames, times, colours and sound of a film the test writes itself, the files
// that open as nothing, and a damaged picture that ends the film.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/film/Film.h"
#include "tests/film/writer/TestFilm.h"

namespace {

using plat::film::Film;

// Creates the folder under the build tree on every call; create_directories does nothing if the
// folder already exists.
std::string GeneratedDir()
{
    const std::string dir = BRK_BINARY_DIR "/tests/generated";
    std::filesystem::create_directories(dir);
    return dir;
}

// The 2 s film: Motion JPEG 160 x 120 at 15 frames a second, 16-bit stereo PCM at 22050 Hz.
const std::string& TwoSecondFilm()
{
    // The static lambda writes the film once, on the first call in the process. If writing fails,
    // the path is still returned, so the tests that use it then fail when they open it.
    static const std::string path = [] {
        const std::string p = GeneratedDir() + "/film-2s.avi";
        std::string error;
        if (!brktest::WriteTestFilm(p, brktest::TestFilmLayout{}, &error))
            ADD_FAILURE() << "cannot write the test film: " << error;
        return p;
    }();
    return path;
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    // The stream truncates the file, so an empty vector leaves an empty file.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The BGRA pixel at the centre of a quarter of the picture.
brktest::Rgb8 QuarterCentre(const Film& film, int quarter)
{
    // quarter % 2 picks the right half and quarter / 2 the lower half. For 160 x 120, quarter 3
    // gives x = 40 + 80 = 120 and y = 30 + 60 = 90.
    const int x = film.Width() / 4 + (quarter % 2) * film.Width() / 2;
    const int y = film.Height() / 4 + (quarter / 2) * film.Height() / 2;
    // Pitch is the byte stride of a row and each pixel is four bytes in B, G, R, A order, hence
    // the reversed indices.
    const std::uint8_t* p = film.Pixels() + y * film.Pitch() + x * 4;
    return {p[2], p[1], p[0]};
}

void ExpectWholeFilm(Film& film)
{
    EXPECT_EQ(film.Width(), 160);
    EXPECT_EQ(film.Height(), 120);
    EXPECT_NEAR(film.FrameRate(), 15.0, 1e-9);
    ASSERT_TRUE(film.HasSound());
    EXPECT_EQ(film.SampleRate(), 22050);
    EXPECT_EQ(film.Channels(), 2);

    std::vector<std::int16_t> sound;
    // Room for 4096 stereo sample frames (8192 values). TakeSound returns the frames it copied, n
    // * 2 values are kept, and a return of 0 ends the loop.
    std::vector<std::int16_t> chunk(4096 * 2);
    auto takeSound = [&] {
        while (std::size_t n = film.TakeSound(chunk.data(), 4096))
            sound.insert(sound.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * 2));
    };
    int frames = 0;
    double lastTime = -1.0;
    while (film.NextFrame()) {
        EXPECT_GT(film.FrameTime(), lastTime) << "frame " << frames;
        // Frame n must carry time n / 15, so frame 15 is at 1.0 s.
        EXPECT_NEAR(film.FrameTime(), frames / 15.0, 1e-6) << "frame " << frames;
        lastTime = film.FrameTime();
        for (int q = 0; q < 4; ++q) {
            const brktest::Rgb8 want = brktest::TestFilmColour(frames, q);
            const brktest::Rgb8 got = QuarterCentre(film, q);
            // A tolerance of 12 allows for JPEG loss.
            EXPECT_NEAR(got.r, want.r, 12) << "frame " << frames << " quarter " << q;
            EXPECT_NEAR(got.g, want.g, 12) << "frame " << frames << " quarter " << q;
            EXPECT_NEAR(got.b, want.b, 12) << "frame " << frames << " quarter " << q;
        }
        EXPECT_EQ(film.Pixels()[3], 255);
        // Sound is drained after every picture and once more after the loop, so the total includes
        // whatever arrives with or after the last frame.
        takeSound();
        ++frames;
    }
    takeSound();
    // 2 s at 15 frames a second is 30 frames.
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(film.AtEnd());
    EXPECT_FALSE(film.Failed());
    EXPECT_FALSE(film.NextFrame());
    // 2 s at 22050 Hz is 44100 sample frames, each holding two values.
    ASSERT_EQ(sound.size(), 2u * 44100u); // 2 s of stereo samples
    // Every 997th frame is checked against the generator, and the right channel must equal the
    // left.
    for (std::size_t i = 0; i < sound.size() / 2; i += 997) {
        EXPECT_EQ(sound[2 * i], brktest::TestFilmSample(static_cast<std::int64_t>(i), 22050)) << i;
        EXPECT_EQ(sound[2 * i + 1], sound[2 * i]) << i;
    }
}

TEST(Film, GivesEveryFrameInOrderWithItsTimeColoursAndTheWholeSound)
{
    auto film = Film::Open(TwoSecondFilm());
    ASSERT_NE(film, nullptr);
    ExpectWholeFilm(*film);
}

TEST(Film, ReadsTheSameFromMemory)
{
    const std::vector<char> bytes = ReadBytes(TwoSecondFilm());
    auto film = Film::OpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(film, nullptr);
    ExpectWholeFilm(*film);
}

TEST(Film, SoundReadAheadKeepsThePictures)
{
    auto film = Film::Open(TwoSecondFilm());
    ASSERT_NE(film, nullptr);
    // Asks for 22050 frames, half a second, before any picture is taken.
    film->ReadSoundAhead(22050); // half a second before the first picture
    EXPECT_GE(film->SoundWaiting(), 22050u);
    int frames = 0;
    while (film->NextFrame())
        ++frames;
    EXPECT_EQ(frames, 30);
    // With nothing taken, every one of the 44100 frames is waiting after the last picture: reading
    // ahead neither drops nor repeats sound.
    EXPECT_EQ(film->SoundWaiting(), 44100u);
}

TEST(Film, FilesThatAreNoFilmOpenAsNothing)
{
    const std::string dir = GeneratedDir();
    const std::string empty = dir + "/empty.avi";
    WriteBytes(empty, {});
    const std::string text = dir + "/text.avi";
    const std::string words = "This is a text file that only has the name of a film.\n";
    WriteBytes(text, std::vector<char>(words.begin(), words.end()));
    const std::vector<char> whole = ReadBytes(TwoSecondFilm());
    const std::string header = dir + "/header-only.avi";
    // Only the first 64 bytes of a real film: the start of a header with no pictures.
    WriteBytes(header, std::vector<char>(whole.begin(), whole.begin() + 64));

    // Also tries a path that does not exist and the folder itself.
    for (const std::string& path : {dir + "/missing.avi", empty, text, header, dir})
        EXPECT_EQ(Film::Open(path), nullptr) << path;
    EXPECT_EQ(Film::OpenMemory(nullptr, 0), nullptr);
    EXPECT_EQ(Film::OpenMemory(words.data(), words.size()), nullptr);
}

TEST(Film, AFilmWithoutSoundHasNone)
{
    brktest::TestFilmLayout silent;
    // A sample rate of 0 gives a film with no sound.
    silent.sampleRate = 0;
    silent.frames = 3;
    const std::string path = GeneratedDir() + "/film-silent.avi";
    ASSERT_TRUE(brktest::WriteTestFilm(path, silent));
    auto film = Film::Open(path);
    ASSERT_NE(film, nullptr);
    EXPECT_FALSE(film->HasSound());
    int frames = 0;
    while (film->NextFrame())
        ++frames;
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(film->SoundWaiting(), 0u);
}

TEST(Film, ACutFileEndsWhereItsPicturesEnd)
{
    const std::vector<char> whole = ReadBytes(TwoSecondFilm());
    // The first half of the bytes: the reader must give the frames that are whole and then report
    // the end.
    const std::vector<char> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    auto film = Film::OpenMemory(half.data(), half.size());
    ASSERT_NE(film, nullptr);
    int frames = 0;
    while (film->NextFrame())
        ++frames;
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 30);
    EXPECT_TRUE(film->AtEnd());
}

TEST(Film, ADamagedPictureEndsTheFilm)
{
    // The eleventh picture's JPEG data is wiped (its chunk keeps its size): no picture can be made of it.
    std::vector<char> bytes = ReadBytes(TwoSecondFilm());
    const std::string movi = "movi";
    // The frame chunks are searched for only after the "movi" list begins.
    const auto list = std::search(bytes.begin(), bytes.end(), movi.begin(), movi.end());
    ASSERT_NE(list, bytes.end());
    std::size_t at = 0;
    int chunk = 0;
    const std::string tag = "00dc";
    // The bound i + 8 < size keeps the 4-byte tag and 4-byte size inside the buffer. Because &&
    // short-circuits, chunk counts only tags that match, so at marks the eleventh "00dc" chunk.
    for (auto i = static_cast<std::size_t>(list - bytes.begin()); i + 8 < bytes.size(); ++i) {
        if (std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i)) && ++chunk == 11) {
            at = i;
            break;
        }
    }
    ASSERT_GT(at, 0u);
    // The low three bytes of the little-endian chunk size, which is enough for a chunk under 16
    // MiB.
    const std::uint32_t size = static_cast<std::uint8_t>(bytes[at + 4]) |
                               static_cast<std::uint8_t>(bytes[at + 5]) << 8 |
                               static_cast<std::uint8_t>(bytes[at + 6]) << 16;
    // Zeroes only the data after the 8-byte chunk header, so the chunk layout still parses and
    // only the picture fails.
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size), 0);
    auto film = Film::OpenMemory(bytes.data(), bytes.size());
    ASSERT_NE(film, nullptr);
    int frames = 0;
    while (film->NextFrame())
        ++frames;
    // The ten good pictures come first; the damaged one sets Failed and AtEnd, and NextFrame stays
    // false afterwards.
    EXPECT_EQ(frames, 10);
    EXPECT_TRUE(film->Failed());
    EXPECT_TRUE(film->AtEnd());
    EXPECT_FALSE(film->NextFrame());
}

// Films a few pixels across, square up to 16 x 16 and some narrow or flat ones: each plays whole, every
// pixel of its rows opaque, its colours those written. The scaler writes more of a row than such a
// picture holds, so these sizes once wrote past the picture (a damaged or replaced film may be any size).
TEST(Film, FilmsOfEverySmallSizePlayWhole)
{
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes;
    // Squares from 1 x 1 to 16 x 16, then five narrow or flat shapes: 21 sizes in all.
    for (int side = 1; side <= 16; ++side)
        sizes.push_back({side, side});
    for (const Size size : {Size{7, 100}, Size{1, 16}, Size{16, 1}, Size{17, 3}, Size{33, 2}})
        sizes.push_back(size);
    for (const Size size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        // Width and height come first; the test expects three frames from this layout.
        brktest::TestFilmLayout layout{size.width, size.height, 20, 3, 0, 2};
        const std::string path = GeneratedDir() + "/film-" + name + ".avi";
        std::string error;
        ASSERT_TRUE(brktest::WriteTestFilm(path, layout, &error)) << error;
        auto film = Film::Open(path);
        ASSERT_NE(film, nullptr);
        EXPECT_EQ(film->Width(), size.width);
        EXPECT_EQ(film->Height(), size.height);
        // Rows may be padded, so pixels are indexed through Pitch, not width * 4.
        EXPECT_GE(film->Pitch(), size.width * 4);
        int frames = 0;
        while (film->NextFrame()) {
            for (int y = 0; y < film->Height(); ++y)
                for (int x = 0; x < film->Width(); ++x)
                    ASSERT_EQ(film->Pixels()[y * film->Pitch() + x * 4 + 3], 255) << x << "," << y;
            // The top-left quarter's colour at the first pixel (a JPEG of so few pixels blurs a little).
            const brktest::Rgb8 want = brktest::TestFilmColour(frames, 0);
            const std::uint8_t* p = film->Pixels();
            // Colour is checked only for pictures at least 8 x 8, with a tolerance of 40.
            if (size.width >= 8 && size.height >= 8) {
                EXPECT_NEAR(p[2], want.r, 40);
                EXPECT_NEAR(p[1], want.g, 40);
                EXPECT_NEAR(p[0], want.b, 40);
            }
            ++frames;
        }
        EXPECT_EQ(frames, 3);
        EXPECT_FALSE(film->Failed());
    }
}

} // namespace
