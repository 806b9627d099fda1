/*
 * Describes the running system from two sources, the os-release file and uname, and joins them
 * into one line for people. Nothing is cached: each call reads its source again. Two global
 * strings, guarded by one mutex, can replace the file path and the kernel release for tests; an
 * empty string means no replacement.
 */
#include "platform/system/system_release.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <utility>

#include "platform/testing/scoped_restore.h"

namespace sys {
namespace {

constexpr const char* kOsReleasePaths[] = {"/etc/os-release", "/usr/lib/os-release"};

std::mutex g_testingLock;
std::string g_testingPath;
std::string g_testingKernel;

// A value of an os-release line, its quotes taken off ("\"Debian\"" gives "Debian").
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::string out;
  // A backslash is dropped and the character after it kept, so \" gives a quote; a lone backslash
  // at the end stays.
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size())
      ++i;
    out += value[i];
  }
  return out;
}

// Sets only the outputs whose keys occur, leaving the others untouched; a repeated key takes its
// last value. False means the file did not open, not that a key was absent.
bool ReadOsRelease(const std::string& path,
                   std::string* pretty,
                   std::string* name,
                   std::string* version) {
  std::ifstream file(path);
  if (!file)
    return false;
  for (std::string line; std::getline(file, line);) {
    const size_t equals = line.find('=');
    // Comments and blank lines without "=" are passed over here.
    if (equals == std::string::npos)
      continue;
    const std::string key = line.substr(0, equals);
    const std::string value = Unquoted(line.substr(equals + 1));
    if (key == "PRETTY_NAME")
      *pretty = value;
    else if (key == "NAME")
      *name = value;
    else if (key == "VERSION_ID")
      *version = value;
  }
  return true;
}

}  // namespace

std::string DistributionName() {
  std::string testing;
  {
    std::lock_guard<std::mutex> hold(g_testingLock);
    testing = g_testingPath;
  }
  std::string pretty, name, version;
  // An unreadable test path does not fall back to the system's files, so a test sees "Linux" and
  // not the host's name.
  if (!testing.empty()) {
    (void)ReadOsRelease(testing, &pretty, &name, &version);
  } else {
    // The first file that opens ends the search, even if it holds none of the keys.
    for (const char* path : kOsReleasePaths)
      if (ReadOsRelease(path, &pretty, &name, &version))
        break;
  }
  if (!pretty.empty())
    return pretty;
  if (name.empty())
    return kSystemName;
  return version.empty() ? name : name + " " + version;
}

std::string KernelRelease() {
  {
    std::lock_guard<std::mutex> hold(g_testingLock);
    if (!g_testingKernel.empty())
      return g_testingKernel;
  }
  utsname names{};
  if (uname(&names) != 0)
    return std::string();
  return names.release;
}

void GetKernelVersion(unsigned* major, unsigned* minor, unsigned* patch) {
  // sscanf stops at the first mismatch and leaves the rest at 0: "6.8" gives 6, 8, 0.
  unsigned numbers[3] = {0, 0, 0};
  (void)std::sscanf(KernelRelease().c_str(), "%u.%u.%u", &numbers[0], &numbers[1], &numbers[2]);
  if (major)
    *major = numbers[0];
  if (minor)
    *minor = numbers[1];
  if (patch)
    *patch = numbers[2];
}

std::string SystemDescription() {
  return DistributionName() + ", " + kSystemName + " " + KernelRelease();
}

ScopedRestore SetSystemReleaseForTesting(const char* osReleasePath, const char* kernelRelease) {
  std::lock_guard<std::mutex> hold(g_testingLock);
  // The previous values are captured by copy, so nested hooks unwind correctly when restored in
  // reverse order. A null argument clears that replacement.
  std::string pathBefore = std::exchange(g_testingPath, osReleasePath ? osReleasePath : "");
  std::string kernelBefore = std::exchange(g_testingKernel, kernelRelease ? kernelRelease : "");
  return ScopedRestore([pathBefore, kernelBefore] {
    std::lock_guard<std::mutex> again(g_testingLock);
    g_testingPath = pathBefore;
    g_testingKernel = kernelBefore;
  });
}

}  // namespace sys
