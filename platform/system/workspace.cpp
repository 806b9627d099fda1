#include "platform/system/workspace.h"

#include <mutex>

#include "platform/system/spawn.h"
#include "platform/testing/scoped_restore.h"

namespace sys {
namespace {

std::mutex g_workspaceMutex;
std::function<bool(const char*)> g_opener;

}  // namespace

bool OpenUrl(const char* url) {
  if (!url || !url[0])
    return false;
  std::function<bool(const char*)> opener;
  {
    std::lock_guard<std::mutex> lock(g_workspaceMutex);
    opener = g_opener;
  }
  if (opener)
    return opener(url);
  const char* const argv[] = {kOpenerProgram, url, nullptr};
  return SpawnDetached(argv);
}

ScopedRestore SetUrlOpenerForTesting(std::function<bool(const char* url)> opener) {
  std::lock_guard<std::mutex> lock(g_workspaceMutex);
  g_opener = std::move(opener);
  return ScopedRestore([] {
    std::lock_guard<std::mutex> hold(g_workspaceMutex);
    g_opener = nullptr;
  });
}

bool IsProcessTrusted() {
  return true;
}

}  // namespace sys
