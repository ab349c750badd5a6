// objicons: gives every object and invention of the sides an icon for the build menu, rendered from its
// own model at build time, after the content generator has written the sides into the staging folder.
//
//   objicons STAGE_FOLDER SCENEDUMP CACHE_FOLDER
//
// For each object file (.obj) and invention file (.inv) below STAGE_FOLDER/sides that names a "Shape" and
// no "Icon" yet, tools/scenedump renders the shape into a small square picture, framed in a colour of the
// object's own (the side's objects take hues spread round the wheel in the order of their names) with its
// "Nickname" on a band of that colour along the foot (12 pixels high, on two lines when it is too long for
// one), so that objects of one model look apart and a build tab's name reads at 640 x 480 (the
// plain render and its quad go to STAGE_FOLDER/portraits/<side>/, for the characters' portraits); the
// picture and a flat
// quad textured with it go to STAGE_FOLDER/icons/<side>/<file>.png and .ase, and the file gets the line
// "Icon \icons\<side>\<file>.ase". An invention without a shape of its own gets a drawn emblem instead:
// its name's initial large and the whole name small on a colour of its own (the side's inventions take
// hues spread around the colour wheel in the order of their names), so that no two look alike. The
// research tab gets a drawn picture with its name (as text\tip_research.txt gives it) in the same manner,
// STAGE_FOLDER/interface/tab_research.png and .ase; each caption's size and line count are listed in
// STAGE_FOLDER/icons/captions.txt by picture. Renders are kept in CACHE_FOLDER under a digest of
// the model's files and of scenedump itself, so an unchanged model is not rendered again. A shape that
// does not render gets a plain picture and a warning, so the content never depends on a render
// succeeding.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/Image.h"
#include "image/ImageWriter.h"
#include "platform/font/Font.h"
#include "tools/IconQuad.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIconSize = 64;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "objicons: cannot write %s\n", path.string().c_str());
        std::exit(1);
    }
}

std::uint64_t Fnv(std::uint64_t h, const std::string& bytes)
{
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// A name as the game writes it ("\models\vav\x.lws" from the root, else beside `folder`) on the disk.
fs::path OnDisk(const fs::path& stage, const fs::path& folder, std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name[0] == '/' ? stage / name.substr(1) : folder / name;
}

// A digest of a model: its file, every file it names in turn, and the renderer.
std::uint64_t Digest(const fs::path& stage, const fs::path& model, const std::string& renderer)
{
    std::uint64_t h = Fnv(1469598103934665603ull, renderer);
    std::vector<fs::path> pending{model};
    std::vector<fs::path> seen;
    const std::regex named(R"re(([A-Za-z0-9_\\.]+\.(ase|lws|png|flare|trail|emitter)))re", std::regex::icase);
    while (!pending.empty()) {
        const fs::path file = pending.back().lexically_normal();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), file) != seen.end() || !fs::exists(file))
            continue;
        seen.push_back(file);
        const std::string text = ReadAll(file);
        h = Fnv(Fnv(h, file.lexically_relative(stage).string()), text);
        if (file.extension() == ".png")
            continue;
        for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m)
            pending.push_back(OnDisk(stage, file.parent_path(), (*m)[1].str()));
    }
    return h;
}

struct Job {
    fs::path file;         // the object or invention file
    std::string shape;     // its shape as the file names it ("" for an invention's emblem)
    std::string nickname;  // an emblem's invention name
    std::string caption;   // a render's name, written along its foot
    double hue = 0.0;      // an emblem's or a caption's colour, 0 to 1 round the wheel
    fs::path model;        // on the disk
    std::string side;      // the folder below sides/
    fs::path cached;       // the render in the cache
    bool rendered = false; // the cache holds a valid render
};

// The shape a file names on its "Shape" line ("" when none), its "Nickname" (without the quotes) and
// whether it has an icon already.
std::string ShapeOf(const std::string& text, bool& hasIcon, std::string* nickname = nullptr)
{
    std::istringstream lines(text);
    std::string shape;
    hasIcon = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, value;
        words >> keyword >> value;
        for (char& c : keyword)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (keyword == "shape" && shape.empty())
            shape = value;
        if (keyword == "icon")
            hasIcon = true;
        if (keyword == "nickname" && nickname != nullptr) {
            const std::size_t open = line.find('"'), close = line.rfind('"');
            *nickname = open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1) : value;
        }
    }
    return shape;
}

