/*
 * Routes warnings and errors to up to three sinks per kind: a caller's text buffer, a log stream
 * and a message box. A fatal report is copied into a fixed pending record. It then either throws
 * CFatalError or exits, and an exit hook reports the record through the error sinks as the process
 * ends. A stack of files being read and report places names the innermost one in a fatal location.
 * CErrorSource binds a module name, and optionally a location, to these calls. It can also act as
 * the out-of-memory reporter while it lives, then restore the previous one.
 */
#include "base/errors/ErrorLog.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A write position in a caller's buffer; a null cursor means the kind has no text sink.
struct TextSink {
    char* cursor = nullptr;
    char* end = nullptr; // one past the last byte the sink may write
};

// Each kind starts with no text sink, the standard error stream as its log and no message box.
struct KindSinks {
    TextSink text;
    std::FILE* log = stderr;
    plat::WindowHandle boxOwner = nullptr;
};

KindSinks g_warning;
KindSinks g_error;

// With both set, a fatal exit calls the teardown with this window and exits with the code it
// returns.
plat::WindowHandle g_fatalWindow = nullptr;
ErrorLog::FatalWindowTeardown g_teardown = nullptr;

// The pending fatal record: zeroed buffers one byte longer than their limits, so they stay terminated.
struct PendingFatal {
    char module[ErrorLog::kFatalModuleMax + 1];
    char location[ErrorLog::kFatalLocationMax + 1];
    char message[ErrorLog::kFatalMessageMax + 1];
};
// An empty message means no fatal error is pending; ExitHook and FatalPending test only its first
// byte.
PendingFatal g_pending = {};

// The data files being read (PushReadingFile) and the places of running calls (PushReportPlace),
// innermost last.
struct ReadingEntry {
    std::string file;
    const ErrorLog::ReportPlace* place = nullptr;
};
std::vector<ReadingEntry>& ReadingFiles()
{
    static std::vector<ReadingEntry> files;
    return files;
}

bool g_exitHookRegistered = false;
bool g_fatalThrows = false;

// The source whose Fatal runs when operator new fails; g_previousNewHandler is put back when it is
// cleared.
CErrorSource* g_allocationReporter = nullptr;
bool g_newHandlerInstalled = false;
std::new_handler g_previousNewHandler = nullptr;

char g_caption[ErrorLog::kCaptionSize];
char g_boxText[ErrorLog::kBoxTextSize];

bool NonEmpty(const char* text) { return text != nullptr && text[0] != '\0'; }

// The line form of a report: the format and its arguments in order (unused trailing arguments are
// ignored by printf).
struct LineForm {
    const char* format;
    const char* args[4];
};

// Picks one of four formats by which of module and location are non-empty, e.g. module Map with no
// location gives "*** Map Error: msg".
LineForm MakeLine(const char* module, const char* kind, const char* location, const char* message)
{
    const bool hasModule = NonEmpty(module);
    const bool hasLocation = NonEmpty(location);
    if (hasModule && hasLocation)
        return {"*** %s %s [%s]: %s\n", {module, kind, location, message}};
    if (hasModule)
        return {"*** %s %s: %s\n", {module, kind, message, nullptr}};
    if (hasLocation)
        return {"*** %s [%s]: %s\n", {kind, location, message, nullptr}};
    return {"*** %s: %s\n", {kind, message, nullptr, nullptr}};
}

void Report(KindSinks& sinks, KindSinks& other, bool isError, const char* module, const char* location,
            const char* message)
{
    const char* kind = isError ? "Error" : "Warning";
    if (message == nullptr)
        message = "";

    // 1. The text sink. A buffer shared by both kinds keeps its lines in order: when the other kind's
    // cursor stands where this one does, it moves along.
    if (sinks.text.cursor != nullptr && sinks.text.cursor < sinks.text.end) {
        char* before = sinks.text.cursor;
        const std::size_t room = static_cast<std::size_t>(sinks.text.end - before);
        const LineForm line = MakeLine(module, kind, location, message);
        int length = std::snprintf(before, room, line.format, line.args[0], line.args[1], line.args[2], line.args[3]);
        std::size_t advance = length < 0 ? 0 : static_cast<std::size_t>(length);
        // With room 20 and a 50-character line, 19 characters and the terminator are written and
        // the cursor stops on the terminator, so later lines add nothing.
        if (advance > room - 1)
            advance = room - 1; // cut: the rest of the buffer is full
        // E.g. a 30-character warning in a shared buffer moves both cursors 30 bytes on.
        if (other.text.cursor == before)
            other.text.cursor += advance;
        sinks.text.cursor += advance;
    }

    // 2. The log stream; an error line is set apart by a blank line.
    if (sinks.log != nullptr) {
        if (isError)
            std::fputc('\n', sinks.log);
        const LineForm line = MakeLine(module, kind, location, message);
        std::fprintf(sinks.log, line.format, line.args[0], line.args[1], line.args[2], line.args[3]);
        std::fflush(sinks.log);
    }

    // 3. The message box.
    if (sinks.boxOwner != nullptr) {
        // The caption is "Map Error" with a module, else just "Error"; the box text puts a
        // non-empty location in brackets above the message.
        if (NonEmpty(module))
            std::snprintf(g_caption, sizeof g_caption, "%s %s", module, kind);
        else
            std::snprintf(g_caption, sizeof g_caption, "%s", kind);
        if (NonEmpty(location))
            std::snprintf(g_boxText, sizeof g_boxText, "[%s]\n\n%s", location, message);
        else
            std::snprintf(g_boxText, sizeof g_boxText, "%s", message);
        plat::ShowMessageBox(sinks.boxOwner, g_boxText, g_caption,
                             isError ? plat::kBoxIconStop : plat::kBoxIconExclamation);
    }
}

