// objicons: gives every object and invention of the sides an icon for the build menu, rendered from its
// own model at build time, after the content generator has written the sides into the staging folder.
//
//   objicons STAGE_FOLDER SCENEDUMP CACHE_FOLDER
//
// For each object file (.obj) and invention file (.inv) below STAGE_FOLDER/sides that names a "Shape" and
// no "Icon" yet, tools/scenedump renders the shape into a small square picture; the picture and a flat
// quad textured with it go to STAGE_FOLDER/icons/<side>/<file>.png and .ase, and the file gets the line
// "Icon \icons\<side>\<file>.ase". An invention without a shape of its own borrows its side's
// laboratory's (or, without one, the first object's). Renders are kept in CACHE_FOLDER under a digest of
// the model's files and of scenedump itself, so an unchanged model is not rendered again. A shape that
// does not render gets a plain picture and a warning, so the content never depends on a render
// succeeding.

#include <algorithm>
#include <atomic>
#include <cctype>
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

#include "import/image/Image.h"
#include "import/image/ImageWriter.h"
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

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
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
    std::string shape;     // its shape as the file names it
    fs::path model;        // on the disk
    std::string side;      // the folder below sides/
    fs::path cached;       // the render in the cache
    bool rendered = false; // the cache holds a valid render
};

// The shape a file names on its "Shape" line ("" when none) and whether it has an icon already.
std::string ShapeOf(const std::string& text, bool& hasIcon)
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
    }
    return shape;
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

    std::vector<Job> jobs;
    std::map<std::string, std::string> firstShape; // of each side, for inventions without one
    std::map<std::string, bool> firstIsLab;
    for (const fs::path& file : files)
        if (file.extension() == ".obj") {
            bool hasIcon = false;
            const std::string shape = ShapeOf(ReadAll(file), hasIcon);
            const std::string side = file.lexically_relative(stage / "sides").begin()->string();
            // The laboratory's shape if the side has one, else its first.
            const bool lab = Lower(shape).find("lab") != std::string::npos;
            if (!shape.empty() && (firstShape.count(side) == 0 || (lab && !firstIsLab[side]))) {
                firstShape[side] = shape;
                firstIsLab[side] = lab;
            }
        }
    for (const fs::path& file : files) {
        bool hasIcon = false;
        std::string shape = ShapeOf(ReadAll(file), hasIcon);
        const std::string side = file.lexically_relative(stage / "sides").begin()->string();
        if (shape.empty() && file.extension() == ".inv" && firstShape.count(side) != 0)
            shape = firstShape[side];
        if (hasIcon || shape.empty())
            continue;
        Job job;
        job.file = file;
        job.shape = shape;
        job.model = OnDisk(stage, file.parent_path(), shape);
        job.side = side;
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
        if (ValidRender(job.cached)) {
            fs::copy_file(job.cached, picture, fs::copy_options::overwrite_existing);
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
