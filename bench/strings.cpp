// Costs of the string classes and list templates on the paths the game walks every frame: building
// messages, reading characters of interface text, appending to and walking lists.
#include <benchmark/benchmark.h>

#include <string>

#include "base/containers/CAbstractList.h"
#include "base/containers/CList.h"
#include "base/strings/CCountedString.h"
#include "base/strings/CMultiByteString.h"
#include "base/strings/CStr.h"
#include "platform/codepage/CodePage.h"

namespace {

void CountedStringAppendChar(benchmark::State& state)
{
    for (auto _ : state) {
        // Each pass starts empty, so the time includes growing the string to 64 or 4096
        // characters.
        CCountedString s;
        for (int i = 0; i < state.range(0); ++i)
            s += 'x';
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CountedStringAppendChar)->Arg(64)->Arg(4096);

void CountedStringFormat(benchmark::State& state)
{
    for (auto _ : state) {
        // One format with string, integer and two-decimal specifiers per pass.
        CCountedString s = CCountedString::Format("%s %d/%d %.2f", "Unit", 12, 40, 0.75);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(CountedStringFormat);

void CStrConcat(benchmark::State& state)
{
    // Both operands are built outside the loop, so a pass times only the join and the new string.
    const CStr dir("menu\\"), file("script_menu.sss");
    for (auto _ : state) {
        CStr path = dir + file;
        benchmark::DoNotOptimize(path.c_str());
    }
}
BENCHMARK(CStrConcat);

// Reading every character of a line by index: each CharAt steps from the start.
void MultiByteCharAtWalk(benchmark::State& state)
{
    // range(1) picks the code page, so the same bytes are read under both.
    plat::codepage::ScopedMode mode(state.range(1) ? plat::codepage::Mode::DoubleByte
                                                   : plat::codepage::Mode::SingleByte1250);
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += i % 3 ? "a" : "\x81\x40";
    const CMultiByteString s(text.c_str());
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < s.GetLength(); ++i)
            sum += s.CharAt(static_cast<std::int32_t>(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * s.GetLength());
}
BENCHMARK(MultiByteCharAtWalk)->Args({80, 0})->Args({80, 1});

void ListAddWalkClear(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        // The list lives inside the pass, so building, walking and destroying it are all timed;
        // the sum stays 0.
        CList<int> list;
        for (int i = 0; i < state.range(0); ++i)
            list.AddElement(&value, false);
        CLSFIterator<int> it(&list);
        int n = 0;
        for (it.First(); !it.IsAtEnd(); it.Next())
            n += *it.GetElement();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ListAddWalkClear)->Arg(256);

void HandleListCopy(benchmark::State& state)
{
    struct Obj {
        int v;
    };
    Obj obj{1};
    CList<R<Obj>> list;
    // The entries are added once, all to one local object; each pass times only a full copy and
    // its destruction.
    for (int i = 0; i < state.range(0); ++i)
        list.AddElement(R<Obj>(&obj));
    for (auto _ : state) {
        CList<R<Obj>> copy(list);
        benchmark::DoNotOptimize(copy.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(HandleListCopy)->Arg(256);

} // namespace

BENCHMARK_MAIN();
