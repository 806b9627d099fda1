#include "app/crash/crash_catching.h"

#include "app/crash/crash_reports.h"
#include "core/files/path.h"
#include "dictation/queue/received_load_marker.h"
#include "platform/crash/crash_signals.h"
#include "platform/prefs/preferences.h"

namespace {

// The program itself, whatever argv[0] says (it may be relative or changed).
constexpr char kOwnExecutable[] = "/proc/self/exe";
constexpr char kCrashHandlerArgument[] = "-crashhandler";

// A received file whose load was under way is marked first (its load may be what crashed, and is
// not tried again). Settings are written up to a second after they change; a crash writes what is
// still pending, so a change made just before it (the speed, a first start's marks) is there at
// the next start.
void WorkAfterCrash() {
  ReceivedLoadMarker::MarkCrashed();
  (void)prefs::FlushPending();
}

}  // namespace

int InstallCrashExceptionPort() {
  char folder[kPathSize];
  if (!GetCrashReportsFolder(folder))
    return -1;
  crash::CrashHandlerSetup setup{};
  setup.reportFolder = folder;
  setup.reportPrefix = kCrashReportProduct;
  setup.identity = ProgramReportIdentity();
  setup.handlerProgram = kOwnExecutable;
  setup.handlerArgument = kCrashHandlerArgument;
  setup.lastWork = WorkAfterCrash;
  return crash::InstallCrashHandler(setup);
}

void RemoveCrashExceptionPort() {
  crash::RemoveCrashHandler();
}