// A colour of the given hue at the given saturation and value (each 0 to 1), as bytes.
void Hsv(double h, double s, double v, std::uint8_t out[3])
{
    const double f = (h - std::floor(h)) * 6.0;
    const int sector = static_cast<int>(f) % 6;
    const double t = f - std::floor(f);
    const double p = v * (1 - s), q = v * (1 - s * t), u = v * (1 - s * (1 - t));
    const double rgb[6][3] = {{v, u, p}, {q, v, p}, {p, v, u}, {p, q, v}, {u, p, v}, {v, p, q}};
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[sector][c], 0.0, 1.0) * 255));
}

// The advance of TEXT in FONT, in pixels.
int TextWidth(const plat::Font& font, const std::string& text)
{
    int width = 0;
    for (unsigned char ch : text) {
        plat::AbcWidths abc;
        if (font.GetAbcWidths(ch, abc))
            width += abc.a + abc.b + abc.c;
    }
    return width;
}

// Draws TEXT in FONT centred on column CX with its cell's top at Y, in COLOUR over the picture.
void CentredText(image_c& image, const plat::Font& font, const std::string& text, int cx, int y,
                 const std::uint8_t colour[3])
{
    const int width = TextWidth(font, text);
    const int height = font.GetMetrics().height;
    const int w = width + 4;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w * height), 0);
    int pen = 0;
    for (unsigned char ch : text) {
        font.DrawGlyph(ch, coverage.data(), w, height, w, pen, 0);
        plat::AbcWidths abc;
        if (font.GetAbcWidths(ch, abc))
            pen += abc.a + abc.b + abc.c;
    }
    const int x0 = cx - width / 2;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < w; ++i) {
            const int x = x0 + i, yy = y + j;
            if (x < 0 || yy < 0 || x >= kIconSize || yy >= kIconSize)
                continue;
            const double a = coverage[static_cast<std::size_t>(j * w + i)] / 255.0;
            std::uint8_t* p = image.row(yy) + x * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::lround(p[c] + (colour[c] - p[c]) * a));
        }
}

// An invention's emblem: a disc of its hue on a darker square of the same hue, edged lighter, with the
// name's initial large in the disc and the name small below it (its size shrinks to fit).
image_c Emblem(const std::string& name, double hue)
{
    image_c image(kIconSize, kIconSize, IMAGE_FORMAT_RGB);
    std::uint8_t back[3], disc[3], edge[3];
    Hsv(hue, 0.75, 0.35, back);
    Hsv(hue, 0.8, 0.8, disc);
    Hsv(hue, 0.35, 1.0, edge);
    const double c = (kIconSize - 1) / 2.0, r = kIconSize * 0.34, cy = kIconSize * 0.4;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double d = std::hypot(x - c, y - cy);
            const bool border = x < 2 || y < 2 || x >= kIconSize - 2 || y >= kIconSize - 2;
            const std::uint8_t* colour = border || std::fabs(d - r) < 1.2 ? edge : d < r ? disc : back;
            std::copy(colour, colour + 3, image.row(y) + x * 3);
        }
    static const std::uint8_t white[3] = {255, 255, 255};
    if (const auto big = plat::Font::Create("DejaVu Sans", -26, 700, false, false, false); big && !name.empty())
        CentredText(image, *big, name.substr(0, 1), kIconSize / 2, static_cast<int>(cy) - big->GetMetrics().height / 2,
                    white);
    for (int size = 11; size >= 7; --size) {
        const auto small = plat::Font::Create("DejaVu Sans", -size, 700, false, false, false);
        if (!small)
            break;
        if (TextWidth(*small, name) <= kIconSize - 6 || size == 7) {
            CentredText(image, *small, name, kIconSize / 2, kIconSize - 3 - small->GetMetrics().height, white);
            break;
        }
    }
    return image;
}

