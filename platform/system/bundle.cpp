/*
 * Derives its paths from the executable's: the folder gives the bundle, and the bundle gives the
 * resources. The Get functions build a std::string first and copy it out through Store, so an
 * empty string stands for failure along the way. The test override replaces only the starting path
 * and is guarded by g_mutex.
 */
#include "platform/system/bundle.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/testing/scoped_restore.h"

namespace sys {
namespace {

std::mutex g_mutex;
std::string g_executableForTesting;  // empty: the real one

bool Fail(char* out, size_t size) {
  if (size > 0)
    out[0] = 0;
  return false;
}

bool Store(char* out, size_t size, const std::string& text) {
  // The terminator needs a byte too: ten characters require a size of at least 11. Text is never
  // truncated.
  if (text.empty() || text.size() + 1 > size)
    return Fail(out, size);
  memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

std::string ExecutablePath() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_executableForTesting.empty())
      return g_executableForTesting;
  }
  char path[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for it.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "";
  path[length] = 0;
  return path;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BundlePath() {
  std::string folder = FolderOf(ExecutablePath());
  const size_t slash = folder.rfind('/');
  // "/opt/app/bin/tool" gives "/opt/app", and "/bin/tool" gives "/".
  if (slash != std::string::npos && folder.compare(slash + 1, std::string::npos, "bin") == 0)
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  return folder;
}

}  // namespace

bool GetExecutablePath(char* out, size_t size) {
  return Store(out, size, ExecutablePath());
}

bool GetBundlePath(char* out, size_t size) {
  return Store(out, size, BundlePath());
}

bool GetResourcesPath(char* out, size_t size) {
  std::string bundle = BundlePath();
  if (bundle.empty())
    return Fail(out, size);
  // A bundle of "/" already ends in the separator.
  if (bundle.back() != '/')
    bundle += '/';
  return Store(out, size, bundle + kResourcesSubfolder);
}

ScopedRestore SetExecutablePathForTesting(const char* executablePath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_executableForTesting = executablePath ? executablePath : "";
  return ScopedRestore([] {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_executableForTesting.clear();
  });
}

}  // namespace sys