// Runs while the process exits: the recorded fatal error is reported through the error sinks.
void ExitHook()
{
    // Runs during exit, so the report goes through whatever error sinks are set at that time.
    if (g_pending.message[0] != '\0')
        ErrorLog::Error(g_pending.module, g_pending.location, g_pending.message);
}

void RegisterExitHook()
{
    if (!g_exitHookRegistered) {
        std::atexit(ExitHook);
        g_exitHookRegistered = true;
    }
}

// out must hold limit + 1 bytes; zeroing all of them before strncpy keeps the last one a
// terminator, so limit 3 with "abcdef" leaves "abc".
void CopyBounded(char* out, std::size_t limit, const char* text)
{
    std::memset(out, 0, limit + 1);
    if (text != nullptr)
        std::strncpy(out, text, limit);
}

// The reporter's Fatal does not come back here: it ends in an exit or a thrown CFatalError.
void OutOfMemoryHandler()
{
    if (g_allocationReporter != nullptr)
        g_allocationReporter->Fatal("Out of memory!");
    // No reporter (cannot happen while the handler is installed): let the allocation fail.
    throw std::bad_alloc();
}

} // namespace

CFatalError::CFatalError(const char* module, const char* location, const char* message)
    : std::runtime_error(message ? message : ""), module_(module ? module : ""), location_(location ? location : ""),
      message_(message ? message : "")
{}

