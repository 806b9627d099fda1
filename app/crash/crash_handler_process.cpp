#include "app/crash/crash_handler_process.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>

#include "app/crash/bug_report.h"
#include "app/crash/crash_reports.h"
#include "app/crash/run_marker.h"
#include "core/files/path.h"
#include "gui/messages/message_box.h"
#include "platform/crash/crash_report_reader.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr char kAbnormalTerminationText[] =
    "Oops! Tarvel had an abnormal termination. Help us fix this problem by clicking 'Report Bug' "
    "below and entering a bug report for our developers.\r\n\r\nWe appreciate your help!";

std::function<void(int)> g_pause;

// A report belongs to this crash when it was made after the handler started, or shortly before.
bool FindThisCrashReport(time_t start) {
  char report[kPathSize];
  if (!FindNewestCrashReport(report))
    return false;
  const time_t made = crash::ReportCreationTime(report);
  return made >= start || start - made < kReportAgeSeconds;
}

}  // namespace

void PauseForCrashHandling(int ms) {
  if (g_pause) {
    g_pause(ms);
    return;
  }
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

ScopedRestore SetCrashHandlingPauseForTesting(std::function<void(int ms)> pause) {
  g_pause = std::move(pause);
  return ScopedRestore([] { g_pause = nullptr; });
}

bool ShowAbnormalTerminationBox(appkit::View* owner) {
  LMessageBox box(owner, kAbnormalTerminationText, kAbnormalTerminationCaption);
  CopyMessageBoxText(box.button1, "Report Bug");
  CopyMessageBoxText(box.button2, "No");
  box.escapeButton = 2;  // Escape sends nothing
  return box.Run() == 1;
}

void RunCrashHandlerProcess() {
  const time_t start = time(nullptr);
  // Read while the crashed run's file is surely its own, before the wait for the report.
  char lockPath[kRunLockPathSize];
  uint8_t crashedRun[kRunMarkerBytes];
  const bool marked = BuildRunLockPath(lockPath) && ReadRunMarkerFile(lockPath, crashedRun);
  // A start that comes while this handler waits or asks leaves the question about this crash to
  // it.
  std::optional<CrashQuestionClaim> claim;
  if (marked)
    claim.emplace(lockPath, crashedRun);
  bool found = false;
  for (int attempt = 0; attempt < kReportTries && !found; ++attempt) {
    if (attempt > 0)
      PauseForCrashHandling(kReportTryPauseMs);
    found = FindThisCrashReport(start);
  }
  const bool report = ShowAbnormalTerminationBox(nullptr);
  // Answered: the next start does not ask about this crash again.
  if (marked)
    ForgetAnsweredAbnormalEnd(lockPath, crashedRun);
  claim.reset();
  if (report)
    SendBugReport(found, nullptr);
}
