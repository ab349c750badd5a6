#pragma once
// A whole file read into memory through the top reading provider (the packed archives in the game).
// Errors are the provider's (all fatal).

#include <cstdint>
#include <memory>

#include "base/strings/CCountedString.h"

class CMemoryFile {
public:
    // Resolves the name against the current directory and reads the whole file.
    explicit CMemoryFile(const char* name);
    // The same through the given provider instead of the top one (a file of the disk below the
    // archives, say).
    CMemoryFile(const char* name, class CFileProvider& provider);
    CMemoryFile(const CMemoryFile& other);
    CMemoryFile& operator=(const CMemoryFile&) = delete;
    ~CMemoryFile();

    // The resolved name (starting with the root backslash), used as the location of errors.
    const CCountedString& GetName() const { return m_name; }
    const unsigned char* GetData() const { return m_data.get(); }
    unsigned char* GetData() { return m_data.get(); }
    std::uint32_t GetSize() const { return m_size; }

private:
    CCountedString m_name;
    std::unique_ptr<unsigned char[]> m_data;
    std::uint32_t m_size = 0;
};
