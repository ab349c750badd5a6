/*
 * Loads a named file whole into an owned buffer: the name is resolved first, then the provider is
 * asked for the size and the bytes; a copy duplicates the buffer.
 */
#include "base/filesystem/MemoryFile.h"

#include <cstring>

#include "base/filesystem/FileProvider.h"
#include "base/filesystem/FileShell.h"

CMemoryFile::CMemoryFile(const char* name) : CMemoryFile(name, *CFileProvider::Top()) {}

CMemoryFile::CMemoryFile(const char* name, CFileProvider& provider) : m_name(FileShell::ResolvePath(name))
{
    // The +1 skips the root backslash, which providers do not take; the allocation below takes at
    // least one byte so the data pointer is non-null for an empty file.
    m_size = provider.GetSize(m_name.c_str() + 1);
    m_data.reset(new unsigned char[m_size == 0 ? 1 : m_size]);
    provider.Read(m_name.c_str() + 1, m_data.get(), m_size);
}

CMemoryFile::CMemoryFile(const CMemoryFile& other)
    : m_name(other.m_name), m_data(new unsigned char[other.m_size == 0 ? 1 : other.m_size]), m_size(other.m_size)
{
    if (m_size != 0)
        std::memcpy(m_data.get(), other.m_data.get(), m_size);
}

CMemoryFile::~CMemoryFile() = default;
