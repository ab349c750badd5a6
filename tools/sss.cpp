// sss FILE PROC [ARG...]: loads and compiles a script, binds the math functions and an external
// "print" (declared by scripts as `external void print(string s);`), runs the global code, then runs
// the named procedure with the arguments given (decimal text for a number, the text itself for a
// string) and prints its result, when it returns one, on a line of its own (a number in decimal, the
// shortest text that reads back as the same float for a float; a char or a string as text). A script error prints its full text and exits with 1; a call that the script refuses
// (unknown procedure, wrong number or kind of arguments) says why and exits with 2.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "script/ScriptHost.h"

namespace {

void Print(CScriptArgumentList& args, void*, uintptr_t)
{
    const void* storage = ScriptArgumentAt(args, 0);
    if (storage)
        std::fputs(static_cast<const CStr*>(storage)->c_str(), stdout);
    std::fputc('\n', stdout);
}

// Storage for one argument of a basic type, filled from its text.
struct SArgument {
    int32_t typeId = 0;
    union {
        float f;
        int32_t l;
        uint32_t u;
        int8_t c;
    } number{};
    CStr text;

    void* Storage() { return typeId == kScriptTypeString ? static_cast<void*>(&text) : static_cast<void*>(&number); }
};

bool Fill(SArgument& arg, int32_t typeId, const char* text)
{
    arg.typeId = typeId;
    char* end = nullptr;
    switch (typeId) {
    case kScriptTypeFloat: arg.number.f = std::strtof(text, &end); break;
    case kScriptTypeLong: arg.number.l = static_cast<int32_t>(std::strtoll(text, &end, 10)); break;
    case kScriptTypeUnsigned: arg.number.u = static_cast<uint32_t>(std::strtoull(text, &end, 10)); break;
    case kScriptTypeChar: arg.number.c = static_cast<int8_t>(std::strtol(text, &end, 10)); break;
    case kScriptTypeString: arg.text = CStr(text); return true;
    default: return false;
    }
    return end && *end == '\0' && end != text;
}

void PrintResult(const SArgument& result)
{
    switch (result.typeId) {
    case kScriptTypeFloat: {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, result.number.f).ptr;
        std::printf("%.*s\n", static_cast<int>(end - text), text);
        break;
    }
    case kScriptTypeLong: std::printf("%d\n", result.number.l); break;
    case kScriptTypeUnsigned: std::printf("%u\n", result.number.u); break;
    case kScriptTypeChar: std::printf("%c\n", static_cast<char>(result.number.c)); break;
    default: std::printf("%s\n", result.text.c_str()); break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sss FILE PROC [ARG...]\n");
        return 2;
    }
    // The file system resolves names against the working directory: enter the script's folder.
    std::string path = argv[1];
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        if (chdir(path.substr(0, slash + 1).c_str()) != 0) {
            std::fprintf(stderr, "sss: cannot enter the folder of %s\n", argv[1]);
            return 2;
        }
        path = path.substr(slash + 1);
    }

    CScriptHost host;
    try {
        host.Load(path.c_str());
        host.Compile();
        host.RegisterMathFunctions(); // a script may declare only some of them
        host.BindExternal(Print, CStr("print"), 0);
    } catch (const CScriptException& e) {
        std::fputs(e.GetText().c_str(), stdout);
        return 1;
    }

    const char* procName = argv[2];
    const CScriptProcedure* proc = host.GetProgram()->FindProcedure(procName);
    std::vector<SArgument> storage(static_cast<size_t>(argc - 3));
    std::vector<void*> args;
    const char* refusal = nullptr;
    std::unique_ptr<SArgument> result;
    if (!proc) {
        refusal = "no procedure of that name";
    } else if (proc->parameters.size() != storage.size()) {
        refusal = "wrong number of arguments";
    } else {
        for (size_t i = 0; i < storage.size() && !refusal; ++i) {
            const SScriptParameter& param = proc->parameters[i];
            if (!param.type.def->IsBasic())
                refusal = "a parameter is not of a basic type";
            else if (!Fill(storage[i], param.type.def->id, argv[3 + i]))
                refusal = "an argument is not a number";
            args.push_back(storage[i].Storage());
        }
        if (!refusal && proc->result) {
            if (!proc->result->IsBasicValue()) {
                refusal = "the result is not of a basic type";
            } else {
                result = std::make_unique<SArgument>();
                result->typeId = proc->result->TypeId();
            }
        }
    }

    try {
        // The global code runs after the bindings, so that it may call them.
        host.GetProgram()->RunGlobalCode();
        if (refusal) {
            std::fprintf(stderr, "sss: cannot run %s: %s\n", procName, refusal);
            return 2;
        }
        if (!host.CallProcedureArgs(CStr(procName), args, result ? result->Storage() : nullptr)) {
            std::fprintf(stderr, "sss: cannot run %s: the call was refused\n", procName);
            return 2;
        }
        if (result)
            PrintResult(*result);
    } catch (const CScriptException& e) {
        std::fputs(e.GetText().c_str(), stdout);
        return 1;
    }
    return 0;
}
