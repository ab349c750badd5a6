#pragma once
// The end the system asks for. SIGTERM, SIGINT (Ctrl+C) and SIGHUP (the terminal closed; left
// ignored when the program started with it ignored, as under nohup) set a flag that the main loop and
// the script interpreter read: the main loop closes the main window (the settings are saved, the level is
// torn down) and the program returns; a script that has not returned ends the process at its next
// check. Whatever state reaches neither in time (a long load, a dialog's own loop) is ended by a
// grace timer armed with the flag. The exit status is 128 plus the signal's number (143 for SIGTERM,
// 130 for SIGINT, 129 for SIGHUP), as a shell reports a death by that signal. A stop signal after the
// first changes nothing: the end already under way goes on (a closed terminal sends SIGHUP twice a few
// milliseconds apart, and the first one's leave writes the save and the settings after that), bounded by
// the first one's timer, and the status stays the first one's.
//
// A file written beside its target and then renamed over it is named to a TemporaryFileGuard while it
// may exist: an end that cuts its write short (the grace timer, a script's check) removes it first.
//
// SIGXFSZ is ignored, so that a write over the file-size limit fails with EFBIG and is reported as a
// full disk is, instead of killing the process without a word.

namespace plat {

// The grace between the signal and the forced end, in milliseconds.
inline constexpr int kStopGraceMilliseconds = 800;

// Installs the handlers of SIGTERM, SIGINT and SIGHUP (unless ignored) and the grace timer's; ignores SIGXFSZ. Call before
// anything else installs handlers of its own (SDL keeps an installed handler).
void InstallStopSignals();
// A signal asked the program to end (a relaxed read: cheap enough for a loop).
bool StopRequested();
// The exit status the program ends with after the signal (0 when none came).
int StopExitCode();
// Removes the guarded temporary files, flushes the standard streams and ends the process with
// StopExitCode(), running no destructors.
[[noreturn]] void EndOnStop();
// Ignores SIGXFSZ (once; every writer of files calls it before its first write).
void IgnoreFileSizeSignal();

// While it lives, an end on a stop removes the file at `path` (a temporary that a rename makes the
// target): made before the file is created, let go once it is renamed or removed. A few are guarded at
// once (a path too long, or more at once, goes unguarded); the path is copied.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(const char* path);
    ~TemporaryFileGuard() { Release(); }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
    // Lets the file go before the guard's end (once it is renamed or removed).
    void Release();

private:
    int slot_ = -1;
};

// For tests: a stop as the signal would set it, without the timer; and its clearing.
void RequestStopForTest(int signal);
void ClearStopForTest();

} // namespace plat
