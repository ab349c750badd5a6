/*
 * Joins a text's lines into one string. rts_read_text_file loads the whole file into memory and
 * hands its bytes to rts_join_text_lines.
 */
#include "world/level/TextFile.h"

#include <string>

#include "base/filesystem/MemoryFile.h"

namespace {

// A longer line is cut here, and the rest is taken as the next line. For example, 5000 characters
// without a newline become lines of 4095 and 905.
constexpr std::size_t kMaxLine = 4095;

bool is_trimmed(char c) { return c == ' ' || c == '\t' || c == '\r'; }

} // namespace

CCountedString rts_join_text_lines(const char* data, std::size_t size)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < size) {
        // One line as a line reader with a 4096-byte buffer sees it (the newline stays with it).
        std::size_t end = pos;
        while (end < size && end - pos < kMaxLine && data[end] != '\n')
            ++end;
        // A newline is skipped only when the line ended at one. A line cut at the length limit
        // resumes at its very next character.
        std::size_t next = end < size && data[end] == '\n' ? end + 1 : end;
        std::size_t first = pos;
        while (first < end && is_trimmed(data[first]))
            ++first;
        std::size_t last = end;
        while (last > first && is_trimmed(data[last - 1]))
            --last;
        if (last > first) {
            out.append(data + first, last - first);
            out += ' ';
        } else {
            out += '\n';
        }
        pos = next;
    }
    // Strips only the end. A text whose first lines are empty still starts with line breaks.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return CCountedString(out.c_str());
}

CCountedString rts_read_text_file(const char* file_name)
{
    CMemoryFile file(file_name);
    return rts_join_text_lines(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}
