// The script language: compiling a generated 5,000-line script, and four measures beside Lua 5.4 in
// the same run (the Lua library is linked into this benchmark only): a loop of a million arithmetic
// operations, recursive fib(25), string joins, and one call from C++ (RunProcedure) against one call
// of a Lua function from C. The ratios script / Lua are printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "bench/BenchTimes.h"
#include "script/ScriptHost.h"

namespace {

// About 5,000 lines: macros, a structure, globals and 600 procedures of loops and conditions.
std::string MakeLargeScript()
{
    std::string s = "#define SCALE(x) x*2\r\n#define LIMIT 10\r\n"
                    "struct Unit { long id; float pos[3]; string name; };\r\n"
                    "Unit units[16]; long total; float sum; string text;\r\n";
    char line[256];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(line, sizeof line, "long proc%d(long a, float b)\r\n{\r\n", i);
        s += line;
        s += "  long i; long acc; /* accumulate */\r\n";
        s += "  for(i = 0; i < LIMIT; i += 1){\r\n";
        std::snprintf(line, sizeof line, "    acc += SCALE(i) + a * %d - 3;\r\n", i);
        s += line;
        s += "    if(acc > 1000){ acc -= 1000; } else { sum += b / 2.5; }\r\n";
        s += "  }\r\n  units[a].pos[1] = sum; text = \"unit \" + 'x';\r\n  return acc;\r\n}\r\n";
    }
    return s;
}

void BM_CompileScript5000Lines(benchmark::State& state)
{
    const std::string source = MakeLargeScript();
    size_t lines = 0;
    for (char c : source)
        lines += c == '\n';
    for (auto _ : state) {
        CScriptProgram program;
        program.LoadText(source.data(), source.size());
        program.Compile();
        benchmark::DoNotOptimize(program.FindProcedure("proc599"));
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileScript5000Lines)->Unit(benchmark::kMillisecond);

// A compiled script held by a host, for the measures below.
struct SScript {
    explicit SScript(const char* source) : host(&program, false)
    {
        program.LoadText(source, std::strlen(source));
        program.Compile();
    }
    CScriptProgram program;
    CScriptHost host;
};

// A Lua state with one chunk run; null (and the benchmark marked failed) when the chunk fails.
lua_State* NewLua(benchmark::State& state, const char* chunk)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, chunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return nullptr;
    }
    return L;
}

// Calls a Lua global function without arguments and drops its result.
void CallLua(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
}

// One million iterations of x = x + i * 3 with the loop's compare and increment.
const char* const kScriptLoop = "long x; long i;\r\n"
                                "void run(){ x = 0; for(i = 0; i < 1000000; i += 1){ x = x + i * 3; } }\r\n";

const char* const kLuaLoop = "function run()\n"
                             "  local x = 0\n  local i = 0\n"
                             "  while i < 1000000 do x = x + i * 3; i = i + 1 end\n"
                             "  return x\n"
                             "end\n";

void BM_MillionOperationsScript(benchmark::State& state)
{
    SScript script(kScriptLoop);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.program.CallProcedure(CStr("run")));
}
BENCHMARK(BM_MillionOperationsScript)->Unit(benchmark::kMillisecond);

void BM_MillionOperationsLua(benchmark::State& state)
{
    lua_State* L = NewLua(state, kLuaLoop);
    if (!L)
        return;
    for (auto _ : state)
        CallLua(L, "run");
    lua_close(L);
}
BENCHMARK(BM_MillionOperationsLua)->Unit(benchmark::kMillisecond);

// Recursive fib(25): 242,785 calls.
const char* const kScriptFib = "long fib(long n){ if(n < 2){ return n; } return fib(n - 1) + fib(n - 2); }\r\n";
const char* const kLuaFib = "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n";

void BM_Fib25Script(benchmark::State& state)
{
    SScript script(kScriptFib);
    const CStr name("fib");
    int32_t n = 25;
    int32_t result = 0;
    for (auto _ : state) {
        CScriptHost::RunProcedure(&script.host, name, &result, &n, nullptr);
        benchmark::DoNotOptimize(result);
    }
    if (result != 75025)
        state.SkipWithError("fib(25) is not 75025");
}
BENCHMARK(BM_Fib25Script)->Unit(benchmark::kMillisecond);

