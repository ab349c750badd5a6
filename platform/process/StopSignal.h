#pragma once
// The end the system asks for. SIGTERM, SIGINT (Ctrl+C) and SIGHUP (the terminal closed; left
// ignored when the program started with it ignored, as under nohup) set a flag that the main loop and
// the script interpreter read: the main loop closes the main window (the settings are saved, the level is
// torn down) and the program returns; a script that has not returned ends the process at its next
// check. Whatever state reaches neither in time (a long load, a dialog's own loop) is ended by a
// grace timer armed with the flag. The exit status is 128 plus the signal's number (143 for SIGTERM,
// 130 for SIGINT, 129 for SIGHUP), as a shell reports a death by that signal; a second signal ends the process at once.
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
// Flushes the standard streams and ends the process with StopExitCode(), running no destructors.
[[noreturn]] void EndOnStop();
// Ignores SIGXFSZ (once; every writer of files calls it before its first write).
void IgnoreFileSizeSignal();

// For tests: a stop as the signal would set it, without the timer; and its clearing.
void RequestStopForTest(int signal);
void ClearStopForTest();

} // namespace plat
