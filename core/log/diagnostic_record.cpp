/*
 * Keeps one diagnostic record in the user settings and turns it into text for a URL query. Logging
 * formats a message, captures a short call stack and stores both with the time and the thread's
 * name, each record overwriting the one before. The query builder later reads the stored values
 * back, so the settings are the only link between the two halves.
 */
#include "core/log/diagnostic_record.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/settings/settings_registry.h"
#include "core/text/url_escape.h"
#include "core/threads/thread_tag_table.h"

namespace {

constexpr int kRecordFrames = 6;
constexpr int kMaxFrames = 128;
// Leaves room for the terminator in the output buffer.
constexpr uint64_t kQueryStageLimit = kDiagnosticQuerySize - 1;

// Frames of the logging functions themselves, which a record's call stack leaves out.
bool IsLoggingFrame(const char* frame) {
  // Matches anywhere in the symbol text, with case, so any frame whose text contains "Log"
  // qualifies.
  return strstr(frame, "LDebug") || strstr(frame, "Log") || strstr(frame, "CaptureCallStack") ||
         strstr(frame, "RecordDiagnosticRecord");
}

void AppendBanner(LLongString* out, const char* line) {
  const char dashes[] = "---------------------------------------------";  // 45
  out->AppendFormat("%s\n%s\n%s\n", dashes, line, dashes);
}

}  // namespace

// A `limit` of 0 means no limit. `out` is emptied first, so a false return leaves it empty.
bool CaptureCallStack(int limit, LLongString* out, bool withHeader) {
  out->Empty();
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  if (count < 2)
    return false;
  char** symbols = backtrace_symbols(frames, count);
  if (!symbols)
    return false;
  char banner[64];
  if (withHeader) {
    char tag[ThreadTagTable::kTagLength + 1] = {};
    const uint32_t self = static_cast<uint32_t>(gettid());
    // On Linux the main thread's ID equals the process ID.
    if (gettid() == getpid())
      snprintf(banner, sizeof banner, "Stack Dump Begin for Thread: %s", "MAIN");
    else if (ThreadTagTable::Find(self, tag))
      snprintf(banner, sizeof banner, "Stack Dump Begin for Thread: %s", tag);
    else
      snprintf(banner, sizeof banner, "Stack Dump Begin for Thread ID: %u", self);
    AppendBanner(out, banner);
  }
  // Frame 0 is this function itself. Only the unbroken run of logging frames after it is skipped;
  // one further down stays in.
  int first = 1;
  while (first < count && IsLoggingFrame(symbols[first]))
    ++first;
  int taken = 0;
  for (int i = first; i < count && (limit == 0 || taken < limit); ++i, ++taken) {
    if (taken > 0)
      out->Append("\n");
    out->Append(symbols[i]);
  }
  // The strings live in the same block as the pointer array, so this one call frees them all.
  free(symbols);
  if (withHeader) {
    out->Append("\n");
    AppendBanner(out, "Stack Dump Complete");
  }
  out->Terminate();
  return true;
}

void RecordDiagnosticRecord(const char* text) {
  const char* id = text && *text ? text : "Unknown";
  char now[32];
  snprintf(now, sizeof now, "%lld", static_cast<long long>(time(nullptr)));
  char tag[ThreadTagTable::kTagLength + 1] = {};
  const char* thread = ThreadTagTable::Find(static_cast<uint32_t>(gettid()), tag) ? tag : "Unnamed";
  LLongString stack;
  if (!CaptureCallStack(kRecordFrames, &stack, false))
    stack.AssignCString("");
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "ID", id);
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Time", now);
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "Thread", thread);
  SettingsRegistry::SetUserString(kDiagnosticRecordKey, "CallStack", stack.c_str());
}

void LogDiagnosticf(const char* format, ...) {
  char first[260];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`; a second pass over the same arguments needs its own copy.
  va_copy(again, args);
  const int length = vsnprintf(first, sizeof first, format, args);
  va_end(args);
  // vsnprintf returns the full length without the terminator: 259 fits into the 260 bytes, 260
  // does not.
  if (length < 0 || size_t(length) < sizeof first) {
    va_end(again);
    RecordDiagnosticRecord(length < 0 ? nullptr : first);
    return;
  }
  char* whole = static_cast<char*>(malloc(size_t(length) + 1));
  if (whole)
    vsnprintf(whole, size_t(length) + 1, format, again);
  va_end(again);
  // If memory ran out, the cut text of 259 characters is recorded instead.
  RecordDiagnosticRecord(whole ? whole : first);
  free(whole);
}

void BuildDiagnosticRecordQuery(char (&out)[kDiagnosticQuerySize]) {
  out[0] = 0;
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kDiagnosticRecordKey, "Time", "0", value);
  // A missing or zero time means that there is no record, and the query stays empty.
  if (strtoll(value, nullptr, 10) == 0)
    return;
  const struct {
    const char* prefix;
    const char* name;
  } parts[] = {{"id=", "ID"}, {"&th=", "Thread"}, {"&cs=", "CallStack"}};
  LLongString inner;
  for (const auto& part : parts) {
    SettingsRegistry::GetUserString(kDiagnosticRecordKey, part.name, "", value);
    // Stops before a prefix that would not fit whole. The call stack, usually the longest value,
    // comes last, so the ID and thread get their space first.
    if (inner.Length() + strlen(part.prefix) > kQueryStageLimit)
      break;
    inner.Append(part.prefix);
    AppendUrlEncodedUpTo(&inner, value, kQueryStageLimit);
  }
  LLongString escaped;
  // The second encoding covers the joined text, including the '&' and '=' between the parts, so
  // the whole record can travel as one value. The limit applies again because encoding can
  // lengthen the text.
  AppendUrlEncodedUpTo(&escaped, inner.c_str(), kQueryStageLimit);
  snprintf(out, sizeof out, "%s", escaped.c_str());
}
