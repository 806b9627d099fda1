/*
 * Works out the crash reports' folder and identity, and finds the newest report by searching that
 * folder with that identity.
 */
#include "app/crash/crash_reports.h"

#include <cstdio>

#include "app/shell/program_arguments.h"
#include "core/files/app_folders.h"
#include "platform/crash/crash_report_reader.h"
#include "platform/system/bundle.h"

bool GetCrashReportsFolder(char (&out)[kPathSize]) {
  char support[kPathSize];
  // snprintf returns the length it needed, so a result of the buffer's size or more means a cut
  // path, which counts as failure.
  if (!GetAppSupportFolder(support) ||
      snprintf(out, sizeof out, "%s/%s", support, kCrashReportsFolderName) >= int(sizeof out)) {
    out[0] = 0;
    return false;
  }
  return true;
}

crash::ReportIdentity ProgramReportIdentity() {
  // The executable is looked up every time: tests move it.
  static thread_local char executable[kPathSize];
  // The buffer is static so that the path outlives the call, and thread_local so that threads do
  // not overwrite each other's.
  if (!sys::GetExecutablePath(executable, sizeof executable))
    executable[0] = 0;
  return crash::ReportIdentity{kCrashReportProduct, executable, sys::kBundleIdentifier,
                               ProgramVersion()};
}

bool FindNewestCrashReport(char (&out)[kPathSize]) {
  char folder[kPathSize];
  if (!GetCrashReportsFolder(folder)) {
    out[0] = 0;
    return false;
  }
  return crash::FindNewestReport(folder, kCrashReportProduct, ProgramReportIdentity(), out,
                                 sizeof out);
}
