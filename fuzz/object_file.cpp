// Arbitrary bytes as an OBJECT file run on a level in play: the trial level of the program's tests
// (tests/fixtures/game, read in place, beside the game's archive for the HUD's files) is loaded and
// activated once per process. Each input starts from the same world: every object is taken out of the
// level and released, and the mission's Init places its objects again (fresh from their prototypes'
// pools). The input then runs as an OBJECT file on a fresh prototype read from the OBJECT file of one
// placed object (picked by the input's length) and on one of its two instances placed beside that
// object, whose other instance lives on; two frames are rendered, and everything of the input is taken
// out again and released with its prototype. A fatal report is an orderly end of the input.
//
// The input is read as "vav_01\fuzz.obj", so that names in it find the trial level's files beside it
// (berth.ase, hull.ase, dock.obj ...); the folder also holds a few small files of the harness's own: a shot
// ("shell.obj", a missile), a beam ("beam.obj", a laser), an empty model ("empty.ase") and three timed
// scenes ("boom.lws", "wave.lws", "build.lws") for the effect nodes.
//
// The game's archive comes from BRK_GAME_ARCHIVE in the environment, else from the build's own.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/filesystem/FileProvider.h"
#include "fuzz/EngineFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/hooks/GameHooks.h"
#include "levelmanager/ObjectPlacement.h"
#include "base/filesystem/FileShell.h"

