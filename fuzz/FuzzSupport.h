#pragma once
// Shared by every fuzz harness: fatal reports throw instead of ending the process, and a fatal report
// is an orderly end of an input, not a finding.
#include <cstddef>
#include <cstdint>

#include "base/errors/ErrorLog.h"

namespace brkfuzz {

// Runs `f`, treating a fatal report as an orderly end.
template <class F> void Guarded(F&& f)
{
    try {
        f();
    } catch (const CFatalError&) {
    }
}

// The largest input a harness should take on (a cap on the work one input can cause).
constexpr std::size_t kMaxInput = 1 << 20;

} // namespace brkfuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
