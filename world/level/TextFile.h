#pragma once
// Text files of the level (objectives, the text parameters of windows): read line by line (lines of at
// most 4095 characters; a longer one continues as the next line), each line trimmed of blanks, tabs and
// carriage returns; a non-empty line is appended followed by one blank, an empty line as a line break;
// trailing line breaks and blanks are removed at the end. So consecutive lines form one paragraph and
// blank lines separate paragraphs. A missing file is the file system's fatal report.

#include "base/strings/CCountedString.h"

CCountedString rts_read_text_file(const char* file_name);
// The same over text already in memory.
CCountedString rts_join_text_lines(const char* data, std::size_t size);
