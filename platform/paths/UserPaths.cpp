/*
 * Finds the settings and user-data folders from the environment on each call and creates folder
 * chains. The override variable, when set and not empty, names one folder for both; otherwise the
 * XDG variable or the home-folder fallback gives a base to which the maker and program folders are
 * added.
 */
#include "platform/paths/UserPaths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace plat {
namespace {

// A variable's value, or empty when unset. XDG asks to ignore relative base folders.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    // Testing the first character for '/' also turns an empty value into the empty result.
    if (value == nullptr || value[0] != '/')
        return std::string();
    return value;
}

std::string HomeOverride()
{
    const char* value = std::getenv(kHomeVariable);
    return (value != nullptr) ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character, so "/" stays "/" while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string UnderBase(const char* xdgVariable, const char* fallbackBelowHome)
{
    std::string base = AbsoluteVariable(xdgVariable);
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty the base becomes ".", a path relative to the working folder.
        base = (home != nullptr && home[0] != '\0') ? home : ".";
        base += fallbackBelowHome;
    }
    // For example XDG_CONFIG_HOME="/x/" yields "/x" followed by "/", the maker folder, "/" and the
    // program folder.
    return WithoutTrailingSlash(base) + "/" + kMakerFolder + "/" + kProgramFolder;
}

} // namespace

std::string SettingsDirectory()
{
    std::string home = HomeOverride();
    if (!home.empty())
        return WithoutTrailingSlash(home);
    return UnderBase("XDG_CONFIG_HOME", "/.config");
}

std::string UserDataDirectory()
{
    std::string home = HomeOverride();
    if (!home.empty())
        return WithoutTrailingSlash(home);
    return UnderBase("XDG_DATA_HOME", "/.local/share");
}

bool MakeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    // An existing path answers whether it is a folder; a file of that name gives false without
    // trying mkdir.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::string::size_type slash = path.find_last_of('/');
    // Parents are made first, deepest last; slash > 0 stops at the root, so "/a" does not recurse
    // into "".
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    // EEXIST is accepted because the folder may appear between the stat and the mkdir; the final
    // stat checks it is a folder.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return false;
}

} // namespace plat
