/*
 * Finds a program's newest crash report in a folder and works out when reports were made. The
 * folder scan filters by name prefix and file type, then asks ReadReportTime for a moment, which
 * comes from the name of an ".ips" file or from the labelled lines of a text report. Both ways end
 * in ToLocalTime, so their results can be compared directly. A file that fails a step is passed
 * over and the scan goes on.
 */
#include "platform/crash/crash_report_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

using crash::kReportLineBytes;

constexpr int kMaxCandidates = 1000;

// One labelled line to look for. The first match fills it and sets `seen`, so a later line with
// the same label changes nothing.
struct Label {
  const char* name;
  char value[kReportLineBytes] = {};
  bool seen = false;
};

bool EndsWith(const char* text, const char* end) {
  const size_t length = strlen(text);
  const size_t endLength = strlen(end);
  return length >= endLength && strcmp(text + length - endLength, end) == 0;
}

// The value of a labelled line: after the label and white space, to the line's end without its
// trailing white space.
void TakeValue(const char* line, size_t labelLength, char (&out)[kReportLineBytes]) {
  const char* value = line + labelLength;
  while (*value == ' ' || *value == '\t')
    ++value;
  // Stops one byte short of the buffer to leave room for the terminator.
  size_t length = strnlen(value, kReportLineBytes - 1);
  while (length > 0 && (value[length - 1] == '\n' || value[length - 1] == '\r' ||
                        value[length - 1] == ' ' || value[length - 1] == '\t')) {
    --length;
  }
  memcpy(out, value, length);
  out[length] = 0;
}

bool ToLocalTime(int year, int month, int day, int hour, int minute, int second, time_t* when) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60 || year < 1900 || year > 9999) {
    return false;
  }
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // Lets mktime decide whether daylight saving time applies on that date.
  parts.tm_isdst = -1;
  const time_t value = mktime(&parts);
  if (value == time_t(-1))
    return false;
  *when = value;
  return true;
}

bool ReadTextReportTime(const char* path,
                        const char* product,
                        const crash::ReportIdentity& expected,
                        time_t* when) {
  FILE* file = fopen(path, "re");
  if (!file)
    return false;
  Label labels[] = {{"Process:"}, {"Path:"}, {"Identifier:"}, {"Version:"}, {"Date/Time:"}};
  char line[kReportLineBytes + 1];
  bool continuation = false;  // the rest of a line longer than the limit
  int seen = 0;
  while (seen < int(std::size(labels)) && fgets(line, sizeof line, file)) {
    const size_t length = strlen(line);
    const bool complete = length > 0 && line[length - 1] == '\n';
    // A piece without a line end is a whole line only at the end of the file. Otherwise the line
    // goes on, and this piece and the rest of the line are skipped, so text in the middle of a
    // long line is never taken for a label.
    const bool overLong = !complete && !feof(file);
    const bool skip = continuation || overLong;
    continuation = overLong;
    if (skip)
      continue;
    for (Label& label : labels) {
      const size_t labelLength = strlen(label.name);
      if (label.seen || strncmp(line, label.name, labelLength) != 0)
        continue;
      TakeValue(line, labelLength, label.value);
      label.seen = true;
      ++seen;
      break;
    }
  }
  fclose(file);
  for (const Label& label : labels) {
    if (!label.seen)
      return false;
  }
  // The process value is only searched, because the handler adds the process id to it, as in
  // "Tarvel [42]". The other three must match exactly.
  if (!strstr(labels[0].value, product) || strcmp(labels[1].value, expected.path) != 0 ||
      strcmp(labels[2].value, expected.identifier) != 0 ||
      strcmp(labels[3].value, expected.version) != 0) {
    return false;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (sscanf(labels[4].value, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) !=
      6) {
    return false;
  }
  return ToLocalTime(year, month, day, hour, minute, second, when);
}

}  // namespace

namespace crash {

bool ParseIpsNameTime(const char* fileName, const char* product, time_t* when) {
  const size_t productLength = strlen(product);
  // The name must go on after the product, since the parse below starts one character further,
  // past the separator.
  if (strncmp(fileName, product, productLength) != 0 || fileName[productLength] == 0)
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The widths split the unbroken time: "101112" gives 10, 11 and 12. Text after the seconds is
  // ignored.
  if (sscanf(fileName + productLength + 1, "%d-%d-%d-%2d%2d%2d", &year, &month, &day, &hour,
             &minute, &second) != 6) {
    return false;
  }
  return ToLocalTime(year, month, day, hour, minute, second, when);
}

bool ReadReportTime(const char* path,
                    const char* fileName,
                    const char* product,
                    const ReportIdentity& expected,
                    time_t* when) {
  if (EndsWith(fileName, ".ips"))
    return ParseIpsNameTime(fileName, product, when);
  return ReadTextReportTime(path, product, expected, when);
}

bool FindNewestReport(const char* folder,
                      const char* product,
                      const ReportIdentity& expected,
                      char* out,
                      size_t size) {
  // Leaves an empty string for a caller that gets false; a `size` of 0 means `out` is not touched.
  if (size > 0)
    out[0] = 0;
  DIR* listing = opendir(folder);
  if (!listing)
    return false;
  bool found = false;
  time_t newest = 0;
  int candidates = 0;
  const size_t productLength = strlen(product);
  while (const dirent* entry = readdir(listing)) {
    // Only files that gave a time count towards this limit, so unrelated files do not use it up.
    if (candidates >= kMaxCandidates)
      break;
    if (strncmp(entry->d_name, product, productLength) != 0)
      continue;
    char path[4096];
    if (snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= int(sizeof path))
      continue;
    struct stat info {};
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    time_t when = 0;
    if (!ReadReportTime(path, entry->d_name, product, expected, &when))
      continue;
    ++candidates;
    if (found && when < newest)
      continue;
    // A path that does not fit `out` is passed over before `newest` changes, so an older report
    // with a shorter path can still be returned.
    if (strlen(path) >= size)
      continue;
    memcpy(out, path, strlen(path) + 1);
    newest = when;
    found = true;
  }
  closedir(listing);
  return found;
}

time_t ReportCreationTime(const char* path) {
  struct statx info {};
  if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_MTIME, &info) != 0)
    return 0;
  // statx can succeed without filling every requested field; the mask tells which ones hold a
  // value.
  if (info.stx_mask & STATX_BTIME)
    return time_t(info.stx_btime.tv_sec);
  if (info.stx_mask & STATX_MTIME)
    return time_t(info.stx_mtime.tv_sec);
  return 0;
}

}  // namespace crash
