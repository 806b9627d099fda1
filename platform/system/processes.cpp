/*
 * Lists processes by walking the numeric folder names in /proc, and answers questions about one
 * process from its exe link and cmdline file. A process that vanishes midway shows up as a failed
 * read: the listing skips it, and the single queries return false.
 */
#include "platform/system/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sys {
namespace {

// Reads up to size - 1 bytes of a small /proc file; the count read, or -1.
ssize_t ReadSmallFile(const char* path, char* buffer, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  ssize_t total = 0;
  // Reading goes on until end of file or a full buffer, as one read may return less. One byte
  // stays free for the terminator.
  while (size_t(total) + 1 < size) {
    const ssize_t got = read(fd, buffer + total, size - 1 - size_t(total));
    if (got <= 0)
      break;
    total += got;
  }
  close(fd);
  buffer[total] = 0;
  return total;
}

bool ParsePid(const char* text, pid_t* pid) {
  if (!text[0])
    return false;
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  // The whole name must be a number: "123" is accepted, while "self" stops at its first letter and
  // is rejected.
  if (*end || value <= 0)
    return false;
  *pid = pid_t(value);
  return true;
}

bool FailProcessPath(char* out, size_t size) {
  if (size > 0)
    out[0] = 0;
  return false;
}

}  // namespace

void ForEachProcess(const std::function<bool(const ProcessEntry&)>& visit) {
  DIR* proc = opendir("/proc");
  if (!proc)
    return;
  while (dirent* entry = readdir(proc)) {
    ProcessEntry process;
    if (!ParsePid(entry->d_name, &process.pid))
      continue;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/comm", int(process.pid));
    char name[32];
    ssize_t length = ReadSmallFile(path, name, sizeof name);
    // The kernel ends the name with a newline: "bash\n" is read as 5 characters and kept as 4.
    if (length > 0 && name[length - 1] == '\n')
      name[--length] = 0;
    if (length <= 0)
      continue;
    const size_t kept =
        size_t(length) < kCommandNameMaxChars ? size_t(length) : kCommandNameMaxChars;
    memcpy(process.name, name, kept);
    process.name[kept] = 0;
    if (!visit(process))
      break;
  }
  closedir(proc);
}

bool GetProcessExecutable(pid_t pid, char* out, size_t size) {
  if (size == 0)
    return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/%d/exe", int(pid));
  const ssize_t length = readlink(link, out, size - 1);
  // readlink() cuts a long path silently and adds no terminator, so a result that fills the space
  // counts as cut. With a size of 8, at most 6 characters are accepted.
  if (length <= 0 || size_t(length) >= size - 1)
    return FailProcessPath(out, size);
  out[length] = 0;
  return true;
}

bool GetProcessArgumentName(pid_t pid, char* out, size_t size) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/cmdline", int(pid));
  char arguments[4096];
  if (ReadSmallFile(path, arguments, sizeof arguments) <= 0)
    return FailProcessPath(out, size);
  // For "/usr/bin/python3" followed by "/tmp/x.py" the search stops at the first NUL and gives
  // "python3".
  const char* slash = strrchr(arguments, '/');  // the first argument ends at its NUL
  const char* name = slash ? slash + 1 : arguments;
  const size_t length = strlen(name);
  if (length == 0 || length + 1 > size)
    return FailProcessPath(out, size);
  memcpy(out, name, length + 1);
  return true;
}

}  // namespace sys
