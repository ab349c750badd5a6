/*
 * Holds a text file as one NUL-terminated copy with NUL and carriage-return bytes removed, read
 * through a cursor from pos_ to end_ as whitespace-separated words. The try_ readers return null
 * at the end of the text; the plain readers then call unexpected_end, which is fatal. Number
 * readers clamp out-of-range values instead of failing. Vector readers apply the coordinate
 * conventions: Y and Z exchanged, texture v flipped, degrees turned into radians.
 */
#include "import/common/TextFileReader.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/filesystem/MemoryFile.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

text_file_reader_c::text_file_reader_c(const CMemoryFile& file)
    : location_(file.GetName().c_str()), errors_("Q5K", location_.c_str()), directory_(file.GetName())
{
    const uint32_t size = file.GetSize();
    text_ = std::make_unique<char[]>(size + 1u);
    const unsigned char* in = file.GetData();
    char* out = text_.get();
    for (uint32_t i = 0; i < size; ++i)
        if (in[i] != 0 && in[i] != '\r')
            *out++ = static_cast<char>(in[i]);
    *out = 0;
    pos_ = text_.get();
    end_ = out;
}

text_file_reader_c::~text_file_reader_c() = default;

void text_file_reader_c::unexpected_end() const
{
    errors_.Fatal("Unexpected end of file!");
    std::abort(); // the fatal path does not come back
}

void text_file_reader_c::skip_space()
{
    while (pos_ < end_ && is_space(*pos_))
        ++pos_;
}

char* text_file_reader_c::try_read_word(char* buffer)
{
    skip_space();
    if (pos_ >= end_)
        return nullptr;
    std::size_t n = 0;
    // Words longer than kTokenSize - 1 characters are cut to that length. The rest of the word is
    // still consumed, so the next read starts after it.
    while (pos_ < end_ && !is_space(*pos_)) {
        if (n + 1 < kTokenSize)
            buffer[n++] = *pos_;
        ++pos_;
    }
    buffer[n] = 0;
    return buffer;
}

char* text_file_reader_c::read_word(char* buffer)
{
    if (try_read_word(buffer) == nullptr)
        unexpected_end();
    return buffer;
}

// Skips leading whitespace, including empty lines, then takes at most n characters up to the
// newline, which is left unread.
char* text_file_reader_c::try_read_line(char* buffer, std::size_t n)
{
    skip_space();
    if (pos_ >= end_)
        return nullptr;
    std::size_t i = 0;
    while (pos_ < end_ && *pos_ != '\n' && i < n)
        buffer[i++] = *pos_++;
    buffer[i] = 0;
    return buffer;
}

char* text_file_reader_c::read_line(char* buffer, std::size_t n)
{
    if (try_read_line(buffer, n) == nullptr)
        unexpected_end();
    return buffer;
}

char* text_file_reader_c::read_path(char* buffer, std::size_t n)
{
    read_line(buffer, n);
    for (char* p = buffer; *p; ++p)
        if (*p == '/')
            *p = '\\';
    return buffer;
}

// Takes an optional sign and the leading digits and ignores what follows: "-12abc" gives -12, and
// "abc" gives 0. Accumulation stops past INT32_MAX, so the 64-bit value cannot overflow, and
// "99999999999" gives INT32_MAX.
int32_t text_file_reader_c::to_int(const char* word)
{
    const char* p = word;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    for (; is_digit(*p); ++p)
        if (value <= INT32_MAX)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    // Numbers too large for 32 bits are held at the nearest end of the range.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

float text_file_reader_c::to_float(const char* word)
{
    // Only the leading decimal number counts (no "inf", "nan" or hexadecimal forms).
    const char* p = word;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (is_digit(*p))
        ++p;
    bool any = p > digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (is_digit(*p))
            ++p;
        any = any || p > fraction;
    }
    // A word with no digit before or after the point, such as "." or "-", gives 0.
    if (!any)
        return 0.0f;
    // An exponent counts only with digits after it, so "1.5e" and "1.5e+" are read as 1.5.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (is_digit(*q)) {
            while (is_digit(*q))
                ++q;
            p = q;
        }
    }
    char number[kTokenSize];
    const std::size_t n = static_cast<std::size_t>(p - word);
    std::memcpy(number, word, n);
    number[n] = 0;
    const double d = std::strtod(number, nullptr);
    // Values beyond single precision are held at its largest finite value.
    if (d > FLT_MAX)
        return FLT_MAX;
    if (d < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(d);
}

int32_t text_file_reader_c::read_int()
{
    char word[kTokenSize];
    return to_int(read_word(word));
}

float text_file_reader_c::read_float()
{
    char word[kTokenSize];
    return to_float(read_word(word));
}

uint32_t text_file_reader_c::read_hex()
{
    char word[kTokenSize];
    unsigned int value = 0;
    // A word that is not hexadecimal gives 0.
    if (std::sscanf(read_word(word), "%x", &value) != 1)
        return 0;
    return value;
}

uint32_t text_file_reader_c::read_color()
{
    // Each part keeps its low 8 bits, packed as 0xRRGGBB: 255 128 0 gives 0xFF8000.
    const uint32_t r = static_cast<uint32_t>(read_int()) & 0xFFu;
    const uint32_t g = static_cast<uint32_t>(read_int()) & 0xFFu;
    const uint32_t b = static_cast<uint32_t>(read_int()) & 0xFFu;
    return r << 16 | g << 8 | b;
}

float* text_file_reader_c::read_vector(float* v)
{
    v[0] = read_float();
    v[1] = read_float();
    v[2] = read_float();
    return v;
}

// The file's second value goes to v[2] and its third to v[1], exchanging Y and Z.
float* text_file_reader_c::read_vector_yz(float* v)
{
    v[0] = read_float();
    v[2] = read_float();
    v[1] = read_float();
    return v;
}

float* text_file_reader_c::read_uv(float* uv)
{
    uv[0] = read_float();
    // The third texture coordinate is read and discarded.
    uv[1] = 1.0f - read_float();
    read_float();
    return uv;
}

float* text_file_reader_c::read_angles(float* v)
{
    // Degrees to radians, e.g. 90 becomes about 1.5708.
    for (int i = 0; i < 3; ++i)
        v[i] = static_cast<float>(read_float() * 0.017453292519943295);
    return v;
}

char text_file_reader_c::read_char()
{
    if (pos_ >= end_)
        unexpected_end();
    return *pos_++;
}

// Discards characters up to the first double quote, then copies up to the closing quote, keeping
// at most size - 1 characters. A missing quote runs into the fatal end of file.
char* text_file_reader_c::read_quoted(char* buffer, std::size_t size)
{
    while (read_char() != '"') {
    }
    std::size_t n = 0;
    for (char c = read_char(); c != '"'; c = read_char())
        if (n + 1 < size)
            buffer[n++] = c;
    buffer[n] = 0;
    return buffer;
}