namespace {

std::string key_of(const char* name)
{
    std::string key(name != nullptr ? name : "");
    std::replace(key.begin(), key.end(), '/', '\\');
    while (!key.empty() && key.front() == '\\')
        key.erase(key.begin());
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The trial level's files and the harness's own, served from memory above the game's archive; every
// other name goes on to the provider below.
class fixture_files_c final : public CFileProvider {
public:
    void add(const std::string& name, std::string bytes) { files_[key_of(name.c_str())] = std::move(bytes); }

    std::uint32_t GetSize(const char* name) override
    {
        if (const std::string* f = find(name))
            return static_cast<std::uint32_t>(f->size());
        return GetNext()->GetSize(name);
    }
    std::uint32_t Read(const char* name, void* buffer, std::uint32_t bufferSize) override
    {
        const std::string* f = find(name);
        if (f == nullptr)
            return GetNext()->Read(name, buffer, bufferSize);
        if (f->size() > bufferSize)
            ErrorLog::Fatal("FSHELL", name, "Out of buffer!");
        std::memcpy(buffer, f->data(), f->size());
        return static_cast<std::uint32_t>(f->size());
    }
    bool Exists(const char* name) override { return find(name) != nullptr || GetNext()->Exists(name); }

private:
    const std::string* find(const char* name) const
    {
        auto it = files_.find(key_of(name));
        return it != files_.end() ? &it->second : nullptr;
    }
    std::map<std::string, std::string> files_;
};

const char kAseHeader[] = "*3DSMAX_ASCIIEXPORT\t200\n";

std::string timed_scene(int frames)
{
    return "LWSC\n3\nFirstFrame 0\nLastFrame " + std::to_string(frames) + "\nFramesPerSecond 30\n";
}

std::string read_whole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The archive and the files above it, for the whole run.
struct world_files_t {
    std::unique_ptr<CArchivePair> archive;
    std::unique_ptr<fixture_files_c> fixture;
};

world_files_t* open_world_files()
{
    const char* archive = std::getenv("BRK_GAME_ARCHIVE");
    if (archive == nullptr || *archive == '\0')
        archive = BRK_GAME_ARCHIVE_DEFAULT;
    if (!std::filesystem::is_regular_file(archive)) {
        std::fprintf(stderr, "object_file: the game's archive \"%s\" is missing (set BRK_GAME_ARCHIVE)\n", archive);
        std::exit(2);
    }
    auto* files = new world_files_t;
    files->archive = std::make_unique<CArchivePair>(archive, nullptr);
    files->fixture = std::make_unique<fixture_files_c>();
    const std::filesystem::path root(BRK_FIXTURE_LEVEL_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files->fixture->add(std::filesystem::relative(entry.path(), root).string(), read_whole(entry.path()));
    files->fixture->add("vav_01\\shell.obj", "OBJECT\nMissile 1\nLinearVelocity 50\n");
    files->fixture->add("vav_01\\beam.obj", "OBJECT\nLaser 1\n");
    files->fixture->add("vav_01\\empty.ase", kAseHeader);
    files->fixture->add("vav_01\\boom.lws", timed_scene(60));
    files->fixture->add("vav_01\\wave.lws", timed_scene(30));
    files->fixture->add("vav_01\\build.lws", timed_scene(90));
    return files;
}

// The trial level, loaded once and reused for every input.
class fuzz_level_c {
public:
    fuzz_level_c() : level_("vav_01", &renderer_, &audio_, nullptr, nullptr, nullptr, "")
    {
        // Nothing reads what the level played: a log of it would grow with every input.
        audio_.log.recording = false;
        level_.load("vav_01.layout");
        level_.activate();
        frames(1); // the first frame runs the mission's Init
    }
    // Every object of every environment leaves it and goes back to its pool.
    void clear()
    {
        for (const auto& environment : level_.environments())
            while (rts_object_c* o = environment->get_head()) {
                environment->remove_object(o);
                if (o->state_flags & OBJECT_STATE_ACTIVE)
                    o->deactivate(environment.get());
                o->release();
            }
    }
    // The world every input starts from: the mission's objects placed again.
    void restart()
    {
        clear();
        if (CLevelManager* manager = level_.get_level_manager())
            manager->Init();
        frames(1);
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            const float step = first_ ? 0.0f : 0.05f;
            first_ = false;
            time_ += step;
            level_.update(time_, step);
            level_.render(time_, step, 0.0f);
        }
    }
    rts_layout_c& level() { return level_; }
    renderer_c& renderer() { return renderer_; }
    CAudioDevice& audio() { return audio_; }

private:
    brkfuzz::null_renderer_c renderer_{2048};
    brktest::RecordingAudioDevice audio_;
    rts_layout_c level_;
    float time_ = 0.0f;
    bool first_ = true;
};

// The input on a fresh prototype of the object's kind (read from its OBJECT file beside the input) and
// on one of two instances of it placed beside the object.
void run_input(fuzz_level_c& level, rts_object_c& target, rts_environment_c& environment)
{
    const rts_object_c& original = *target.get_prototype();
    const std::string file = "\\vav_01\\" + key_of(original.name.c_str()) + ".obj";
    if (!FileShell::FileExists(file.c_str()))
        return;
    auto* prototype =
        new rts_object_c(original.name.c_str(), &level.level(), original.side, original.get_object_class(),
                         &level.renderer(), &level.audio(), original.get_hook());
    brkfuzz::Guarded([&] {
        prototype->load_block(file.c_str());
        prototype->load_block("\\vav_01\\fuzz.obj");
        for (int i = 0; i < 2; ++i) {
            rts_object_c* instance = prototype->clone();
            const CVector3 beside(target.position.x + 8.0f * static_cast<float>(i + 1), target.position.y,
                                  target.position.z);
            LaunchObject(*instance, &environment, beside, target.rotation, CVector3(), CVector3());
            environment.add_object(instance);
            if (i == 0)
                instance->load_block("\\vav_01\\fuzz.obj");
        }
        level.frames(2);
    });
    brkfuzz::Guarded([&] { level.clear(); });
    prototype->release(); // deleted once its instances are back in its pool
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    static world_files_t* files = [] {
        startup::register_all();
        return open_world_files();
    }();
    static fuzz_level_c* level = [] {
        fuzz_level_c* made = nullptr;
        brkfuzz::Guarded([&] { made = new fuzz_level_c; }); // lives for the whole run
        return made;
    }();
    if (level == nullptr)
        return 0;
    files->fixture->add("vav_01\\fuzz.obj", std::string(reinterpret_cast<const char*>(data), size));
    brkfuzz::Guarded([&] {
        level->restart();
        rts_environment_c* meadow = level->level().get_active_environment();
        if (meadow == nullptr)
            return;
        std::vector<rts_object_c*> living;
        for (rts_object_c* o = meadow->get_head(); o != nullptr; o = o->get_next())
            living.push_back(o);
        if (!living.empty())
            run_input(*level, *living[size % living.size()], *meadow);
    });
    return 0;
}
