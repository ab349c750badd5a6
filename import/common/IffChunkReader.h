#pragma once
// iff_chunk_reader_c: a bounded cursor over one big-endian chunk of a LightWave object file (a four-
// character id, a 4-byte or 2-byte size, the data, a pad byte after odd sizes), with the big-endian
// value readers that both object formats use. Reading past the chunk's data is the fatal
// "Unexpected end of file!" (module "Q5K", the reader's name as location).

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t iff_id(const char (&s)[5])
{
    // The id as its four bytes lie in the file, read as a little-endian word.
    return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

inline uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t swap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

class iff_chunk_reader_c {
public:
    iff_chunk_reader_c() = default;

    // The chunk at `data`: stays empty (consumed 0) when the header or the data with its pad byte do
    // not fit in `available`.
    void init(const char* name, const unsigned char* data, std::size_t available, std::size_t* consumed,
              int size_width);
    void rewind();
    // The next n bytes (fatal past the end).
    const unsigned char* read(std::size_t n);
    // The chunk at the cursor (empty when it does not fit, and then the cursor stays).
    iff_chunk_reader_c next_chunk(int size_width);
    void skip(std::size_t n) { read(n); }

    uint8_t read_u8() { return *read(1); }
    uint16_t read_u16();
    int16_t read_i16() { return static_cast<int16_t>(read_u16()); }
    uint32_t read_u32();
    float read_float();
    void read_vector(float* v);
    // The second format's index: 2 bytes, or 4 when the first two are 0xFF00 or more.
    uint32_t read_index();
    // A zero-terminated string padded to even length (one without its terminator in the chunk is the fatal end of file).
    std::string read_string();
    // A string with a device part ("dev:") dropped, and, when `drop_slash`, one slash after the colon;
    // every slash becomes a backslash.
    std::string read_file_name(bool drop_slash);

    uint32_t id() const { return id_; }
    uint32_t size() const { return size_; }
    std::size_t left() const { return left_; }
    bool empty() const { return size_ == 0; }
    const char* name() const { return name_; }

private:
    const char* name_ = "";
    uint32_t id_ = 0;
    const unsigned char* start_ = nullptr;
    uint32_t size_ = 0;
    const unsigned char* cursor_ = nullptr;
    std::size_t left_ = 0;
};
