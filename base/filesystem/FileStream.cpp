/*
 * Reads a file through CMemoryFile into an owned array, dropping its NUL and carriage-return
 * bytes, then serves that array as an istream through a get-only buffer whose seeks only move the
 * read position inside it.
 */
#include "base/filesystem/FileStream.h"

#include "base/filesystem/MemoryFile.h"

namespace {
constexpr unsigned char kCarriageReturn = 13;
}

CFileStream::CFileStream(const char* name) : std::istream(nullptr)
{
    {
        // The inner scope frees the raw file as soon as the filtered copy is made, so only the
        // kept text stays in memory.
        CMemoryFile file(name);
        // One byte more than the file so the terminator fits even when no byte is dropped.
        m_text.reset(new char[static_cast<std::size_t>(file.GetSize()) + 1]);
        const unsigned char* in = file.GetData();
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < file.GetSize(); ++i)
            if (in[i] != 0 && in[i] != kCarriageReturn)
                m_text[kept++] = static_cast<char>(in[i]);
        m_text[kept] = '\0';
        m_length = kept;
    }
    m_buffer.Attach(m_text.get(), m_text.get() + m_length);
    // Setting the buffer here also clears the bad state that the null buffer gave the stream in
    // the base constructor.
    rdbuf(&m_buffer);
}

CFileStream::~CFileStream() = default;

CFileStream::TextBuffer::pos_type CFileStream::TextBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                                   std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    off_type target = base + offset;
    // A target outside 0 to the length fails without moving: with 10 bytes and the position at 8,
    // an offset of 3 from cur gives 11 and returns -1.
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

CFileStream::TextBuffer::pos_type CFileStream::TextBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}
