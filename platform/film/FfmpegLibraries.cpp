/*
 * Opens the FFmpeg shared objects named after the major versions the headers describe, and fills a
 * table with each function that BRK_FFMPEG_FUNCTIONS lists. LoadFfmpegObjects does the work once.
 * FfmpegOnce keeps its result in a function-local static, so the first attempt, success or
 * failure, is what every later caller sees. LoadFfmpeg hands out the table or the reason it
 * failed, and Ffmpeg hands out the table to callers that have already checked.
 */
#include "platform/film/FfmpegLibraries.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iterator>

namespace plat::film {
namespace {

#define BRK_FFMPEG_TEXT(x) #x
// For example "avutil" with a major version N gives "libavutil.so.N"; the helper macro turns the
// major macro's value, not its name, into text.
#define BRK_FFMPEG_SONAME(lib, major) "lib" lib ".so." BRK_FFMPEG_TEXT(major)

// The shared objects of the major versions the headers describe, their dependencies first.
constexpr const char* kFfmpegObjects[] = {
    BRK_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    BRK_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    BRK_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    BRK_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    BRK_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

struct FfmpegLoad {
    FfmpegLibraries functions;
    bool loaded = false;
    std::string why;
};

FfmpegLoad LoadFfmpegObjects()
{
    FfmpegLoad load;
    void* handles[std::size(kFfmpegObjects)] = {};
    for (std::size_t i = 0; i < std::size(kFfmpegObjects); ++i) {
        // RTLD_NOW resolves every symbol at open, so a missing dependency fails here rather than
        // at a later call; the first object that fails ends the load.
        handles[i] = ::dlopen(kFfmpegObjects[i], RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr) {
            const char* error = ::dlerror();
            // dlerror's text is kept when there is one, else the name of the object that would not
            // open.
            load.why = error != nullptr ? error : kFfmpegObjects[i];
            return load;
        }
    }
    // A function is looked up in each object in turn (a lookup in one also searches its dependencies).
    const auto find = [&](const char* name) -> void* {
        // Objects are searched in the order of kFfmpegObjects, and the first object that has the
        // name wins.
        for (void* handle : handles)
            if (void* symbol = ::dlsym(handle, name))
                return symbol;
        // Written only when no object has the function; the macro below then returns at once with
        // loaded still false.
        load.why = std::string("no function ") + name + " in the FFmpeg libraries";
        return nullptr;
    };
#define BRK_FFMPEG_FIND(name)                                                                                \
    load.functions.name = reinterpret_cast<decltype(load.functions.name)>(find(#name));                    \
    if (load.functions.name == nullptr)                                                                      \
        return load;
    // Expands to one lookup per listed function, so adding a function to the list in the header is
    // enough to load it.
    BRK_FFMPEG_FUNCTIONS(BRK_FFMPEG_FIND)
#undef BRK_FFMPEG_FIND
    load.loaded = true;
    return load;
}

const FfmpegLoad& FfmpegOnce()
{
    // The language runs this initialisation exactly once, even when several threads arrive at the
    // same time.
    static const FfmpegLoad load = LoadFfmpegObjects();
    return load;
}

} // namespace

const FfmpegLibraries* LoadFfmpeg(std::string* why)
{
    const FfmpegLoad& load = FfmpegOnce();
    if (!load.loaded) {
        if (why != nullptr)
            *why = load.why;
        return nullptr;
    }
    return &load.functions;
}

const FfmpegLibraries& Ffmpeg()
{
    const FfmpegLibraries* functions = LoadFfmpeg();
    if (functions == nullptr)
        std::abort(); // a caller that did not check LoadFfmpeg first
    return *functions;
}

} // namespace plat::film
