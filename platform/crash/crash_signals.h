#pragma once

#include <cstddef>

namespace crash {

// Catching the program's own crashes: SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT (an abort, a
// library's failed assertion among them), SIGTRAP and SIGSYS are handled on an alternate signal
// stack where the crashing thread has one (so a stack overflow is caught too). The handler does
// only async-signal-safe work: it writes a report file (mode 0600) into the prepared folder (into
// room that this process set aside there, so that a full disk still gets a whole report), starts
// the prepared handler program (a child on a stack set aside at installation that replaces itself
// by execve, with the standard streams as its only open descriptors and no signal blocked), then
// restores the default action and raises the signal again, so the process still ends by it. One
// crash is handled per process: a thread that crashes while another thread's crash is handled
// waits for that handling to end the process.
//
// The handling is bounded from its start by an alarm whose default action ends the process: a
// crashed process can hold a lock that the handling needs (the loader's lock, which reading the
// stack takes: the stack is then left out of the report after a few seconds). The setup's
// `lastWork`, the one exception to the async-signal-safe rule, runs after the report is written
// and the handler started, to save what the program has not yet written, under an alarm of
// kLastWorkSeconds.

// What a report names the program by; the report reader compares these fields.
struct ReportIdentity {
  const char* process;     // "Process:", the program's name
  const char* path;        // "Path:", the absolute executable path
  const char* identifier;  // "Identifier:", the bundle identifier
  const char* version;     // "Version:"
};

struct CrashHandlerSetup {
  const char* reportFolder;  // made 0700 when missing
  const char* reportPrefix;  // the report's name: prefix, '_', local date and time, ".crash"
  ReportIdentity identity;
  // The handler program and its one argument, started after the report is written; a null
  // program starts nothing.
  const char* handlerProgram;
  const char* handlerArgument;
  // Best-effort saving after the report and the handler; null for none.
  void (*lastWork)();
};

inline constexpr unsigned kLastWorkSeconds = 3;

// Prepares the texts, the folder, the local-time offset and the backtrace machinery, gives the
// calling thread an alternate stack and installs the handlers. 0 when they are in place, else the
// errno of the failing call (the program then runs on without crash catching). Main thread.
[[nodiscard]] int InstallCrashHandler(const CrashHandlerSetup& setup);
// Puts back the default actions (the prepared texts stay).
void RemoveCrashHandler();

// Gives the calling thread an alternate signal stack unless it has one; false when none could be
// made. ReleaseAlternateStack frees one that this call made, at the thread's end.
bool InstallAlternateStack();
void ReleaseAlternateStack();

// The report name for a moment: "<prefix>_YYYY-MM-DD-hhmmss.crash" with the broken-down time
// (local time in the report), into `out` (`size` bytes). Async-signal-safe.
void FormatReportName(char* out,
                      size_t size,
                      const char* prefix,
                      int year,
                      int month,
                      int day,
                      int hour,
                      int minute,
                      int second);

}  // namespace crash
