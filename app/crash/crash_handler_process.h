#pragma once

#include <functional>

class ScopedRestore;

namespace appkit {
class View;
}

// The "-crashhandler" mode: the process that a crash starts. It waits up to 55 seconds for the
// crashed process's report, asks the user, and on "Report Bug" opens the bug page and uploads the
// report. Once answered, the crashed run's lock file goes, so the next start does not ask again.
// Main thread.

inline constexpr char kAbnormalTerminationCaption[] = "Abnormal Termination Detected";
inline constexpr int kReportTries = 12;
inline constexpr int kReportTryPauseMs = 5000;
// A report made this many seconds before the handler's start still belongs to this crash.
inline constexpr int kReportAgeSeconds = 11;

void RunCrashHandlerProcess();

// Asks whether to report the abnormal end ("Report Bug" / "No", which Escape also answers); true
// for "Report Bug". `owner` is the window's view the box belongs to, null for none.
bool ShowAbnormalTerminationBox(appkit::View* owner);

// The crash handling's pauses (between looks for the report, before the second question): a
// sleep of `ms` retried when interrupted, unless a test replaced it.
void PauseForCrashHandling(int ms);
ScopedRestore SetCrashHandlingPauseForTesting(std::function<void(int ms)> pause);
