#pragma once
// The place of one source byte: every byte of a script's text carries one of these, so errors found at
// any stage (preprocessor, compiler, interpreter) point back at the character at fault.

#include <cstdint>

struct SScriptPosition {
    int32_t row = 0;   // from 0; counted in 16 bits while a file is read, stored sign-extended
    int16_t col = 0;   // from 0
    uint16_t file = 0; // 0 the main script, then one number per included file
};
