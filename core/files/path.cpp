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
// kPathMaxChars characters. False when bytes were left out.
bool StoreBytes(char* out, const char* source, size_t count) {
  bool whole = count <= kPathMaxChars;
  if (!whole)
    count = kPathMaxChars;
  memmove(out, source, count);
  out[count] = 0;
  return whole;
}

// Appends `text` behind `length` characters of `out`, keeping at most kPathMaxChars; false when
// characters were left out.
bool AppendBounded(char* out, size_t& length, const char* text) {
  for (; *text && length < kPathMaxChars; ++text)
    out[length++] = *text;
  out[length] = 0;
  return !*text;
}

}  // namespace

bool PathJoin(char (&out)[kPathSize], const char* folder, const char* name, const char* extension) {
  folder = OrEmpty(folder);
  size_t length = strnlen(folder, kJoinFolderMaxChars + 1);
  bool whole = length <= kJoinFolderMaxChars;
  if (!whole)
    length = kJoinFolderMaxChars;
  memmove(out, folder, length);
  if (length > 0 && !IsPathSeparator(out[length - 1]))
    out[length++] = '/';
  out[length] = 0;
  whole = AppendBounded(out, length, OrEmpty(name)) && whole;
  return AppendBounded(out, length, OrEmpty(extension)) && whole;
}

namespace {

// PathJoin, then while something exists at the result the name gets "_N" with N counting from
// `firstNumber`; the name is shortened when the number would otherwise be cut off.
bool JoinUnique(char (&out)[kPathSize],
                const char* folder,
                const char* name,
                const char* extension,
                unsigned firstNumber) {
  name = OrEmpty(name);
  extension = OrEmpty(extension);
  if (!PathJoin(out, folder, name, extension))
    return false;
  char base[kPathSize];
  if (!PathJoin(base, folder, "", ""))
    return false;
  size_t baseLength = strlen(base);
  for (unsigned counter = firstNumber; FileExists(out); ++counter) {
    char suffix[16];
    int suffixLength = snprintf(suffix, sizeof suffix, "_%u", counter);
    // Keep the number: shorten the name when name, number and extension would not all fit, or the
    // same cut path would come back for ever.
    size_t room = kPathMaxChars - baseLength;
    size_t fixed = size_t(suffixLength) + strlen(extension);
    if (fixed > room)
      return false;  // no numbered name of this form fits
    size_t nameLength = strnlen(name, room - fixed);
    char candidate[kPathSize];
    memcpy(candidate, name, nameLength);
    memcpy(candidate + nameLength, suffix, size_t(suffixLength) + 1);
    if (!PathJoin(out, folder, candidate, extension))
      return false;
  }
  return true;
}

}  // namespace

bool PathMakeUnique(char (&out)[kPathSize],
                    const char* folder,
                    const char* name,
                    const char* extension) {
  return JoinUnique(out, folder, name, extension, 0);
}

bool PathNextFreeName(char (&out)[kPathSize], const char* folder, const char* fileName) {
  fileName = OrEmpty(fileName);
  // The extension starts at the last dot; a name whose only dot leads it has none.
  const char* dot = strrchr(fileName, '.');
  if (!dot || dot == fileName)
    return JoinUnique(out, folder, fileName, "", 1);
  char stem[kPathSize];
  if (!StoreBytes(stem, fileName, size_t(dot - fileName)))
    return false;
  return JoinUnique(out, folder, stem, dot, 1);
}

bool PathGetFolder(char (&out)[kPathSize], const char* path) {
  path = OrEmpty(path);
  ptrdiff_t last = LastSeparator(path);
  if (last <= 0)
    return StoreBytes(out, path[0] == '/' ? "/" : "", path[0] == '/' ? 1 : 0);
  return StoreBytes(out, path, size_t(last));
}

bool PathGetRoot(char (&out)[kPathSize], const char* path) {
  path = OrEmpty(path);
  size_t length = strlen(path);
  for (size_t i = 2; i < length; ++i) {
    if (IsPathSeparator(path[i])) {
      length = i;
      break;
    }
  }
  return StoreBytes(out, path, length);
}

bool PathGetFileName(char (&out)[kPathSize], const char* path) {
  path = OrEmpty(path);
  const char* name = path + LastSeparator(path) + 1;
  return StoreBytes(out, name, strlen(name));
}

bool PathGetExtension(char (&out)[kPathSize], const char* path) {
  path = OrEmpty(path);
  const char* dot = strrchr(path + LastSeparator(path) + 1, '.');
  if (!dot)
    dot = path + strlen(path);
  return StoreBytes(out, dot, strlen(dot));
}

bool PathGetFileTitle(char (&out)[kPathSize], const char* path) {
  bool whole = PathGetFileName(out, path);
  char* dot = strrchr(out, '.');
  if (dot && dot != out)
    *dot = 0;
  return whole;
}

bool PathChangeExtension(char (&out)[kPathSize], const char* path, const char* extension) {
  path = OrEmpty(path);
  // The extension is found in the whole path, so a cut copy must not decide where it starts.
  ptrdiff_t last = LastSeparator(path);
  const char* dot = strrchr(path + last + 1, '.');
  size_t length = (dot && dot != path) ? size_t(dot - path) : strlen(path);
  if (!StoreBytes(out, path, length))
    return false;
  return AppendBounded(out, length, OrEmpty(extension));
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

bool PathToSafeFileName(const char* in, char (&out)[kPathSize]) {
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

void QuoteForShell(const char* in, char (&out)[kPathSize]) {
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

bool PathFits(const char* path) {
  return strlen(OrEmpty(path)) <= kPathMaxChars;
}

std::string PathTooLongMessage(const std::string& path) {
  return "The path \"" + path + "\" is too long: it has " + std::to_string(path.size()) +
         " bytes, and at most " + std::to_string(kPathMaxChars) +
         " can be used. Please give the file a shorter name or move it to a folder nearer the "
         "top.";
}
