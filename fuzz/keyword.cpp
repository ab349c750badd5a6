// Arbitrary bytes through the keyword data-file parser: as a file read command by command (with
// includes of itself and of a second file, so nesting and its limit are reached), with every kind of
// getter on every command, and as one line through the line parser.
//
// Input: the first byte chooses the include lines put in front of the two files; the rest is the text.
// Fatal reports (missing files, bad paths, missing required parameters, nesting too deep) are orderly
// ends; the current directory must be the root again after every input.

#include <cstdlib>
#include <string>

#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "fuzz/FuzzSupport.h"
#include "script/loader/ScriptLoader.h"

namespace {

void UseParameters(const CScriptParameters& p)
{
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < p.GetPositionalCount(); ++i) {
        const char* text = p.FindParameter(static_cast<int>(i));
        sum += ParseColor(text).x + ParseVector(text).y + ParseAngles(text).z;
        sum += static_cast<float>(p.GetParameterIntDefault(static_cast<int>(i), 0));
        sum += static_cast<float>(p.GetParameterFloatDefault(static_cast<int>(i), 0.0f));
    }
    for (std::uint32_t i = 0; i < p.GetNamedCount(); ++i) {
        const char* key = p.GetNamedKey(i);
        sum += p.GetNamedParameterAltColorDefault(key, "COLOR", CVector3()).y;
        sum += p.GetNamedParameterAnglesDefault(key, CVector3()).x;
        sum += static_cast<float>(p.GetNamedParameterAltIntDefault("x", key, 1));
        if (p.GetNamedParameterAltDefault(key, nullptr, nullptr) == nullptr)
            std::abort(); // must be found
    }
    // Required getters of absent parameters report; present ones answer.
    brkfuzz::Guarded([&] { sum += p.GetParameterVector(2).x; });
    brkfuzz::Guarded([&] { sum += static_cast<float>(p.GetNamedParameterFloat("POS")); });
    brkfuzz::Guarded([&] {
        std::istringstream in = p.GetParameterStream(1);
        int a = 0;
        in >> a;
        sum += static_cast<float>(a);
    });
    volatile float sink = sum;
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > brkfuzz::kMaxInput)
        return 0;
    const unsigned flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    FileShell::SetCurrentDirectory("\\");
    {
        CMemoryFileProvider files;
        files.Add("main", std::string((flags & 1) ? "#include sub\\b\r\n" : "") + text);
        files.Add("sub\\b", std::string((flags & 2) ? "#include ..\\main\r\n" : "") + text);
        files.Add("a", text);

        brkfuzz::Guarded([&] {
            CScriptLoader loader("main");
            int commands = 0;
            bool rewound = false;
            while (loader.NextCommand() != nullptr) {
                UseParameters(loader);
                (void)loader.GetProgress();
                // Once, start over in the middle (possibly inside an include).
                if (++commands == 3 && !rewound && (flags & 4)) {
                    loader.Rewind();
                    rewound = true;
                }
            }
        });
    }
    if (!(FileShell::GetCurrentDirectory() == "\\"))
        std::abort(); // a reader left its directory set

    CScriptParameters line;
    line.ParseCommand(text.c_str());
    UseParameters(line);
    return 0;
}
