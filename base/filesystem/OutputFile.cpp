/*
 * Allocates a zeroed buffer of the given size under the resolved name and hands it to the top
 * writing provider on destruction, unless an exception began unwinding after construction.
 */
#include "base/filesystem/OutputFile.h"

#include <cstring>
#include <exception>

#include "base/filesystem/FileProvider.h"
#include "base/filesystem/FileShell.h"

COutputFile::COutputFile(const char* name, std::uint32_t size)
    : m_name(FileShell::ResolvePath(name)), m_data(new unsigned char[size == 0 ? 1 : size]()), m_size(size),
      m_capacity(size), m_uncaughtAtStart(std::uncaught_exceptions())
{}

COutputFile::~COutputFile() noexcept(false)
{
    // Comparing counts rather than testing for any uncaught exception lets a file made during
    // unwinding still be written.
    if (std::uncaught_exceptions() > m_uncaughtAtStart)
        return; // an error is unwinding past the half-made file
    CFileWriteProvider::Top()->Write(m_name.c_str() + 1, m_data.get(), m_size);
}