void BM_Fib25Lua(benchmark::State& state)
{
    lua_State* L = NewLua(state, kLuaFib);
    if (!L)
        return;
    for (auto _ : state) {
        lua_getglobal(L, "fib");
        lua_pushinteger(L, 25);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_Fib25Lua)->Unit(benchmark::kMillisecond);

// 100,000 joins of two texts into a third, as a script builds a message.
const char* const kScriptJoin = "string a; string b; string t; long i;\r\n"
                                "void run(){ a = \"position of unit \"; b = \"north-east\";\r\n"
                                "  for(i = 0; i < 100000; i += 1){ t = a + b; } }\r\n";
const char* const kLuaJoin = "function run()\n"
                             "  local a = \"position of unit \"\n  local b = \"north-east\"\n  local t\n"
                             "  local i = 0\n"
                             "  while i < 100000 do t = a .. b; i = i + 1 end\n"
                             "  return #t\n"
                             "end\n";

void BM_StringJoinsScript(benchmark::State& state)
{
    SScript script(kScriptJoin);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.program.CallProcedure(CStr("run")));
}
BENCHMARK(BM_StringJoinsScript)->Unit(benchmark::kMillisecond);

void BM_StringJoinsLua(benchmark::State& state)
{
    lua_State* L = NewLua(state, kLuaJoin);
    if (!L)
        return;
    for (auto _ : state)
        CallLua(L, "run");
    lua_close(L);
}
BENCHMARK(BM_StringJoinsLua)->Unit(benchmark::kMillisecond);

// One call with a value and a reference argument and a float result.
void BM_RunProcedureCall(benchmark::State& state)
{
    SScript script("float scale(float a, long& b){ b += 1; return a * b; }\r\n");
    // The name is made once, as Lua's side looks its name up through the interned text.
    const CStr name("scale");
    float a = 1.5f;
    int32_t b = 0;
    float result = 0.0f;
    for (auto _ : state) {
        CScriptHost::RunProcedure(&script.host, name, &result, &a, &b, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RunProcedureCall);

void BM_CallLua(benchmark::State& state)
{
    lua_State* L = NewLua(state, "function scale(a, b) return a * (b + 1), b + 1 end");
    if (!L)
        return;
    double b = 0;
    for (auto _ : state) {
        lua_getglobal(L, "scale");
        lua_pushnumber(L, 1.5);
        lua_pushnumber(L, b);
        lua_call(L, 2, 2);
        b = lua_tonumber(L, -1);
        benchmark::DoNotOptimize(lua_tonumber(L, -2));
        lua_pop(L, 2);
    }
    lua_close(L);
}
BENCHMARK(BM_CallLua);

// One line of the read-out: the script's CPU time over Lua's for one pair of benchmarks.
void PrintRatio(const brkbench::TimeKeepingReporter& times, const char* what, const char* script, const char* lua,
                double goal)
{
    const brkbench::RunTimes* s = times.Find(script);
    const brkbench::RunTimes* l = times.Find(lua);
    if (s == nullptr || l == nullptr || s->cpu <= 0.0 || l->cpu <= 0.0)
        return;
    const double ratio = s->cpu / l->cpu;
    std::printf("%-28s script/Lua %6.2fx (goal at most %.1fx)%s\n", what, ratio, goal, ratio <= goal ? "" : "  OVER");
}

} // namespace

int main(int argc, char** argv)
{
    return brkbench::RunAndPrintRatios(argc, argv, [](const brkbench::TimeKeepingReporter& times) {
        PrintRatio(times, "million operations", "BM_MillionOperationsScript", "BM_MillionOperationsLua", 2.0);
        PrintRatio(times, "fib(25)", "BM_Fib25Script", "BM_Fib25Lua", 2.0);
        PrintRatio(times, "string joins", "BM_StringJoinsScript", "BM_StringJoinsLua", 2.0);
        PrintRatio(times, "call from C++", "BM_RunProcedureCall", "BM_CallLua", 3.0);
    });
}
