#pragma once
// The command loop every world-model file goes through (LAYOUT, ENVIRONMENT, and the object, side and
// class blocks): a nested keyword reader over the named file (names inside it resolve against its
// folder while it is read), each command handed to the handler, the progress reported after each. A
// command the handler does not know (it answers false) is fatal "Unknown command!" (module "RTS", the
// command as location). No file format has an inline nested block: a block is always a file. A file
// reached again while its own loop runs (through the commands of the files it leads to) is fatal
// "Recursive file!" (module "RTS", the name as location). A file without a single command is fatal
// "The file holds no command!" (module "RTS", the file's name as location).

#include <functional>

class CScriptParameters;

// (argument, fraction of the file read).
using rts_progress_fn = void (*)(void* argument, double fraction);

void rts_load_block(const char* file_name, const std::function<bool(const CScriptParameters&)>& handler,
                    rts_progress_fn progress = nullptr, void* argument = nullptr);

class CScriptLoader;

// The same loop over a reader kept for repeated runs (an invention's stored scripts): rewound first, so
// that one stored file can be applied many times.
void rts_run_commands(CScriptLoader& reader, const std::function<bool(const CScriptParameters&)>& handler);
