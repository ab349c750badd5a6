// The big-endian chunk cursor and the text tokenizer under the model readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/filesystem/MemoryFile.h"
#include "import/common/IffChunkReader.h"
#include "import/common/TextFileReader.h"
#include "tests/import/ImportTestSupport.h"

namespace {

// The readers take unsigned bytes; this reinterprets the string's storage without copying.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A chunk with a 4-byte size around `data`.
std::string Chunk(const char* id, const std::string& data)
{
    // Four-character id, then the data size in four big-endian bytes (18 gives 00 00 00 12); no
    // pad byte is added, so callers pass even sizes.
    std::string out(id, 4);
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>(data.size() >> (8 * i)));
    return out + data;
}

} // namespace

TEST(IffChunkReader, SizesPadsAndEmptyReaders)
{
    // "FORM" of odd size 5: the pad byte belongs to it.
    const std::string form("FORM\0\0\0\x05"
                           "abcde\0"
                           "NEXT",
                           18);
    iff_chunk_reader_c r;
    std::size_t used = 99;
    // The size field is 4 bytes wide, and used reports the bytes the chunk takes: 8 of header, 5
    // of data and 1 pad, 14 in all, which leaves "NEXT" for a following chunk.
    r.init("f", Bytes(form), form.size(), &used, 4);
    EXPECT_EQ(r.id(), iff_id("FORM"));
    EXPECT_EQ(r.size(), 5u);
    EXPECT_EQ(used, 14u);
    // Not enough bytes for a 4-byte size field, or for the data and the pad.
    r.init("f", Bytes(form), 7, &used, 4);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(used, 0u);
    // 13 bytes hold the header and the data but not the pad, and that alone is enough to refuse
    // the chunk.
    r.init("f", Bytes(form), 13, &used, 4);
    EXPECT_TRUE(r.empty());

    // Sub-chunks of 2-byte sizes: size 3 is followed by a pad byte.
    const std::string subs("AAAA\0\x03xyz\0BBBB\0\x02pq", 18);
    iff_chunk_reader_c parent;
    const std::string whole = Chunk("PRNT", subs);
    parent.init("f", Bytes(whole), whole.size(), nullptr, 4);
    // next_chunk reads sub-chunks in turn from the parent's data with 2-byte sizes; "AAAA" takes 2
    // + 3 + 1 pad bytes after its id, so "BBBB" starts at offset 10.
    iff_chunk_reader_c a = parent.next_chunk(2);
    iff_chunk_reader_c b = parent.next_chunk(2);
    EXPECT_EQ(a.id(), iff_id("AAAA"));
    EXPECT_EQ(b.id(), iff_id("BBBB"));
    // Values are big-endian: "pq" is 0x70 0x71.
    EXPECT_EQ(b.read_u16(), 0x7071);
    EXPECT_TRUE(parent.next_chunk(2).empty());
}

TEST(IffChunkReader, ValuesIndicesStringsAndFileNames)
{
    const std::string data("\xFF\x01\x00\x02"
                           "\x00\x05"
                           "\x3F\x80\x00\x00"
                           "ab\0\0"
                           "c:/dir/x.iff\0\0"
                           "d:\\y\0\0",
                           34);
    const std::string whole = Chunk("DATA", data);
    iff_chunk_reader_c r;
    r.init("f", Bytes(whole), whole.size(), nullptr, 4);
    // FF 01 00 02 is a 4-byte index whose three bytes after 0xFF give 0x010002 = 65538, while 00
    // 05 is a 2-byte index.
    EXPECT_EQ(r.read_index(), 65538u);
    EXPECT_EQ(r.read_index(), 5u);
    // 3F 80 00 00 is 1.0 as a big-endian float.
    EXPECT_EQ(r.read_float(), 1.0f);
    // read_string also takes the pad that makes "ab" plus its zero an even length, so the next
    // field starts aligned.
    EXPECT_EQ(r.read_string(), "ab");
    // With true, the drive and the leading slash are dropped and slashes become backslashes; with
    // false only the drive goes and the leading backslash stays.
    EXPECT_EQ(r.read_file_name(true), "dir\\x.iff");
    EXPECT_EQ(r.read_file_name(false), "\\y");
    EXPECT_EQ(swap16(0x1234), 0x3412);
    EXPECT_EQ(swap32(0x12345678u), 0x78563412u);
    // All 34 bytes are used by now, so one more is past the end and fatal.
    EXPECT_FATAL(r.read(1), "Q5K", "Unexpected end of file!");
}

