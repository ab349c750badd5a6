#pragma once
// A whole file to be written: a zeroed buffer of exactly the size given that the caller fills; when the
// object is destroyed the buffer goes to the top writing provider (the disk, or an archive writer).
// Destroyed while an error unwinds the stack (tests only: fatal reports end the program otherwise),
// nothing is written, so a half-made file never replaces a good one.

#include <cstdint>
#include <memory>

#include "base/strings/CCountedString.h"

class COutputFile {
public:
    COutputFile(const char* name, std::uint32_t size);
    ~COutputFile() noexcept(false);
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    const CCountedString& GetName() const { return m_name; }
    unsigned char* GetData() { return m_data.get(); }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    CCountedString m_name; // resolved, starting with the root backslash
    std::unique_ptr<unsigned char[]> m_data;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
    int m_uncaughtAtStart = 0;
};
