/*
 * Tries the id files in order and returns the first well-formed id, lower-cased. A missing, short
 * or malformed file only moves the search on, so callers always get a non-empty name.
 */
#include "platform/prefs/host_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

namespace prefs {
namespace {

constexpr const char* kMachineIdFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
constexpr size_t kMachineIdChars = 32;
constexpr char kUnknownHost[] = "localhost";

// The id at the start of `path`: exactly kMachineIdChars hexadecimal characters, else empty.
std::string ReadMachineId(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1)
    return std::string();
  char text[kMachineIdChars + 1] = {};
  // Reads no further than the id, so a trailing newline does no harm.
  ssize_t got = read(fd, text, kMachineIdChars);
  close(fd);
  if (got != static_cast<ssize_t>(kMachineIdChars))
    return std::string();
  std::string id;
  for (size_t i = 0; i < kMachineIdChars; ++i) {
    // isxdigit is undefined for negative values, which a plain char can hold.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!isxdigit(c))
      return std::string();
    id.push_back(static_cast<char>(tolower(c)));
  }
  return id;
}

}  // namespace

std::string GetHostId() {
  for (const char* path : kMachineIdFiles) {
    std::string id = ReadMachineId(path);
    if (!id.empty())
      return id;
  }
  return kUnknownHost;
}

}  // namespace prefs