// The captions' font and size: the em height in the picture's pixels, 12 of 64, so that the name shows
// about 8 pixels high on a build tab 0.54 of the HUD's 8 units across at 640 x 480 (43 pixels); the
// condensed face keeps the names of up to nine letters on one line. A name that does not fit takes two
// lines; only one that fits on neither comes smaller.
constexpr const char* kCaptionFace = "DejaVu Sans Condensed";
constexpr int kCaptionSize = 12;
constexpr int kCaptionWidth = kIconSize - 6; // within the frame's sides

// How a caption was laid out: its em height in pixels and its lines (none: no caption).
struct CaptionLayout {
    int size = 0;
    std::vector<std::string> lines;
};

bool IsVowel(char c) { return std::strchr("aeiouyAEIOUY", c) != nullptr; }

// TEXT on at most two lines of WIDTH pixels in FONT, longer lines wrapped where a word ends, after a
// hyphen, or else between two consonants of a word with a hyphen added ("Head-" "quarters"), each part
// three letters at least; of the breaks that fit, the one whose longer line is the shortest. None: empty.
std::vector<std::string> WrapCaption(const plat::Font& font, const std::string& text, int width)
{
    if (TextWidth(font, text) <= width)
        return {text};
    std::vector<std::string> best;
    int bestWidth = width + 1;
    bool bestNatural = false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        std::string first, second;
        bool natural = true;
        if (text[i] == ' ') {
            first = text.substr(0, i), second = text.substr(i + 1);
        } else if (text[i - 1] == '-') {
            first = text.substr(0, i), second = text.substr(i);
        } else if (i >= 3 && text.size() - i >= 3 && std::isalpha(static_cast<unsigned char>(text[i - 1])) &&
                   std::isalpha(static_cast<unsigned char>(text[i])) && !IsVowel(text[i - 1]) && !IsVowel(text[i]) &&
                   std::isalpha(static_cast<unsigned char>(text[i - 2])) &&
                   std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
            first = text.substr(0, i) + "-", second = text.substr(i);
            natural = false;
        } else {
            continue;
        }
        const int longer = std::max(TextWidth(font, first), TextWidth(font, second));
        if (first.empty() || second.empty() || longer > width || (bestNatural && !natural))
            continue;
        if ((natural && !bestNatural) || longer < bestWidth) {
            best = {first, second};
            bestWidth = longer;
            bestNatural = natural;
        }
    }
    return best;
}

// The render shrunk to a square of SIDE pixels at the top of the picture, centred, on the colour of its
// corner (its background): the model stays whole above a caption of two lines.
void ShrinkToTop(image_c& image, int side)
{
    if (side >= kIconSize || side <= 0)
        return;
    const image_c source = image;
    const std::uint8_t* corner = source.row(0);
    const int x0 = (kIconSize - side) / 2;
    const double step = static_cast<double>(kIconSize) / side;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            std::uint8_t* p = image.row(y) + x * 3;
            if (y >= side || x < x0 || x >= x0 + side) {
                std::copy(corner, corner + 3, p);
                continue;
            }
            // The mean of the source pixels the target pixel covers.
            const int sx0 = static_cast<int>((x - x0) * step),
                      sx1 = std::max(sx0 + 1, static_cast<int>((x - x0 + 1) * step));
            const int sy0 = static_cast<int>(y * step), sy1 = std::max(sy0 + 1, static_cast<int>((y + 1) * step));
            int sum[3] = {0, 0, 0}, n = 0;
            for (int v = sy0; v < sy1 && v < kIconSize; ++v)
                for (int u = sx0; u < sx1 && u < kIconSize; ++u, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += source.row(v)[u * 3 + c];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(n > 0 ? sum[c] / n : corner[c]);
        }
}

