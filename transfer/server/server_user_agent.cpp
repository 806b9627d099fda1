/*
 * Keeps the program's version under a mutex and builds the User-Agent text from it on request.
 */
#include "transfer/server/server_user_agent.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

constexpr char kServerProductFullName[] = "Tarvel Transcription";
constexpr size_t kServerVersionSize = 32;

std::mutex g_agentMutex;
char g_programVersion[kServerVersionSize] = "0.0";

}  // namespace

void SetServerProgramVersion(const char* version) {
  char kept[kServerVersionSize] = {};
  int dots = 0;
  for (size_t i = 0; version && version[i] && i + 1 < sizeof kept; ++i) {
    // The second dot ends the copy, so "2.13.4" is kept as "2.13".
    if (version[i] == '.' && ++dots == 2)
      break;
    kept[i] = version[i];
  }
  // The version is cut to size before the lock is taken, so the lock covers just the copy.
  std::lock_guard<std::mutex> lock(g_agentMutex);
  memcpy(g_programVersion, kept, sizeof kept);
}

void GetServerUserAgent(LLongString* out) {
  {
    std::lock_guard<std::mutex> lock(g_agentMutex);
    out->Format("%s/%s", kServerProductFullName, g_programVersion);
  }
  for (uint64_t i = 0; i < out->length; ++i) {
    if (out->data[i] == ' ')
      out->data[i] = '-';
  }
}
