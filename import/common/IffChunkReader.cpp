/*
 * Reads big-endian chunk files through a cursor bounded to one chunk. init takes a chunk only if
 * its header, data and the pad byte of an odd size all fit. Every value reader goes through read,
 * which advances the cursor and makes an overrun fatal. next_chunk opens the chunk at the cursor
 * as a child and moves the parent past it, so nested chunks are walked by repeated calls. rewind
 * returns to the first data byte.
 */
#include "import/common/IffChunkReader.h"

#include <cstring>

#include "base/errors/ErrorLog.h"

void iff_chunk_reader_c::init(const char* name, const unsigned char* data, std::size_t available, std::size_t* consumed,
                              int size_width)
{
    *this = iff_chunk_reader_c();
    name_ = name ? name : "";
    if (consumed)
        *consumed = 0;
    const std::size_t header = 4 + static_cast<std::size_t>(size_width);
    if (data == nullptr || available < header)
        return;
    const uint32_t size = size_width == 4
                              ? (uint32_t{data[4]} << 24 | uint32_t{data[5]} << 16 | uint32_t{data[6]} << 8 | data[7])
                              : (uint32_t{data[4]} << 8 | data[5]);
    // Total size, e.g. a 4-byte size field holding 5 gives 8 + 5 + 1 pad = 14 bytes, all of which
    // must be available.
    const std::size_t total = header + size + (size & 1u);
    if (total > available)
        return;
    std::memcpy(&id_, data, 4);
    start_ = data + header;
    size_ = size;
    cursor_ = start_;
    left_ = size;
    if (consumed)
        *consumed = total;
}

void iff_chunk_reader_c::rewind()
{
    cursor_ = start_;
    left_ = size_;
}

const unsigned char* iff_chunk_reader_c::read(std::size_t n)
{
    if (n > left_) {
        ErrorLog::Fatal("Q5K", name_, "Unexpected end of file!");
        // Only reached when fatal reports are configured to return: stay inside the data.
        static const unsigned char zeros[16] = {};
        return zeros;
    }
    const unsigned char* p = cursor_;
    cursor_ += n;
    left_ -= n;
    return p;
}

iff_chunk_reader_c iff_chunk_reader_c::next_chunk(int size_width)
{
    iff_chunk_reader_c chunk;
    std::size_t consumed = 0;
    chunk.init(name_, cursor_, left_, &consumed, size_width);
    if (consumed) {
        // The last pad byte may lie outside the parent's counted size: step over what is there.
        cursor_ += consumed;
        left_ -= consumed;
    }
    return chunk;
}

uint16_t iff_chunk_reader_c::read_u16()
{
    const unsigned char* p = read(2);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t iff_chunk_reader_c::read_u32()
{
    const unsigned char* p = read(4);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

float iff_chunk_reader_c::read_float()
{
    const uint32_t bits = read_u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void iff_chunk_reader_c::read_vector(float* v)
{
    v[0] = read_float();
    v[1] = read_float();
    v[2] = read_float();
}

// Values below 0xFF00 are the index itself. Otherwise the first word's low byte becomes bits 16 to
// 23 above the next word, e.g. 0xFF01 then 0x0203 gives 0x010203.
uint32_t iff_chunk_reader_c::read_index()
{
    const uint16_t first = read_u16();
    if (first < 0xFF00u)
        return first;
    return (uint32_t{first} & 0xFFu) << 16 | read_u16();
}

// The text plus terminator is rounded up to even length: "abc" takes 4 bytes, and "ab" takes 3
// rounded to 4. At the chunk's end the take is cut to what is left.
std::string iff_chunk_reader_c::read_string()
{
    const void* end = std::memchr(cursor_, 0, left_);
    const std::size_t length = end ? static_cast<const unsigned char*>(end) - cursor_ : left_;
    std::string text(reinterpret_cast<const char*>(cursor_), length);
    if (end == nullptr)
        read(left_ + 1); // no terminator inside the chunk: the fatal end of file
    std::size_t taken = length + 1;
    taken += taken & 1u;
    // The pad byte of a string that ends the chunk may lie beyond an odd chunk size.
    read(taken <= left_ ? taken : left_);
    return text;
}

// With drop_slash, "dev:/dir/file" gives "dir\file"; without it, "\dir\file". A string with no
// colon only has its slashes converted.
std::string iff_chunk_reader_c::read_file_name(bool drop_slash)
{
    std::string text = read_string();
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        std::size_t from = colon + 1;
        if (drop_slash && from < text.size() && (text[from] == '/' || text[from] == '\\'))
            ++from;
        text.erase(0, from);
    }
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}
