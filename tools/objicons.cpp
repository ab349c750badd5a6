// objicons: gives every object and invention of the sides an icon for the build menu, rendered from its
// own model at build time, after the content generator has written the sides into the staging folder.
//
//   objicons STAGE_FOLDER SCENEDUMP CACHE_FOLDER
//
// For each object file (.obj) and invention file (.inv) below STAGE_FOLDER/sides that names a "Shape" and
// no "Icon" yet, tools/scenedump renders the shape into a small square picture, framed in a colour of the
// object's own (the side's objects take hues spread round the wheel in the order of their names) with its
// "Nickname" small on a band of that colour along the foot, so that objects of one model look apart (the
// plain render and its quad go to STAGE_FOLDER/portraits/<side>/, for the characters' portraits); the
// picture and a flat
// quad textured with it go to STAGE_FOLDER/icons/<side>/<file>.png and .ase, and the file gets the line
// "Icon \icons\<side>\<file>.ase". An invention without a shape of its own gets a drawn emblem instead:
// its name's initial large and the whole name small on a colour of its own (the side's inventions take
// hues spread around the colour wheel in the order of their names), so that no two look alike. Renders
// are kept in CACHE_FOLDER under a digest of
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

// The name on a band of the object's own colour along the picture's foot, and a frame of that colour
// round the picture: objects that share a model (a side's variants of one craft) look apart at a glance,
// not only by the name, as the player picks from the menu.
void Caption(image_c& image, const std::string& name, double hue)
{
    static const std::uint8_t white[3] = {255, 255, 255};
    std::uint8_t band[3], frame[3];
    Hsv(hue, 0.8, 0.42, band);
    Hsv(hue, 0.7, 0.95, frame);
    int top = kIconSize;
    for (int size = 10; size >= 7 && !name.empty(); --size) {
        const auto font = plat::Font::Create("DejaVu Sans", -size, 700, false, false, false);
        if (!font)
            break;
        if (TextWidth(*font, name) > kIconSize - 6 && size > 7)
            continue;
        const int height = font->GetMetrics().height;
        top = kIconSize - height - 3;
        for (int y = top; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                std::uint8_t* p = image.row(y) + x * 3;
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>((p[c] * 20 + band[c] * 80) / 100);
            }
        CentredText(image, *font, name, kIconSize / 2, kIconSize - 2 - height, white);
        break;
    }
    constexpr int kFrame = 3;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            if (x < kFrame || y < kFrame || x >= kIconSize - kFrame || (y >= kIconSize - kFrame && y < top))
                std::copy(frame, frame + 3, image.row(y) + x * 3);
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
            Caption(image, job.caption, job.hue);
            if (!image_save_png(image, picture.string().c_str()))
                return 1;
        } else {
            std::fprintf(stderr, "objicons: warning: %s did not render; its icon is plain\n", job.shape.c_str());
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
    std::printf("objicons: %zu icons (%zu rendered now, %d plain)\n", jobs.size(), todo.size(), plain);
    return 0;
}
