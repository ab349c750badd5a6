#pragma once
// An input text stream over a whole file read through the top reading provider. Carriage returns and
// NUL bytes are dropped on loading, so CR LF line ends read as LF and the text is one C string.

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

class CFileStream : public std::istream {
public:
    explicit CFileStream(const char* name);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // The loaded text, NUL-terminated, and its length without the terminator.
    const char* GetText() const { return m_text.get(); }
    std::uint32_t GetLength() const { return m_length; }

private:
    // A read-only stream buffer over the owned text, with seeking.
    class TextBuffer : public std::streambuf {
    public:
        void Attach(char* begin, char* end) { setg(begin, begin, end); }

    protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    };

    std::unique_ptr<char[]> m_text;
    std::uint32_t m_length = 0;
    TextBuffer m_buffer;
};
