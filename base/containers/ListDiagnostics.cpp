/*
 * Writes one list-misuse line to standard error; the fatal form then exits with code 1.
 */
#include "base/containers/ListDiagnostics.h"

#include <cstdio>
#include <cstdlib>

void ListDiagnostic(const char* method, const char* message) noexcept
{
    std::fprintf(stderr, "%s%s%s", method, message, "\n");
}

void ListFatal(const char* method, const char* message) noexcept
{
    ListDiagnostic(method, message);
    std::fflush(stderr);
    std::exit(1);
}
