/*
 * Looks a math error code up in a message table; a listed code prints its message and exits with
 * status 1.
 */
#include "base/math/MathError.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct MathErrorEntry {
    int code;
    const char* message;
};

// Ended by an entry without a message.
const MathErrorEntry kMathErrors[] = {
    {kMathErrorDivideByZero, "Could not divide by zero!"},
    {0, nullptr},
};

} // namespace

void MathError(int code)
{
    // Stops on the null message, not on the code, because the sentinel's code 0 equals
    // kMathErrorDivideByZero.
    for (const MathErrorEntry* entry = kMathErrors; entry->message != nullptr; ++entry) {
        if (entry->code == code) {
            std::fprintf(stderr, "%s\n", entry->message);
            std::fflush(stderr);
            std::exit(1);
        }
    }
}
