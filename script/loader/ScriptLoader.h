#pragma once
// The keyword data-file parser: reads a text data file one command at a time.
//
// A data file is a sequence of commands, one per logical line: a command name with positional
// parameters and named parameters KEY=value (see CScriptParameters, the reader's first part, which
// holds the command last read). "//" and ";" start comments, a backslash at the end of a line joins the
// next one, and "#include name" reads another file's commands in its place. The reader knows no other
// keyword: the meaning of every command belongs to the caller.
//
// While a file is read, the file system's current directory is that file's directory, so that names
// written inside it resolve against it; the previous directory comes back when the file has been read
// to its end, on Rewind, or when the reader is destroyed.
//
// The usual loop: construct, Rewind, NextCommand until null, dispatch on the name, and pass
// GetProgress to a progress callback after each command.

#include <cstdint>
#include <memory>
#include <string>

#include "script/loader/ScriptParameters.h"

class CMemoryFile;
class CDirectoryScope;

class CScriptLoader : public CScriptParameters {
public:
    // Includes nest at most this deep; one more is the fatal "Include nested too deep!", so that a
    // file including itself ends in a report instead of exhausting the stack.
    static constexpr int kMaxIncludeDepth = 128;

    // Loads the whole file through the file system (resolved against the current directory) and owns
    // it. A file that cannot be read is the file system's fatal report.
    explicit CScriptLoader(const char* fileName);
    // Reads a file already in memory, without owning it; the file must outlive the reader.
    explicit CScriptLoader(const CMemoryFile& file);
    // Destroys, in this order: the include in progress, the directory scope (restoring the current
    // directory), the owned file, the line, the parameters.
    ~CScriptLoader();

    CScriptLoader(const CScriptLoader&) = delete;
    CScriptLoader& operator=(const CScriptLoader&) = delete;

    // Back to the idle state: parameters cleared, cursor at the start of the data, include in progress
    // and directory scope gone. The next NextCommand reads the same data again.
    void Rewind();
    // Reads the next command into the parameters and answers its name, or null at the end of the file
    // (when the directory scope is left too). An "#include" is never delivered: the included file's
    // commands come in its place.
    const char* NextCommand();

    // The resolved name held by the source file.
    const char* GetFileName() const;
    // The fraction of this file consumed (not counting includes in progress); 0.0 for an empty file.
    double GetProgress() const;

private:
    CScriptLoader(const char* fileName, int depth);

    // One command of this file or of the include in progress, parsed into `target`.
    const char* ReadCommand(CScriptParameters& target);
    // Assembles the next logical line at the cursor into line_: comments dropped, continuations joined,
    // trailing blanks and tabs removed.
    void AssembleLine();
    // Opens the file named by an "#include" command just parsed into `target`.
    void OpenInclude(const CScriptParameters& target);

    std::unique_ptr<CMemoryFile> ownedFile_; // the file this reader loaded itself, if any
    const CMemoryFile* file_ = nullptr;      // the source: ownedFile_ or the caller's file
    const unsigned char* data_ = nullptr;
    const unsigned char* cursor_ = nullptr;  // next unread byte
    const unsigned char* end_ = nullptr;     // data_ + size
    std::unique_ptr<CDirectoryScope> scope_; // null until the first command is read
    std::string line_;                       // the logical line being assembled, reused
    std::unique_ptr<CScriptLoader> nested_;  // the include in progress
    int depth_ = 0;                          // how many includes this reader is nested in
};