TEST(IffChunkReader, SecondFormatFileNameKeepsTheLeadingBackslash)
{
    const std::string whole = Chunk("STIL", std::string("C:/maps/wood.png\0\0", 18));
    iff_chunk_reader_c r;
    r.init("f", Bytes(whole), whole.size(), nullptr, 4);
    // The same rule with forward slashes: the drive goes, and the leading separator stays as a
    // backslash.
    EXPECT_EQ(r.read_file_name(false), "\\maps\\wood.png");
}

class TextReaderTest : public ::testing::Test {
protected:
    // The memory file lives in the fixture rather than in Open, so it stays for the whole test
    // while the returned reader uses it.
    std::unique_ptr<text_file_reader_c> Open(const std::string& text)
    {
        files.Add("t.txt", text);
        file = std::make_unique<CMemoryFile>("t.txt");
        return std::make_unique<text_file_reader_c>(*file);
    }
    brktest::ModelFiles files;
    std::unique_ptr<CMemoryFile> file;
};

TEST_F(TextReaderTest, LineEndsAndNulBytesDoNotChangeTheTokens)
{
    char w[text_file_reader_c::kTokenSize];
    // The length of 21 keeps the embedded zero; inside a token it is dropped, which joins three
    // and four, while CR LF separates tokens.
    auto crlf = Open(std::string("one two\r\nthree\0four\r\n", 21));
    std::vector<std::string> words;
    while (crlf->try_read_word(w))
        words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "threefour"}));
    // try_read_word returns false at the end, but read_word there is fatal.
    EXPECT_FATAL(crlf->read_word(w), "Q5K", "Unexpected end of file!");
}

TEST_F(TextReaderTest, LinesPathsNumbersAndColours)
{
    auto r = Open("Key\n\n   name with  blanks  \nmodels/a/b.lwo\n-12abc 3.5e1x junk ff zz 255 128 0 1 2 3 0.25 0.75 0 "
                  "180 0 0 1e999");
    char w[300];
    r->read_word(w);
    // read_line skips the rest of the Key line, the empty line and the leading blanks, but keeps
    // the inner and trailing blanks.
    EXPECT_STREQ(r->read_line(w, 255), "name with  blanks  ");
    EXPECT_STREQ(r->read_path(w, 260), "models\\a\\b.lwo");
    // -12abc gives -12 and uses the whole word, since the next read starts at 3.5e1x; junk reads
    // as 0, and zz as hex 0.
    EXPECT_EQ(r->read_int(), -12);
    EXPECT_FLOAT_EQ(r->read_float(), 35.0f);
    EXPECT_EQ(r->read_float(), 0.0f);
    EXPECT_EQ(r->read_hex(), 0xFFu);
    EXPECT_EQ(r->read_hex(), 0u);
    // 255 128 0 packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7.
    EXPECT_EQ(r->read_color(), 0x00FF8000u);
    float v[3];
    r->read_vector_yz(v);
    // 1 2 3 comes back with Y and Z swapped.
    EXPECT_EQ(v[1], 3.0f);
    EXPECT_EQ(v[2], 2.0f);
    // read_uv uses three numbers, 0.25 0.75 0, because read_angles then starts at 180, which it
    // turns into pi radians.
    r->read_uv(v);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    r->read_angles(v);
    EXPECT_NEAR(v[0], 3.14159265f, 1e-6f);
    EXPECT_TRUE(std::isfinite(r->read_float())); // held at the largest float
}

TEST_F(TextReaderTest, QuotedTextAndLongWordsStayInTheirBuffers)
{
    auto r = Open("  \"a name\" \"" + std::string(400, 'x') + "\" " + std::string(300, 'y') + " end");
    char small[8];
    // "a name" fits the 8-byte buffer; of the 400 x's only 7 and a terminator are kept, and the
    // rest of the quote is skipped.
    EXPECT_STREQ(r->read_quoted(small, sizeof small), "a name");
    EXPECT_STREQ(r->read_quoted(small, sizeof small), "xxxxxxx");
    char w[text_file_reader_c::kTokenSize];
    // The 300 y's come back as 255 characters and the excess is skipped, so the next word is
    // "end".
    EXPECT_EQ(std::strlen(r->read_word(w)), 255u);
    EXPECT_STREQ(r->read_word(w), "end");
    EXPECT_FATAL(r->read_quoted(small, sizeof small), "Q5K", "Unexpected end of file!");
}
