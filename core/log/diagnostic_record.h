#pragma once

#include <cstddef>

#include "core/text/long_string.h"

// The diagnostic record: the last unexpected condition the program met, kept in the settings
// group "RDF" ("ID", "Time", "Thread", "CallStack") so that a later bug report can carry it. Any
// thread.

inline constexpr char kDiagnosticRecordKey[] = "RDF";
inline constexpr size_t kDiagnosticQuerySize = 260;

// Stores `text` (or "Unknown" when null or empty) with the time, the calling thread's tag
// ("Unnamed" when it has none) and its call stack of at most 6 frames below the logging frames.
void RecordDiagnosticRecord(const char* text);
// printf-style front end of RecordDiagnosticRecord.
void LogDiagnosticf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The calling thread's call stack into `out`: frame 0 and the logging frames above the caller
// skipped, then at most `limit` frames (all when 0), one per line. With `withHeader`, framed by
// "Stack Dump Begin for Thread..." and "Stack Dump Complete" banners. False with fewer than 2
// frames.
bool CaptureCallStack(int limit, LLongString* out, bool withHeader);

// The "rdf" value of a bug page: empty while the record's "Time" is absent or 0; otherwise
// "id=<ID>&th=<Thread>&cs=<CallStack>" (each value escaped, at most 259 bytes), escaped once more.
void BuildDiagnosticRecordQuery(char (&out)[kDiagnosticQuerySize]);
