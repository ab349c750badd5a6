#pragma once
// The game's content as the tests read it from the open archive (a CArchivePair living): a file as text,
// the names of a folder's files of one kind, and the value a layout or interface line gives a KEY=.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/archive/PackedArchive.h"
#include "base/filesystem/MemoryFile.h"

namespace brktest {

// A file of the open archive as text.
inline std::string ArchiveText(const std::string& name)
{
    const CMemoryFile file(name.c_str());
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// The archive's files below `folder` ("" for all; backslashes) whose names end in `ending`, named with
// backslashes, in the archive's order.
inline std::vector<std::string> ArchiveFiles(const CPackedArchive& archive, const std::string& folder,
                                             const std::string& ending)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < archive.GetEntryCount(); ++i) {
        std::string name = archive.GetEntry(i).name;
        std::replace(name.begin(), name.end(), '/', '\\');
        if (name.rfind(folder, 0) == 0 && name.size() > ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    }
    return names;
}

// A line's value of KEY= (a quoted value without its quotes); empty without it.
inline std::string LineValue(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return "";
    std::size_t from = at + key.size() + 2;
    const bool quoted = from < line.size() && line[from] == '"';
    from += quoted ? 1 : 0;
    const std::size_t end = line.find_first_of(quoted ? "\"" : " \t\r", from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

} // namespace brktest
