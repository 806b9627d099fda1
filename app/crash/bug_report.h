#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/long_string.h"

class LWindow;

// The maker's bug page, opened in the user's browser with what helps the developers: the install
// id, the memory figures and system details, the diagnostic record and, after a crash, the name
// under which the crash report is uploaded. Main thread.

inline constexpr char kBugPagePath[] = "/software/bug.html";
inline constexpr size_t kBugPageUrlSize = 8193;
inline constexpr size_t kBugReportDataLimit = 8192;

// The data text: "dump=<upload name>&" when there is a name, then
// "memfrhp=<available MB>&memfrlg=<free MB>" and the system details.
void BuildBugReportExtras(LLongString* text,
                          const char* uploadName,
                          int64_t availableMb,
                          int64_t freeMb);

// The name a crash report is uploaded under and that the bug page names: the report file's own
// name ("Tarvel_<YYYY-MM-DD-hhmmss>.crash"), so the page and the upload point at the file written.
std::string CrashUploadName(const char* reportPath);

// The bug page's address on the maker's web host, with the program, its version, the system and
// its kernel's version ("Linux601"), the install id, the escaped data of BuildBugReportExtras and
// the diagnostic record.
std::string BuildBugPageUrl(const char* uploadName);

// The query that the main window's "Send Bug Report" appends to its page:
// "?iid=...&data=...&rdf=..." (no crash report).
std::string BugReportQueryText();

// Opens the bug page; when `lookForReport` and a crash report is found, the page names its upload
// and the report is uploaded under a progress window over `owner` (null: none), then deleted.
void SendBugReport(bool lookForReport, LWindow* owner);
