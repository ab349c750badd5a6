// Arbitrary bytes through the script language: preprocessed, compiled and run through CScriptHost,
// with the math functions and a callback bound, then every procedure called by name with zeroed
// arguments. A step budget and a largest array size end valid but endless or enormous scripts.
//
// Input: the first byte chooses a prelude put in front of the text (declarations, macros and
// procedures that the text can use, so that short inputs reach the interpreter); the rest is the
// text. The text is also the file "inc.sss", so `#include "inc.sss"` nests until its limit. Script
// errors and fatal reports (a missing include) are orderly ends; the current directory must be the
// root again after every input.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "fuzz/FuzzSupport.h"
#include "script/ScriptHost.h"

namespace {

const char* const kPreludes[] = {
    "",
    "external float cos(float x); external float power(float x, float y); external void note(string s, long& n);\r\n",
    "long g; float f; string s; char c; unsigned u; long a[3][4]; long v<>;\r\n"
    "struct P { long x; float y[2]; string name; }; P p;\r\n",
    "#define SQ(x) x*x\r\n#define ADD(a,b) a+b\r\n#define N 10\r\nlong r;\r\n",
    "long fib(long n){ if(n < 2){ return n; } return fib(n - 1) + fib(n - 2); }\r\n"
    "void loop(long& k){ long i; for(i = 0; i < k; i += 1){ if(i == 3){ continue; } k -= 1; } }\r\n",
    "string t; long w; char z;\r\n"
    "long blocks(long n){ long t; t = n; if(n > 0){ string t; t = \"a\" + z + t + 'b'; } "
    "for(;n > 0;){ float t; t = n / 2; n -= 1; w += t; } return t; }\r\n",
};
constexpr size_t kPreludeCount = sizeof kPreludes / sizeof kPreludes[0];

void Note(CScriptArgumentList& args, void*, uintptr_t)
{
    auto* n = static_cast<int32_t*>(ScriptArgumentAt(args, 1));
    const auto* s = static_cast<const CStr*>(ScriptArgumentAt(args, 0));
    if (n && s)
        *n += s->GetLength();
}

// Storage for one argument of any basic type.
struct SCell {
    union {
        float f;
        int32_t l;
        uint32_t u;
        int8_t c;
    } number{};
    CStr text;
};

void Run(const std::string& source, const std::string& text)
{
    CMemoryFileProvider files;
    files.Add("t.sss", source);
    files.Add("inc.sss", text);
    CScriptHost host;
    CScriptProgram& program = *host.GetProgram();
    program.SetStepBudget(20000);
    program.SetMaxArrayElements(4096);
    try {
        host.Load("t.sss");
        host.Compile();
        host.RegisterMathFunctions();
        host.BindExternal(Note, CStr("note"), 0);
        program.RunGlobalCode();
    } catch (const CScriptException& e) {
        (void)e.GetText();
        return;
    }
    // Every procedure by name: without arguments through CallProcedure, else with zeroed storage.
    std::vector<std::string> names;
    for (size_t i = 0;; ++i) {
        const CScriptProcedure* p = program.ProcedureAt(i);
        if (!p)
            break;
        names.push_back(p->name);
    }
    for (const std::string& name : names) {
        const CScriptProcedure* p = program.FindProcedure(name);
        std::vector<SCell> cells(p->parameters.size() + 1);
        std::vector<void*> args;
        bool usable = true;
        for (size_t i = 0; i < p->parameters.size(); ++i) {
            const CScriptTypeDef* def = p->parameters[i].type.def;
            usable = usable && def->IsBasic();
            args.push_back(def->id == kScriptTypeString ? static_cast<void*>(&cells[i].text)
                                                        : static_cast<void*>(&cells[i].number));
        }
        SCell& result = cells.back();
        void* resultStorage = nullptr;
        if (p->result && p->result->IsBasicValue())
            resultStorage = p->result->TypeId() == kScriptTypeString ? static_cast<void*>(&result.text)
                                                                     : static_cast<void*>(&result.number);
        try {
            host.CallProcedure(CStr(name.c_str()));
            if (usable)
                host.CallProcedureArgs(CStr(name.c_str()), args, resultStorage);
        } catch (const CScriptException& e) {
            (void)e.GetText();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > brkfuzz::kMaxInput / 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string source = std::string(kPreludes[data[0] % kPreludeCount]) + text;
    brkfuzz::Guarded([&] { Run(source, text); });
    if (std::strcmp(FileShell::GetCurrentDirectory().c_str(), "\\") != 0)
        std::abort();
    return 0;
}
