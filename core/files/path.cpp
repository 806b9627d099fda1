#include "core/files/path.h"

#include <cstdio>
#include <cstring>

#include "core/files/file_system.h"

namespace {

const char* OrEmpty(const char* text) {
  return text ? text : "";
}

// Index of the last separator of `path`, or -1.
ptrdiff_t LastSeparator(const char* path) {
  ptrdiff_t last = -1;
  for (ptrdiff_t i = 0; path[i]; ++i) {
    if (IsPathSeparator(path[i]))
      last = i;
  }
  return last;
}

// Copies `count` bytes of `source` to `out` (the two may overlap) and terminates, keeping at most
// kPathMaxChars characters.
void StoreBytes(char* out, const char* source, size_t count) {
  if (count > kPathMaxChars)
    count = kPathMaxChars;
  memmove(out, source, count);
  out[count] = 0;
}

// Appends `text` behind `length` characters of `out`; returns the new length.
size_t AppendBounded(char* out, size_t length, const char* text) {
  for (; *text && length < kPathMaxChars; ++text)
    out[length++] = *text;
  out[length] = 0;
  return length;
}

}  // namespace

size_t PathJoin(char* out, const char* folder, const char* name, const char* extension) {
  folder = OrEmpty(folder);
  size_t length = strnlen(folder, kJoinFolderMaxChars);
  memmove(out, folder, length);
  if (length > 0 && !IsPathSeparator(out[length - 1]))
    out[length++] = '/';
  out[length] = 0;
  length = AppendBounded(out, length, OrEmpty(name));
  return AppendBounded(out, length, OrEmpty(extension));
}

char* PathMakeUnique(char* out, const char* folder, const char* name, const char* extension) {
  name = OrEmpty(name);
  extension = OrEmpty(extension);
  PathJoin(out, folder, name, extension);
  char base[kPathSize];
  PathJoin(base, folder, "", "");
  size_t baseLength = strlen(base);
  for (unsigned counter = 0; FileExists(out); ++counter) {
    char suffix[16];
    int suffixLength = snprintf(suffix, sizeof suffix, "_%u", counter);
    // Keep the number: shorten the name when name, number and extension would not all fit, or the
    // same cut path would come back for ever.
    size_t room = kPathMaxChars - baseLength;
    size_t fixed = size_t(suffixLength) + strlen(extension);
    if (fixed > room)
      return out;  // no unique name of this form fits
    size_t nameLength = strnlen(name, room - fixed);
    char candidate[kPathSize];
    memcpy(candidate, name, nameLength);
    memcpy(candidate + nameLength, suffix, size_t(suffixLength) + 1);
    PathJoin(out, folder, candidate, extension);
  }
  return out;
}

void PathGetFolder(char* out, const char* path) {
  path = OrEmpty(path);
  ptrdiff_t last = LastSeparator(path);
  if (last <= 0) {
    StoreBytes(out, path[0] == '/' ? "/" : "", path[0] == '/' ? 1 : 0);
    return;
  }
  StoreBytes(out, path, size_t(last));
}

void PathGetRoot(char* out, const char* path) {
  path = OrEmpty(path);
  size_t length = strlen(path);
  for (size_t i = 2; i < length; ++i) {
    if (IsPathSeparator(path[i])) {
      length = i;
      break;
    }
  }
  StoreBytes(out, path, length);
}

void PathGetFileName(char* out, const char* path) {
  path = OrEmpty(path);
  const char* name = path + LastSeparator(path) + 1;
  StoreBytes(out, name, strlen(name));
}

void PathGetExtension(char* out, const char* path) {
  path = OrEmpty(path);
  const char* dot = strrchr(path + LastSeparator(path) + 1, '.');
  if (!dot)
    dot = path + strlen(path);
  StoreBytes(out, dot, strlen(dot));
}

void PathGetFileTitle(char* out, const char* path) {
  PathGetFileName(out, path);
  char* dot = strrchr(out, '.');
  if (dot && dot != out)
    *dot = 0;
}

void PathChangeExtension(char* out, const char* path, const char* extension) {
  path = OrEmpty(path);
  StoreBytes(out, path, strlen(path));
  char* dot = strrchr(out + LastSeparator(out) + 1, '.');
  size_t length = (dot && dot != out) ? size_t(dot - out) : strlen(out);
  out[length] = 0;
  AppendBounded(out, length, OrEmpty(extension));
}

int CheckFileName(const char* name) {
  name = OrEmpty(name);
  if (!name[0])
    return kFileNameEmpty;
  if (strlen(name) > kPathMaxChars)
    return kFileNameTooLong;
  if (name[0] == '.')
    return kFileNameLeadingDot;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32)
      return kFileNameControlChar;
    if (c == ':' || c == '\\' || c == '/')
      return kFileNameSeparator;
  }
  return kFileNameOk;
}

bool PathToSafeFileName(const char* in, char* out) {
  size_t length = 0;
  for (const char* p = OrEmpty(in); *p && length < kPathMaxChars; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == ':' || c == '\\' || c == '/')
      continue;
    if (c == '.' && length == 0)
      continue;
    out[length++] = char(c);
  }
  out[length] = 0;
  return length > 0;
}

void QuoteForShell(const char* in, char* out) {
  size_t length = 0;
  for (const char* p = OrEmpty(in); *p; ++p) {
    bool escaped = *p == '`' || *p == '"';
    if (length + (escaped ? 2 : 1) > kPathMaxChars)
      break;
    if (escaped)
      out[length++] = '\\';
    out[length++] = *p;
  }
  out[length] = 0;
}