// The name on a band of the object's own colour along the picture's foot, and a frame of that colour
// round the picture: objects that share a model (a side's variants of one craft) look apart at a glance,
// not only by the name, as the player picks from the menu. A name of two lines shrinks the picture above
// its band. Answers the layout it drew.
CaptionLayout Caption(image_c& image, const std::string& name, double hue)
{
    static const std::uint8_t white[3] = {255, 255, 255};
    std::uint8_t band[3], frame[3];
    Hsv(hue, 0.8, 0.42, band);
    Hsv(hue, 0.7, 0.95, frame);
    CaptionLayout layout;
    int top = kIconSize;
    for (int size = kCaptionSize; size >= 7 && !name.empty(); --size) {
        const auto font = plat::Font::Create(kCaptionFace, -size, 700, false, false, false);
        if (!font)
            break;
        std::vector<std::string> lines = WrapCaption(*font, name, kCaptionWidth);
        if (lines.empty() && size > 7)
            continue;
        if (lines.empty())
            lines = {name}; // the smallest size, cut at the frame
        const int height = font->GetMetrics().height, pitch = size + 1;
        const int count = static_cast<int>(lines.size());
        top = kIconSize - height - 3 - (count - 1) * pitch;
        if (count > 1)
            ShrinkToTop(image, top);
        for (int y = top; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                std::uint8_t* p = image.row(y) + x * 3;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>((p[c] * 20 + band[c] * 80) / 100);
            }
        for (int i = 0; i < count; ++i)
            CentredText(image, *font, lines[static_cast<std::size_t>(i)], kIconSize / 2,
                        kIconSize - 2 - height - (count - 1 - i) * pitch, white);
        layout.size = size;
        layout.lines = std::move(lines);
        break;
    }
    constexpr int kFrame = 3;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            if (x < kFrame || y < kFrame || x >= kIconSize - kFrame || (y >= kIconSize - kFrame && y < top))
                std::copy(frame, frame + 3, image.row(y) + x * 3);
    return layout;
}

// The research tab's picture, drawn: a flask of glass with a bright liquid and its bubbles on a dark
// ground, the tab's name on its band (as the build tabs carry their type's name).
image_c ResearchPicture(const std::string& name, CaptionLayout& layout)
{
    constexpr double kHue = 0.47;
    std::uint8_t ground[3], glass[3], liquid[3], bubble[3];
    Hsv(kHue + 0.1, 0.6, 0.22, ground);
    Hsv(kHue + 0.1, 0.35, 0.45, glass);
    Hsv(kHue, 0.85, 0.9, liquid);
    Hsv(kHue, 0.3, 1.0, bubble);
    static const std::uint8_t edge[3] = {235, 240, 245};
    // The flask's half width at a height (its outline reaches `grow` further out); negative: outside.
    const auto half = [](double y, double grow) {
        if (y >= 5 - grow && y < 9 + grow)
            return 8.0 + grow; // the rim
        if (y >= 9 && y < 21)
            return 4.5 + grow; // the neck
        if (y >= 21 && y <= 41 + grow)
            return 4.5 + (std::min(y, 41.0) - 21) * 0.65 + grow; // the body, widening to its foot
        return -1.0;
    };
    const double bubbles[][3] = {{28, 36, 2.2}, {36, 33, 1.6}, {33, 27, 1.3}, {31, 16, 1.1}};
    image_c image(kIconSize, kIconSize, IMAGE_FORMAT_RGB);
    constexpr int kSub = 4;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < kSub; ++j)
                for (int i = 0; i < kSub; ++i) {
                    const double px = x + (i + 0.5) / kSub, py = y + (j + 0.5) / kSub, d = std::fabs(px - 32.0);
                    const std::uint8_t* colour = ground;
                    if (d <= half(py, 0.0)) {
                        colour = py >= 27 ? liquid : glass;
                        for (const auto& b : bubbles)
                            if (std::hypot(px - b[0], py - b[1]) <= b[2])
                                colour = bubble;
                    } else if (d <= half(py, 1.6)) {
                        colour = edge;
                    }
                    for (int c = 0; c < 3; ++c)
                        sum[c] += colour[c];
                }
            for (int c = 0; c < 3; ++c)
                image.row(y)[x * 3 + c] = static_cast<std::uint8_t>(std::lround(sum[c] / (kSub * kSub)));
        }
    layout = Caption(image, name, kHue);
    return image;
}

