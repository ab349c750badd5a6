#pragma once
// Block walking of the ASE reader, shared by its source files: "{" raises the depth, "}" lowers it,
// the block ends when the depth drops below 1 or when a word other than a brace comes before the
// opening brace. Keywords at depth 1 go to the caller; words deeper down belong to blocks the caller
// does not know and are passed over.

#include <cstring>

#include "import/ase/AseReader.h"

template <class F> void ase_reader_c::walk_block(F&& keyword)
{
    char word[kTokenSize];
    int depth = 0;
    for (;;) {
        read_word(word);
        if (std::strcmp(word, "{") == 0) {
            ++depth;
        } else if (std::strcmp(word, "}") == 0) {
            if (--depth < 1)
                return;
        } else if (depth == 0) {
            return;
        } else if (depth == 1) {
            keyword(static_cast<const char*>(word));
        }
    }
}
