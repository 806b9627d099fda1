#pragma once

#include <cstddef>
#include <ctime>

#include "platform/crash/crash_signals.h"

namespace crash {

// Reading crash reports back: the reports the handler writes (text with labelled lines) and
// reports named "<product>_YYYY-MM-DD-hhmmss..." with the extension ".ips", whose time is in their
// name. Stateless; any thread.

// Lines longer than this many bytes (their end included) are not read as labelled lines.
inline constexpr size_t kReportLineBytes = 260;

// The moment a report stands for, when it is one of this program's: for a ".ips" file the time in
// its name; for any other file the "Date/Time:" of a text whose "Process:" contains `product` and
// whose "Path:", "Identifier:" and "Version:" equal those of `expected`. `fileName` is the file's
// name without folder. False when it is no candidate (or cannot be read).
bool ReadReportTime(const char* path,
                    const char* fileName,
                    const char* product,
                    const ReportIdentity& expected,
                    time_t* when);

// The time in a ".ips" report's name: the text after the product name and one separator parsed as
// "YYYY-MM-DD-hhmmss" (local time). False when the name holds no such time.
bool ParseIpsNameTime(const char* fileName, const char* product, time_t* when);

// The newest report of `folder` whose name begins with `product` (ReadReportTime), its path into
// `out` (`size` bytes); of two with the same time the one met last. False when there is none.
bool FindNewestReport(const char* folder,
                      const char* product,
                      const ReportIdentity& expected,
                      char* out,
                      size_t size);

// When the file was made: its birth time where the file system keeps one, else its modification
// time; 0 when neither can be read.
time_t ReportCreationTime(const char* path);

}  // namespace crash