namespace ErrorLog {

// Errors then go only to a message box owned by owner (none when null); the error text sink and
// log stream are switched off, warnings are untouched.
void SetErrorSinks(plat::WindowHandle owner)
{
    g_error.text = {};
    g_error.log = nullptr;
    g_error.boxOwner = owner;
}

plat::WindowHandle SetWindow(plat::WindowHandle window)
{
    plat::WindowHandle previous = g_fatalWindow;
    g_fatalWindow = window;
    return previous;
}

void SetFatalWindowTeardown(FatalWindowTeardown teardown) { g_teardown = teardown; }

// A null buffer or size 0 switches the kind's text sink off; otherwise the buffer starts as an
// empty text and lines are appended until size - 1 characters.
void SetTextSink(Kind kind, char* buffer, std::size_t size)
{
    KindSinks& sinks = kind == Kind::Warning ? g_warning : g_error;
    if (buffer == nullptr || size == 0) {
        sinks.text = {};
        return;
    }
    buffer[0] = '\0';
    sinks.text.cursor = buffer;
    sinks.text.end = buffer + size;
}

// Both kinds get the same buffer and start at the same cursor, which is what lets Report keep
// their lines in order.
void SetTextSink(char* buffer, std::size_t size)
{
    SetTextSink(Kind::Warning, buffer, size);
    SetTextSink(Kind::Error, buffer, size);
}

// Where the kind's next line will go, or null with no text sink.
const char* GetTextCursor(Kind kind) { return (kind == Kind::Warning ? g_warning : g_error).text.cursor; }

void SetLogStream(Kind kind, std::FILE* stream) { (kind == Kind::Warning ? g_warning : g_error).log = stream; }

void SetLogStream(std::FILE* stream)
{
    g_warning.log = stream;
    g_error.log = stream;
}

void SetBoxOwner(Kind kind, plat::WindowHandle owner)
{
    (kind == Kind::Warning ? g_warning : g_error).boxOwner = owner;
}

void Warning(const char* module, const char* location, const char* message)
{
    Report(g_warning, g_error, false, module, location, message);
}

void Error(const char* module, const char* location, const char* message)
{
    Report(g_error, g_warning, true, module, location, message);
}

// Unlike Warning and Error, which report a null message as an empty one, the Warn forms drop it.
void Warn(const char* module, const char* location, const char* message)
{
    if (message != nullptr)
        Warning(module, location, message);
}
void Warn(const char* module, const char* message) { Warn(module, nullptr, message); }
void Warn(const char* message) { Warn(nullptr, nullptr, message); }

// A null message is ignored; any other never returns normally.
void FatalError(const char* module, const char* location, const char* message)
{
    if (message == nullptr)
        return;
    FatalNoReturn(module, location, message);
}

// Copies the report into g_pending, cut to each field's limit, and ends by throwing or exiting.
void FatalNoReturn(const char* module, const char* location, const char* message)
{
    RegisterExitHook();
    CopyBounded(g_pending.module, kFatalModuleMax, module);
    CopyBounded(g_pending.location, kFatalLocationMax, location);
    CopyBounded(g_pending.message, kFatalMessageMax, message);

    // The pending record is cleared before the throw, so FatalPending answers false and the exit
    // hook stays silent for a caught fatal.
    if (g_fatalThrows) {
        CFatalError error(g_pending.module, g_pending.location, g_pending.message);
        g_pending = {};
        throw error;
    }
    // The report names the file being read before the location, unless the location is that file.
    if (!ReadingFiles().empty()) {
        const ReadingEntry& entry = ReadingFiles().back();
        // A report place describes itself at the time of the fatal error; a plain file entry gives
        // its stored name.
        const std::string file = entry.place != nullptr ? entry.place->Describe() : entry.file;
        // E.g. file units.txt with location Load gives "units.txt: Load", and an empty location
        // gives "units.txt"; the result is cut to kFatalLocationMax.
        const std::string where = g_pending.location;
        // (A file without a name says nothing of where.)
        if (!file.empty() && where.empty())
            CopyBounded(g_pending.location, kFatalLocationMax, file.c_str());
        else if (!file.empty() && where != file)
            CopyBounded(g_pending.location, kFatalLocationMax, (file + ": " + where).c_str());
    }

    if (g_fatalWindow != nullptr && g_teardown != nullptr) {
        plat::WindowHandle window = g_fatalWindow;
        int code = g_teardown(window);
        // exit runs the atexit hooks, so ExitHook reports the pending record after the teardown.
        std::exit(code);
    }
    std::exit(1);
}

void Fatal(const char* module, const char* location, const char* message) { FatalError(module, location, message); }
void Fatal(const char* module, const char* message) { FatalError(module, nullptr, message); }
void Fatal(const char* message) { FatalError(nullptr, nullptr, message); }

// A non-null source installs OutOfMemoryHandler once, keeping the handler it replaced; null puts
// that handler back. Either way the previous reporter is answered.
CErrorSource* SetOutOfMemoryReporter(CErrorSource* source)
{
    if (source == nullptr) {
        if (g_newHandlerInstalled) {
            std::set_new_handler(g_previousNewHandler);
            g_previousNewHandler = nullptr;
            g_newHandlerInstalled = false;
        }
    } else if (!g_newHandlerInstalled) {
        g_previousNewHandler = std::set_new_handler(OutOfMemoryHandler);
        g_newHandlerInstalled = true;
    }
    CErrorSource* previous = g_allocationReporter;
    g_allocationReporter = source;
    return previous;
}

bool FatalPending() { return g_pending.message[0] != '\0'; }

// A null name is pushed as an empty one, which FatalNoReturn leaves out of the location.
void PushReadingFile(const char* name) { ReadingFiles().push_back({name != nullptr ? name : "", nullptr}); }

void PushReportPlace(const ReportPlace* place) { ReadingFiles().push_back({std::string(), place}); }

void PopReadingFile()
{
    if (!ReadingFiles().empty())
        ReadingFiles().pop_back();
}

void SetFatalThrows(bool throws) { g_fatalThrows = throws; }
bool FatalThrows() { return g_fatalThrows; }

} // namespace ErrorLog

// link_ pointing at itself marks a source that never became the allocation reporter, so its
// destructor restores nothing.
CErrorSource::CErrorSource(const char* module, const char* location) : module_(module), location_(location), link_(this)
{
    RegisterExitHook();
}

CErrorSource::CErrorSource(const char* module, bool becomeAllocationReporter)
    : module_(module), location_(nullptr), link_(this)
{
    // link_ keeps the reporter this replaced; if that was null, the destructor clears the reporter
    // and removes the new handler.
    if (becomeAllocationReporter)
        link_ = ErrorLog::SetOutOfMemoryReporter(this);
    RegisterExitHook();
}

CErrorSource::~CErrorSource()
{
    if (link_ != this)
        ErrorLog::SetOutOfMemoryReporter(link_);
}

void CErrorSource::Fatal(const char* location, const char* message) const
{
    ErrorLog::FatalError(module_, location, message);
}
// The forms without a location use the one given at construction, null for the allocation-reporter
// constructor.
void CErrorSource::Fatal(const char* message) const { ErrorLog::FatalError(module_, location_, message); }
void CErrorSource::Warn(const char* location, const char* message) const { ErrorLog::Warn(module_, location, message); }
void CErrorSource::Warn(const char* message) const { ErrorLog::Warn(module_, location_, message); }
