#include "platform/prefs/preferences.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/prefs/domain_lock.h"
#include "platform/prefs/host_id.h"
#include "platform/prefs/prefs_codec.h"
#include "platform/prefs/prefs_file.h"
#include "platform/system/hidden_temp_file.h"
#include "platform/system/standard_folders.h"
#include "platform/testing/scoped_restore.h"

namespace prefs {
namespace {

constexpr char kFolderName[] = "Tarvel";
constexpr char kDefaultConfigFolder[] = ".config";
constexpr char kFileExtension[] = ".prefs";
constexpr char kLockExtension[] = ".lck";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr size_t kMaxDomainChars = 200;
constexpr int kFlushPollMs = 2;

// One domain as this process sees it.
struct DomainState {
  std::string path;
  std::string lockPath;
  bool loaded = false;
  FileIdentity identity;  // of the file version `entries` was read from
  Entries entries;        // that version with `pending` applied
  // Changes not yet in the file, by key; no value means removal.
  std::map<std::string, std::optional<std::string>> pending;
};

std::mutex gMutex;
// By the domain file's path without extension; guarded by gMutex, never freed.
std::map<std::string, DomainState>* gDomains = nullptr;
int gLockTimeoutMs = kLockTimeoutMs;  // guarded by gMutex

// The batched writes' state, guarded by gMutex. The writer thread and its condition are never
// ended or freed: the thread may still wait on them while the process exits.
using BatchClock = std::chrono::steady_clock;
bool gBatching = false;
bool gWriterStarted = false;
bool gExiting = false;  // set by the exit hook, which writes what is left itself
int gBatchDelayMs = kBatchDelayMs;
std::optional<BatchClock::time_point> gWriteDue;  // when the writer next writes
std::condition_variable* gWriteWanted = nullptr;

std::string PreferencesFolder() {
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && config[0] == '/') {
    base = config;
  } else {
    char home[4096];
    if (!sys::GetHomeFolder(home, sizeof home))
      return std::string();
    base = std::string(home) + "/" + kDefaultConfigFolder;
  }
  return base + "/" + kFolderName;
}

// Every domain file is rewritten through a hidden temporary file in the folder.
const sys::HiddenTempFilePlaceAdder kPreferencesPlace({&PreferencesFolder});

bool IsValidDomain(const char* domain) {
  return domain && domain[0] && domain[0] != '.' && !strchr(domain, '/') &&
         strlen(domain) <= kMaxDomainChars;
}

// mkdir of `path` and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path) {
  if (mkdir(path.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST)
    return true;
  if (errno != ENOENT)
    return false;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0)
    return false;
  return MakeFolders(path.substr(0, slash)) &&
         (mkdir(path.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST);
}

const std::string& HostId() {
  static const std::string id = GetHostId();
  return id;
}

// The domain's file path without its extension; the folder is looked up on every call, so a
// change of the environment (a test's own home) takes effect.
std::string DomainBasePath(const char* domain) {
  if (!IsValidDomain(domain))
    return std::string();
  std::string folder = PreferencesFolder();
  if (folder.empty())
    return std::string();
  return folder + "/" + domain + "." + HostId();
}

void ApplyPending(DomainState& state) {
  for (const auto& [key, value] : state.pending) {
    if (value)
      state.entries[key] = *value;
    else
      state.entries.erase(key);
  }
}

// The state of `domain`, refreshed from its file when that changed; null for an invalid domain.
DomainState* FreshDomain(const char* domain) {
  std::string base = DomainBasePath(domain);
  if (base.empty())
    return nullptr;
  if (!gDomains)
    gDomains = new std::map<std::string, DomainState>();
  DomainState& state = (*gDomains)[base];
  if (state.path.empty()) {
    state.path = base + kFileExtension;
    state.lockPath = base + kLockExtension;
  }
  if (state.loaded && StatIdentity(state.path) == state.identity)
    return &state;
  Entries entries;
  FileIdentity identity;
  // A file that exists but cannot be read leaves the copy as it was.
  if (ReadDomainFile(state.path, &entries, &identity) || !state.loaded) {
    state.entries = std::move(entries);
    state.identity = identity;
    state.loaded = true;
    ApplyPending(state);
  }
  return &state;
}

bool WritePending(DomainState& state, int timeoutMs) {
  size_t slash = state.path.rfind('/');
  if (!MakeFolders(state.path.substr(0, slash)))
    return false;
  DomainLock lock;
  if (!lock.Acquire(state.lockPath, timeoutMs))
    return false;
  // Under the lock nobody else writes: start from the file as it is now, so that what other
  // processes wrote since this copy was read is kept.
  Entries entries;
  FileIdentity identity;
  if (!ReadDomainFile(state.path, &entries, &identity))
    return false;
  state.entries = std::move(entries);
  state.identity = identity;
  ApplyPending(state);
  if (!ReplaceDomainFile(state.path, EncodeEntries(state.entries)))
    return false;
  state.identity = StatIdentity(state.path);
  state.pending.clear();
  return true;
}

// At exit, quick_exit too, the changes a write left pending (its lock was held elsewhere past the
// time-out) are written, waiting as long as the lock is held: holders keep it only for one
// rewrite, and a change a call has returned from must not be lost with the process.
void WritePendingAtExit() {
  std::lock_guard<std::mutex> hold(gMutex);
  gExiting = true;
  if (!gDomains)
    return;
  for (auto& [base, state] : *gDomains) {
    if (!state.pending.empty())
      (void)WritePending(state, INT_MAX);
  }
}

// Writes every domain's pending changes; false when some stay pending. Called with gMutex held.
bool WriteAllPending(int timeoutMs) {
  bool allWritten = true;
  if (gDomains) {
    for (auto& [base, state] : *gDomains) {
      if (!state.pending.empty() && !WritePending(state, timeoutMs))
        allWritten = false;
    }
  }
  return allWritten;
}

void RunBatchWriter() {
  std::unique_lock<std::mutex> hold(gMutex);
  for (;;) {
    if (gExiting)
      return;
    if (!gWriteDue) {
      gWriteWanted->wait(hold);
      continue;
    }
    if (BatchClock::now() < *gWriteDue) {
      gWriteWanted->wait_until(hold, *gWriteDue);
      continue;
    }
    gWriteDue.reset();
    if (!WriteAllPending(gLockTimeoutMs))
      gWriteDue = BatchClock::now() + std::chrono::milliseconds(gBatchDelayMs);
  }
}

// Milliseconds of the monotonic clock; safe in a signal handler.
int64_t MonotonicMs() {
  timespec now{};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void RegisterExitWrite() {
  static const bool registered =
      atexit(WritePendingAtExit) == 0 && at_quick_exit(WritePendingAtExit) == 0;
  (void)registered;
}

}  // namespace

bool CopyValue(const char* key, const char* domain, User, std::string* value) {
  if (!key)
    return false;
  std::lock_guard<std::mutex> hold(gMutex);
  DomainState* state = FreshDomain(domain);
  if (!state)
    return false;
  auto found = state->entries.find(key);
  if (found == state->entries.end())
    return false;
  *value = found->second;
  return true;
}

void SetValue(const char* key, const char* value, const char* domain, User) {
  if (!key || !key[0])
    return;
  RegisterExitWrite();
  std::lock_guard<std::mutex> hold(gMutex);
  DomainState* state = FreshDomain(domain);
  if (!state)
    return;
  if (value) {
    state->pending[key] = std::string(value);
    state->entries[key] = value;
  } else {
    state->pending[key] = std::nullopt;
    state->entries.erase(key);
  }
}

bool Synchronize(const char* domain, User) {
  std::lock_guard<std::mutex> hold(gMutex);
  DomainState* state = FreshDomain(domain);
  if (!state)
    return false;
  if (state->pending.empty())
    return true;
  return WritePending(*state, gLockTimeoutMs);
}

void BatchWrites() {
  std::lock_guard<std::mutex> hold(gMutex);
  gBatching = true;
}

void SynchronizeSoon(const char* domain, User user) {
  {
    std::lock_guard<std::mutex> hold(gMutex);
    if (gBatching && !gExiting) {
      if (!gWriterStarted) {
        gWriteWanted = new std::condition_variable();
        std::thread(RunBatchWriter).detach();
        gWriterStarted = true;
      }
      if (!gWriteDue) {
        gWriteDue = BatchClock::now() + std::chrono::milliseconds(gBatchDelayMs);
        gWriteWanted->notify_one();
      }
      return;
    }
  }
  (void)Synchronize(domain, user);  // best effort: the value is kept in memory
}

bool FlushPending() {
  // The lock is polled, never waited on: the caller may be a crash handler that interrupted the
  // very thread holding it.
  std::unique_lock<std::mutex> hold(gMutex, std::defer_lock);
  const int64_t deadline = MonotonicMs() + kFlushWaitMs;
  while (!hold.try_lock()) {
    if (MonotonicMs() >= deadline)
      return false;
    timespec pause{0, kFlushPollMs * 1000000L};
    (void)nanosleep(&pause, nullptr);
  }
  return WriteAllPending(gLockTimeoutMs);
}

std::vector<std::string> CopyKeyList(const char* domain, User) {
  std::lock_guard<std::mutex> hold(gMutex);
  std::vector<std::string> keys;
  DomainState* state = FreshDomain(domain);
  if (!state)
    return keys;
  keys.reserve(state->entries.size());
  for (const auto& entry : state->entries)
    keys.push_back(entry.first);
  return keys;
}

std::string DomainFilePath(const char* domain) {
  std::string base = DomainBasePath(domain);
  return base.empty() ? base : base + kFileExtension;
}

ScopedRestore SetBatchDelayForTesting(int delayMs) {
  std::lock_guard<std::mutex> hold(gMutex);
  const int before = gBatchDelayMs;
  gBatchDelayMs = delayMs;
  return ScopedRestore([before] {
    std::lock_guard<std::mutex> restoring(gMutex);
    gBatchDelayMs = before;
  });
}

ScopedRestore SetLockTimeoutForTesting(int timeoutMs) {
  std::lock_guard<std::mutex> hold(gMutex);
  const int before = gLockTimeoutMs;
  gLockTimeoutMs = timeoutMs;
  return ScopedRestore([before] {
    std::lock_guard<std::mutex> restoring(gMutex);
    gLockTimeoutMs = before;
  });
}

}  // namespace prefs
