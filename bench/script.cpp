// The script language: compiling a generated 5,000-line script, one RunProcedure call, and a loop of
// a million arithmetic operations, beside the same loop in Lua 5.4 in the same run (the Lua library is
// linked into this benchmark only).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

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

void BM_RunProcedureCall(benchmark::State& state)
{
    const std::string source = "float scale(float a, long& b){ b += 1; return a * b; }\r\n";
    CScriptProgram program;
    program.LoadText(source.data(), source.size());
    program.Compile();
    CScriptHost host(&program, false);
    float a = 1.5f;
    int32_t b = 0;
    float result = 0.0f;
    for (auto _ : state) {
        CScriptHost::RunProcedure(&host, CStr("scale"), &result, &a, &b, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RunProcedureCall);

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
    CScriptProgram program;
    program.LoadText(kScriptLoop, std::strlen(kScriptLoop));
    program.Compile();
    for (auto _ : state)
        benchmark::DoNotOptimize(program.CallProcedure(CStr("run")));
}
BENCHMARK(BM_MillionOperationsScript)->Unit(benchmark::kMillisecond);

void BM_MillionOperationsLua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaLoop) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_getglobal(L, "run");
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_MillionOperationsLua)->Unit(benchmark::kMillisecond);

// A RunProcedure-like call into Lua, for scale.
void BM_CallLua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "function scale(a, b) return a * (b + 1), b + 1 end");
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

} // namespace

BENCHMARK_MAIN();