bool ValidRender(const fs::path& png)
{
    if (!fs::exists(png))
        return false;
    image_c image(png.string().c_str(), IMAGE_FORMAT_RGB);
    return image.is_valid() && image.width == kIconSize && image.height == kIconSize;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: objicons STAGE_FOLDER SCENEDUMP CACHE_FOLDER\n");
        return 2;
    }
    const fs::path stage = fs::absolute(argv[1]);
    const std::string scenedump = fs::absolute(argv[2]).string();
    const fs::path cache = fs::absolute(argv[3]);
    fs::create_directories(cache);
    // The renderer's identity: a new scenedump may draw differently.
    const std::string renderer = std::to_string(fs::file_size(scenedump)) + ":" +
                                 std::to_string(fs::last_write_time(scenedump).time_since_epoch().count());

    std::vector<fs::path> files;
    if (fs::exists(stage / "sides"))
        for (const auto& entry : fs::recursive_directory_iterator(stage / "sides")) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".obj" || ext == ".inv"))
                files.push_back(entry.path());
        }
    std::sort(files.begin(), files.end());

    // The side's inventions without a shape, by name: their emblems' hues follow this order.
    std::map<std::string, std::vector<std::string>> emblems;
    for (const fs::path& file : files)
        if (file.extension() == ".inv") {
            bool hasIcon = false;
            std::string nickname;
            if (ShapeOf(ReadAll(file), hasIcon, &nickname).empty() && !hasIcon)
                emblems[file.lexically_relative(stage / "sides").begin()->string()].push_back(
                    nickname.empty() ? file.stem().string() : nickname);
        }
    for (auto& [side, names] : emblems)
        std::sort(names.begin(), names.end());
    // The side's objects, by name likewise: their captions' colours.
    std::map<std::string, std::vector<std::string>> captions;
    for (const fs::path& file : files)
        if (file.extension() == ".obj") {
            bool hasIcon = false;
            std::string nickname;
            if (!ShapeOf(ReadAll(file), hasIcon, &nickname).empty() && !hasIcon)
                captions[file.lexically_relative(stage / "sides").begin()->string()].push_back(
                    nickname.empty() ? file.stem().string() : nickname);
        }
    for (auto& [side, names] : captions)
        std::sort(names.begin(), names.end());

    std::vector<Job> jobs;
    for (const fs::path& file : files) {
        bool hasIcon = false;
        std::string nickname;
        const std::string shape = ShapeOf(ReadAll(file), hasIcon, &nickname);
        const std::string side = file.lexically_relative(stage / "sides").begin()->string();
        const bool emblem = shape.empty() && file.extension() == ".inv";
        if (hasIcon || (shape.empty() && !emblem))
            continue;
        Job job;
        job.file = file;
        job.side = side;
        if (emblem) {
            job.nickname = nickname.empty() ? file.stem().string() : nickname;
            const std::vector<std::string>& names = emblems[side];
            const auto at = std::find(names.begin(), names.end(), job.nickname) - names.begin();
            // Golden-ratio steps round the wheel keep neighbours in the order far apart in colour.
            job.hue = std::fmod(0.07 + static_cast<double>(at) * 0.6180339887, 1.0);
            job.rendered = true;
            jobs.push_back(job);
            continue;
        }
        job.shape = shape;
        job.caption = nickname.empty() ? file.stem().string() : nickname;
        {
            const std::vector<std::string>& names = captions[side];
            const auto at = std::find(names.begin(), names.end(), job.caption) - names.begin();
            job.hue = std::fmod(0.13 + static_cast<double>(at) * 0.6180339887, 1.0);
        }
        job.model = OnDisk(stage, file.parent_path(), shape);
        char key[17];
        std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(Digest(stage, job.model, renderer)));
        job.cached = cache / (std::string(key) + ".png");
        job.rendered = ValidRender(job.cached);
        jobs.push_back(job);
    }

    // Renders what the cache lacks, a few at a time (each render is a process of its own).
    std::vector<Job*> todo;
    for (Job& job : jobs)
        if (!job.rendered && std::none_of(todo.begin(), todo.end(), [&](Job* j) { return j->cached == job.cached; }))
            todo.push_back(&job);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < todo.size();) {
            Job& job = *todo[i];
            const fs::path model = job.model.lexically_relative(stage);
            std::string name = model.string();
            std::replace(name.begin(), name.end(), '/', '\\');
            const fs::path part = job.cached.string() + ".part.png";
            const std::string command = "cd '" + stage.string() + "' && SDL_VIDEODRIVER=offscreen '" + scenedump +
                                        "' '" + name + "' --png '" + part.string() + "' --time 0 --size " +
                                        std::to_string(kIconSize) + "x" + std::to_string(kIconSize) +
                                        " > /dev/null 2>&1";
            if (std::system(command.c_str()) == 0 && ValidRender(part))
                fs::rename(part, job.cached);
            else
                fs::remove(part);
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (std::thread& t : workers)
        t.join();

    // Each caption's size and lines, by its picture's name in the archive, for the tests that check what
    // the build menu's tabs show; the records of icons made before (a folder run again) stay.
    const fs::path captionsFile = stage / "icons" / "captions.txt";
    std::map<std::string, std::string> records;
    {
        std::istringstream lines(fs::exists(captionsFile) ? ReadAll(captionsFile) : std::string());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != ';')
                records[line.substr(0, line.find(' '))] = line;
    }
    const auto record = [&](const fs::path& picture, const CaptionLayout& layout) {
        std::string name = picture.lexically_relative(stage).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        records.erase(name);
        if (!layout.lines.empty())
            records[name] = name + ' ' + std::to_string(layout.size) + ' ' + std::to_string(layout.lines.size());
    };
    // The research tab's picture, named as its tooltip names it.
    {
        std::string name = fs::exists(stage / "text" / "tip_research.txt")
                               ? ReadAll(stage / "text" / "tip_research.txt")
                               : std::string("Research");
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        CaptionLayout layout;
        const image_c image = ResearchPicture(name, layout);
        const fs::path picture = stage / "interface" / "tab_research.png";
        fs::create_directories(picture.parent_path());
        if (!image_save_png(image, picture.string().c_str()))
            return 1;
        WriteAll(stage / "interface" / "tab_research.ase", IconAse("tab_research.png"));
        record(picture, layout);
    }

    int plain = 0;
    for (Job& job : jobs) {
        const std::string stem = job.file.stem().string();
        const fs::path folder = stage / "icons" / job.side;
        fs::create_directories(folder);
        const fs::path picture = folder / (stem + ".png");
        if (!job.nickname.empty()) {
            if (!image_save_png(Emblem(job.nickname, job.hue), picture.string().c_str()))
                return 1;
        } else if (ValidRender(job.cached)) {
            // The plain render is the portrait the characters' files name; the icon carries the name.
            const fs::path portraits = stage / "portraits" / job.side;
            fs::create_directories(portraits);
            fs::copy_file(job.cached, portraits / (stem + ".png"), fs::copy_options::overwrite_existing);
            WriteAll(portraits / (stem + ".ase"), IconAse(stem + ".png"));
            image_c image(job.cached.string().c_str(), IMAGE_FORMAT_RGB);
            record(picture, Caption(image, job.caption, job.hue));
            if (!image_save_png(image, picture.string().c_str()))
                return 1;
        } else {
            std::fprintf(stderr, "objicons: warning: %s did not render; its icon is plain\n", job.shape.c_str());
            record(picture, CaptionLayout{});
            image_c image(kIconSize, kIconSize, IMAGE_FORMAT_RGB);
            for (int y = 0; y < kIconSize; ++y)
                std::fill(image.row(y), image.row(y) + kIconSize * 3, static_cast<std::uint8_t>(96));
            if (!image_save_png(image, picture.string().c_str()))
                return 1;
            ++plain;
        }
        WriteAll(folder / (stem + ".ase"), IconAse(stem + ".png"));
        std::string text = ReadAll(job.file);
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += "Icon \\icons\\" + job.side + "\\" + stem + ".ase\n";
        WriteAll(job.file, text);
    }
    // Renders of models that are no longer there go, so the cache keeps to the content's size (a folder
    // whose icons were all made before leaves it alone).
    for (const auto& entry : fs::directory_iterator(cache))
        if (!jobs.empty() &&
            std::none_of(jobs.begin(), jobs.end(), [&](const Job& job) { return job.cached == entry.path(); }))
            fs::remove(entry.path());
    std::string table = "; picture, its caption's em height in pixels of its " + std::to_string(kIconSize) +
                        "-pixel picture, its lines\n";
    for (const auto& [name, line] : records)
        table += line + '\n';
    WriteAll(captionsFile, table);
    std::printf("objicons: %zu icons (%zu rendered now, %d plain)\n", jobs.size(), todo.size(), plain);
    return 0;
}
