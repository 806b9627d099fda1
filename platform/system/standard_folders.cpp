#include "platform/system/standard_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sys {
namespace {

// Room for any path the kernel accepts; results are checked against the caller's size at the end.
constexpr size_t kWorkSize = PATH_MAX;

bool FailFolder(char* out, size_t size) {
  if (size > 0)
    out[0] = 0;
  return false;
}

// Copies `text` into `out` without trailing slashes (the root "/" stays). False when it does not
// fit.
bool Store(char* out, size_t size, const char* text) {
  size_t length = strlen(text);
  while (length > 1 && text[length - 1] == '/')
    --length;
  if (length == 0 || length + 1 > size)
    return FailFolder(out, size);
  memcpy(out, text, length);
  out[length] = 0;
  return true;
}

bool IsAbsolute(const char* path) {
  return path && path[0] == '/';
}

// An XDG base directory: the variable when it holds an absolute path (relative ones are invalid and
// ignored, as the base-directory rules say), else the home folder joined with `homeRelative`.
bool BaseDirectory(const char* variable, const char* homeRelative, char* out, size_t size) {
  const char* value = getenv(variable);
  if (IsAbsolute(value))
    return Store(out, size, value);
  char home[kWorkSize];
  if (!GetHomeFolder(home, sizeof home))
    return FailFolder(out, size);
  char joined[kWorkSize];
  if (snprintf(joined, sizeof joined, "%s/%s", home, homeRelative) >= int(sizeof joined))
    return FailFolder(out, size);
  return Store(out, size, joined);
}

// Reads one "NAME=value" line of the user-dirs file. The value is double-quoted and either starts
// with "$HOME" (followed by "/" or the closing quote) or is absolute; a backslash takes the next
// character literally. True with the expanded path in `out` when the line names `key`.
bool ParseUserDirLine(const char* line, const char* key, const char* home, char* out, size_t size) {
  while (*line == ' ' || *line == '\t')
    ++line;
  size_t keyLength = strlen(key);
  if (strncmp(line, key, keyLength) != 0)
    return false;
  line += keyLength;
  while (*line == ' ' || *line == '\t')
    ++line;
  if (*line++ != '=')
    return false;
  while (*line == ' ' || *line == '\t')
    ++line;
  if (*line++ != '"')
    return false;

  char value[kWorkSize];
  size_t length = 0;
  if (strncmp(line, "$HOME", 5) == 0 && (line[5] == '/' || line[5] == '"')) {
    length = strlen(home);
    if (length >= sizeof value)
      return false;
    memcpy(value, home, length);
    line += 5;
  } else if (*line != '/') {
    return false;
  }
  for (; *line && *line != '"'; ++line) {
    if (*line == '\\' && line[1])
      ++line;
    if (length + 1 >= sizeof value)
      return false;
    value[length++] = *line;
  }
  if (*line != '"')
    return false;
  value[length] = 0;
  return Store(out, size, value);
}

// A folder of the XDG user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs); the last line naming the
// key wins, as when the shell sources the file.
bool UserDirectory(const char* key, char* out, size_t size) {
  char home[kWorkSize];
  char config[kWorkSize];
  if (!GetHomeFolder(home, sizeof home) ||
      !BaseDirectory("XDG_CONFIG_HOME", ".config", config, sizeof config))
    return FailFolder(out, size);
  char file[kWorkSize];
  if (snprintf(file, sizeof file, "%s/user-dirs.dirs", config) >= int(sizeof file))
    return FailFolder(out, size);
  FILE* stream = fopen(file, "re");
  if (!stream)
    return FailFolder(out, size);
  bool found = false;
  char line[kWorkSize + 64];
  char value[kWorkSize];
  char last[kWorkSize];
  while (fgets(line, sizeof line, stream)) {
    if (ParseUserDirLine(line, key, home, value, sizeof value)) {
      memcpy(last, value, strlen(value) + 1);
      found = true;
    }
  }
  fclose(stream);
  return found ? Store(out, size, last) : FailFolder(out, size);
}

}  // namespace

bool GetHomeFolder(char* out, size_t size) {
  const char* home = getenv("HOME");
  if (IsAbsolute(home))
    return Store(out, size, home);
  struct passwd entry;
  struct passwd* result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) != 0 || !result ||
      !IsAbsolute(result->pw_dir))
    return FailFolder(out, size);
  return Store(out, size, result->pw_dir);
}

bool SearchPathForDirectory(int directoryId, char* out, size_t size) {
  switch (directoryId) {
    case kApplicationDirectory: {
      char home[kWorkSize];
      char joined[kWorkSize];
      if (!GetHomeFolder(home, sizeof home) ||
          snprintf(joined, sizeof joined, "%s/Applications", home) >= int(sizeof joined))
        return FailFolder(out, size);
      return Store(out, size, joined);
    }
    case kDocumentDirectory:
      return UserDirectory("XDG_DOCUMENTS_DIR", out, size);
    case kCachesDirectory:
      return BaseDirectory("XDG_CACHE_HOME", ".cache", out, size);
    case kApplicationSupportDirectory:
      return BaseDirectory("XDG_DATA_HOME", ".local/share", out, size);
    case kDownloadsDirectory:
      return UserDirectory("XDG_DOWNLOAD_DIR", out, size);
    case kMusicDirectory:
      return UserDirectory("XDG_MUSIC_DIR", out, size);
    default:
      return FailFolder(out, size);
  }
}

}  // namespace sys
