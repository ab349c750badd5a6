/*
 * Keeps named byte strings in vectors, one for reading and one for writing. Every lookup is a
 * linear scan that compares names without regard to case and takes the first match. Adding or
 * writing under a name already there replaces its bytes but keeps the stored spelling of the name.
 * A read of a missing name, or into a buffer too small, is fatal.
 */
#include "base/filesystem/MemoryFileProvider.h"

#include <cstring>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

void CMemoryFileProvider::Add(std::string_view name, std::string_view bytes)
{
    for (File& file : m_files) {
        // Adding "Maps\A.txt" and then "maps\a.txt" leaves one entry named "Maps\A.txt" that holds
        // the second bytes.
        if (StrEqualNoCase(file.name, name)) {
            file.bytes.assign(bytes);
            return;
        }
    }
    m_files.push_back(File{std::string(name), std::string(bytes)});
}

void CMemoryFileProvider::Add(std::string_view name, const void* data, std::size_t size)
{
    Add(name, std::string_view(static_cast<const char*>(data), size));
}

bool CMemoryFileProvider::Contains(std::string_view name) const
{
    for (const File& file : m_files)
        if (StrEqualNoCase(file.name, name))
            return true;
    return false;
}

const CMemoryFileProvider::File& CMemoryFileProvider::FindOrFail(const char* name) const
{
    for (const File& file : m_files)
        if (StrEqualNoCase(file.name, name))
            return file;
    ErrorLog::Fatal("FSHELL", name, "File does not exist!");
    static const File kNone;
    return kNone; // reached only when fatal reports return (never in the program)
}

std::uint32_t CMemoryFileProvider::GetSize(const char* name)
{
    return static_cast<std::uint32_t>(FindOrFail(name).bytes.size());
}

std::uint32_t CMemoryFileProvider::Read(const char* name, void* buffer, std::uint32_t bufferSize)
{
    const File& file = FindOrFail(name);
    // A larger buffer is accepted: only the file's bytes are copied and their count returned, so
    // an 8-byte buffer given a 5-byte file receives 5.
    if (bufferSize < file.bytes.size()) {
        ErrorLog::Fatal("FSHELL", name, "Out of buffer!");
        return 0;
    }
    if (!file.bytes.empty())
        std::memcpy(buffer, file.bytes.data(), file.bytes.size());
    return static_cast<std::uint32_t>(file.bytes.size());
}

std::uint32_t CMemoryFileWriteProvider::Write(const char* name, const void* data, std::uint32_t size)
{
    std::string bytes(static_cast<const char*>(data), size);
    for (File& file : m_files) {
        if (StrEqualNoCase(file.name, name)) {
            file.bytes = std::move(bytes);
            // The full size is returned whether the name was new or replaced.
            return size;
        }
    }
    // A pointer from Find stays valid only until a Write adds a new name, since push_back may move
    // the stored strings.
    m_files.push_back(File{name, std::move(bytes)});
    return size;
}

const std::string* CMemoryFileWriteProvider::Find(std::string_view name) const
{
    for (const File& file : m_files)
        if (StrEqualNoCase(file.name, name))
            return &file.bytes;
    return nullptr;
}
