#include "app/crash/crash_catching.h"

#include "app/crash/crash_reports.h"
#include "core/files/path.h"
#include "platform/crash/crash_signals.h"

namespace {

// The program itself, whatever argv[0] says (it may be relative or changed).
constexpr char kOwnExecutable[] = "/proc/self/exe";
constexpr char kCrashHandlerArgument[] = "-crashhandler";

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
  return crash::InstallCrashHandler(setup);
}

void RemoveCrashExceptionPort() {
  crash::RemoveCrashHandler();
}
