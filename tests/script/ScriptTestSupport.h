#pragma once
// Running small scripts from memory through CScriptHost, for the script language tests.

#include "tests/support/CrlfText.h"
#include <cstdio>
#include <optional>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "script/ScriptHost.h"

namespace scripttest {

using brktest::Crlf;

// The value of a plain basic variable as text ("float:3.5", "long:-2", "string:abc", ...).
inline std::string Describe(const CScriptCompound* var)
{
    if (!var)
        return "<none>";
    if (!var->IsBasicValue())
        return "<" + var->TypeName() + ">";
    char text[64];
    switch (var->TypeId()) {
    case kScriptTypeFloat: std::snprintf(text, sizeof text, "float:%g", static_cast<double>(var->F())); break;
    case kScriptTypeLong: std::snprintf(text, sizeof text, "long:%d", var->L()); break;
    case kScriptTypeUnsigned: std::snprintf(text, sizeof text, "unsigned:%u", var->U()); break;
    case kScriptTypeChar: std::snprintf(text, sizeof text, "char:%d", var->C()); break;
    default: return std::string("string:") + var->S().c_str();
    }
    return text;
}

// The outcome of one run: the value of the global "r", or the error with its place.
struct SOutcome {
    bool failed = false;
    int code = 0;
    long row = -1;
    long col = -1;
    std::string value;
    std::string detail;
    std::string text; // GetText of the error
};

inline std::string DescribeOutcome(const SOutcome& o)
{
    if (!o.failed)
        return o.value;
    return "E" + std::to_string(o.code) + " @" + std::to_string(o.row) + ":" + std::to_string(o.col) +
           (o.detail.empty() ? "" : " [" + o.detail + "]");
}

// Loads `source` as "t.sss" from a memory provider and compiles and runs it; `prepare` may bind
// callbacks between compiling and running.
template <class Prepare>
SOutcome RunScript(const std::string& source, Prepare&& prepare, CMemoryFileProvider* files = nullptr)
{
    // A provider pushes itself on the file system's stack: make one only when none is given.
    std::optional<CMemoryFileProvider> own;
    if (!files)
        own.emplace();
    CMemoryFileProvider& provider = files ? *files : *own;
    provider.Add("t.sss", source);
    SOutcome outcome;
    CScriptHost host;
    try {
        host.Load("t.sss");
        host.Compile();
        prepare(host);
        host.GetProgram()->RunGlobalCode();
        outcome.value = Describe(host.GetProgram()->FindGlobal("r"));
    } catch (const CScriptException& e) {
        outcome.failed = true;
        outcome.code = e.GetCode();
        if (e.GetPosition()) {
            outcome.row = e.GetPosition()->row;
            outcome.col = e.GetPosition()->col;
        }
        outcome.detail = e.GetDetail().c_str();
        outcome.text = e.GetText().c_str();
    }
    return outcome;
}

inline SOutcome RunScript(const std::string& source)
{
    return RunScript(source, [](CScriptHost&) {});
}

} // namespace scripttest
