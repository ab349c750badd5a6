#pragma once
// text_file_reader_c: the tokenizer under the text readers of modelling-tool files (ASE, LightWave
// scenes). It holds a private copy of the file without NUL and carriage-return bytes and hands out
// white-space separated words, rest-of-line strings, quoted strings and numbers. A required token
// missing at the end of the text is the fatal "Unexpected end of file!" (module "Q5K", the file's
// name as location). For the reader's lifetime the current directory is the file's folder, so that
// names in the file resolve beside it.
//
// Every buffer the caller passes holds at least kTokenSize bytes unless a size is given: a longer
// word is cut (the rest of it is passed over), so nothing is ever written past a buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/DirectoryScope.h"

class CMemoryFile;

class text_file_reader_c {
public:
    static constexpr std::size_t kTokenSize = 256;

    explicit text_file_reader_c(const CMemoryFile& file);
    virtual ~text_file_reader_c();
    text_file_reader_c(const text_file_reader_c&) = delete;
    text_file_reader_c& operator=(const text_file_reader_c&) = delete;

    // Null at the end of the text.
    char* try_read_word(char* buffer);
    char* read_word(char* buffer);
    // Up to n characters of the next non-empty line (leading blanks dropped); `buffer` holds n + 1.
    char* try_read_line(char* buffer, std::size_t n);
    char* read_line(char* buffer, std::size_t n);
    // read_line with every "/" turned into "\".
    char* read_path(char* buffer, std::size_t n);
    int32_t read_int();
    float read_float();
    uint32_t read_hex();
    // Three integers packed as 0x00RRGGBB (each cut to 8 bits).
    uint32_t read_color();
    float* read_vector(float* v);
    // Three floats a, b, c stored as (a, c, b).
    float* read_vector_yz(float* v);
    // Three floats u, v, w stored as (u, 1 - v).
    float* read_uv(float* uv);
    // Three floats in degrees, in radians.
    float* read_angles(float* v);
    char read_char();
    // Everything between the next two double quotes, cut to `size` - 1 characters.
    char* read_quoted(char* buffer, std::size_t size = kTokenSize);

    // The numeric conversions of the readers, on a word already read.
    static int32_t to_int(const char* word);
    static float to_float(const char* word);

    const CErrorSource& errors() const { return errors_; }
    const char* file_name() const { return errors_.GetLocation(); }

protected:
    [[noreturn]] void unexpected_end() const;

private:
    void skip_space();

    std::unique_ptr<char[]> text_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    std::string location_;
    CErrorSource errors_;
    CDirectoryScope directory_;
};
