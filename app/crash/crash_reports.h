#pragma once

#include "core/files/path.h"
#include "platform/crash/crash_signals.h"

// Where this program's crash reports go and how they name it. Any thread.

inline constexpr char kCrashReportProduct[] = "Tarvel";
inline constexpr char kCrashReportsFolderName[] = "CrashReports";

// The reports' folder: "CrashReports" in the program's application-data folder (the folder is not
// made). False, and `out` empty, when there is no application-data folder.
[[nodiscard]] bool GetCrashReportsFolder(char (&out)[kPathSize]);

// The identity that this program's reports carry: the product name, the executable's path, the
// bundle identifier and the program's version. The texts live as long as the process.
crash::ReportIdentity ProgramReportIdentity();

// The newest report of this program in the reports' folder, its path into `out`. False when there
// is none.
[[nodiscard]] bool FindNewestCrashReport(char (&out)[kPathSize]);
