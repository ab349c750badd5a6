#pragma once
// The one facility through which every subsystem reports warnings and fatal errors.
//
// A report carries a module tag ("FSHELL", "ZRK", ...), a location (a file or object name, may be
// null), a kind word ("Warning" or "Error") and a message. Each kind has three sinks: a text buffer,
// a log stream and a message box. Warnings are reported and the program goes on; a fatal error is
// recorded, the registered fatal window is torn down, and the process exits; the recorded error is
// reported through the error sinks while it exits.
//
// All state is process-wide and used from the main thread only.

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/messagebox/MessageBox.h"

class CErrorSource;

// What a fatal report becomes while fatal reports throw (tests and fuzz harnesses only).
class CFatalError : public std::runtime_error {
public:
    CFatalError(const char* module, const char* location, const char* message);
    const char* module() const { return module_.c_str(); }
    const char* location() const { return location_.c_str(); }
    const char* message() const { return message_.c_str(); }

private:
    std::string module_;
    std::string location_;
    std::string message_;
};

namespace ErrorLog {

enum class Kind { Warning, Error };

// Limits of the pending fatal record; longer texts are cut.
constexpr std::size_t kFatalModuleMax = 32;
constexpr std::size_t kFatalLocationMax = 260;
constexpr std::size_t kFatalMessageMax = 256;
// Sizes of the shared message-box buffers; longer texts are cut.
constexpr std::size_t kCaptionSize = 256;
constexpr std::size_t kBoxTextSize = 768;

// Set-up by the program entry: errors go to boxes owned by `owner` only (text sink and log stream
// cleared); warnings keep their sinks.
void SetErrorSinks(plat::WindowHandle owner);

// Registers the window that a fatal error destroys; returns the previous one.
plat::WindowHandle SetWindow(plat::WindowHandle window);

// How a registered fatal window is torn down: destroys it, runs the message loop until the quit
// message and answers its exit code. Filled in by the application shell.
using FatalWindowTeardown = int (*)(plat::WindowHandle window);
void SetFatalWindowTeardown(FatalWindowTeardown teardown);

// The text sink of one kind (or of both, sharing one buffer so the lines collect in order). Each line
// is written at the cursor and the cursor advances; a line that does not fit is cut, and nothing is
// written once the buffer is full. A null buffer removes the sink.
void SetTextSink(Kind kind, char* buffer, std::size_t size);
void SetTextSink(char* buffer, std::size_t size);
// The cursor of a kind's text sink (null when none).
const char* GetTextCursor(Kind kind);

// The log stream of one kind; null removes it. Initially both are the standard error stream.
void SetLogStream(Kind kind, std::FILE* stream);
void SetLogStream(std::FILE* stream);

// The box owner of one kind; null means no box (the initial state).
void SetBoxOwner(Kind kind, plat::WindowHandle owner);

// The sink routines of each kind. Module and location may be null or empty.
void Warning(const char* module, const char* location, const char* message);
void Error(const char* module, const char* location, const char* message);

// Warning wrappers: nothing at all for a null message.
void Warn(const char* module, const char* location, const char* message);
void Warn(const char* module, const char* message);
void Warn(const char* message);

// The fatal path. Does not return when the message is non-null; a null message returns at once.
void FatalError(const char* module, const char* location, const char* message);
// The fatal path for callers that cannot go on: never returns (a null message counts as empty).
[[noreturn]] void FatalNoReturn(const char* module, const char* location, const char* message);
void Fatal(const char* module, const char* location, const char* message);
void Fatal(const char* module, const char* message);
void Fatal(const char* message);

// A fatal report is on its way (the program is tearing down after it): the teardown's own complaints
// (caches still in use) stay unsaid, so that the fatal error is the first thing the player reads.
bool FatalPending();

// The data files being read, innermost last. A fatal error raised while one is read is reported (when
// the program ends on it) with that file before its location, "FILE: location", as a location alone
// (a command or parameter of the file, a name it gives) does not say which file holds the fault. A
// fatal error that throws (tests, fuzz harnesses) keeps its location as raised.
void PushReadingFile(const char* name);
void PopReadingFile();

// A place of that stack described only when a report names it: a script's call into the program (its
// file and line), entered and left at every call and so kept free of any text until it is needed.
class ReportPlace {
public:
    virtual std::string Describe() const = 0;

protected:
    ~ReportPlace() = default;
};
// Pushes `place` (not owned; it must outlive its entry); PopReadingFile takes it off.
void PushReportPlace(const ReportPlace* place);

// A file named to the reports raised while it lives (PushReadingFile, then PopReadingFile).
class ReadingFileScope {
public:
    explicit ReadingFileScope(const char* name) { PushReadingFile(name); }
    ~ReadingFileScope() { PopReadingFile(); }
    ReadingFileScope(const ReadingFileScope&) = delete;
    ReadingFileScope& operator=(const ReadingFileScope&) = delete;
};

// Makes `source` the reporter of failed allocations (installing the facility's new handler when it is
// not installed); null removes the handler. Returns the previous holder.
CErrorSource* SetOutOfMemoryReporter(CErrorSource* source);

// For tests and fuzz harnesses only: while set, a fatal report throws CFatalError (after it has been
// recorded) instead of ending the process, and nothing is reported at exit for it. Never thrown
// through C library frames: readers called back from C libraries leave them first.
void SetFatalThrows(bool throws);
bool FatalThrows();

} // namespace ErrorLog

// A reporter bound to a module tag and a location.
class CErrorSource {
public:
    CErrorSource(const char* module, const char* location);
    // With the lowest bit of `becomeAllocationReporter` set, this source reports failed allocations
    // until it is destroyed, when the role goes back to the previous holder.
    CErrorSource(const char* module, bool becomeAllocationReporter);
    virtual ~CErrorSource();

    CErrorSource(const CErrorSource&) = delete;
    CErrorSource& operator=(const CErrorSource&) = delete;

    void Fatal(const char* location, const char* message) const;
    void Fatal(const char* message) const;
    void Warn(const char* location, const char* message) const;
    void Warn(const char* message) const;

    const char* GetModule() const { return module_; }
    const char* GetLocation() const { return location_; }
    void SetLocation(const char* location) { location_ = location; }

private:
    const char* module_;   // not owned, usually a literal
    const char* location_; // not owned, may be null
    CErrorSource* link_;   // itself, or the previous allocation reporter when this one is it
};
