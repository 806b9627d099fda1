#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Changes in a few folders as inotify reports them: one descriptor to wait on, and the folders
// whose content changed since the last look. A folder that goes or moves away loses its watch and
// counts as changed; a lost report (the kernel's queue overflowed) counts as a change of every
// folder. Without inotify nothing is watched and callers look on their own intervals. One thread
// at a time.
class FolderWatch {
 public:
  // `events`: the inotify events of the folders' content that count as a change.
  explicit FolderWatch(uint32_t events) : events_(events) {}
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches exactly `folders` from now: new ones are added (a folder that cannot be watched is
  // left out), the others dropped. The descriptor is made on first use.
  void WatchFolders(const std::vector<std::string>& folders);
  [[nodiscard]] bool Watches(const std::string& folder) const;
  [[nodiscard]] bool WatchesAny() const { return !folders_.empty(); }
  // The descriptor that becomes readable when a report is pending; -1 without inotify.
  [[nodiscard]] int Fd() const { return fd_; }
  // Reads every pending report; the folders that changed.
  std::set<std::string> TakeChanges() { return TakeChanges({}); }
  // The same, where a report about an entry of a folder counts only when `counts` (folder, the
  // entry's name, the report's inotify mask) says so; reports about a folder itself always count.
  // An empty `counts` counts everything.
  using EntryFilter =
      std::function<bool(const std::string& folder, const char* name, uint32_t mask)>;
  std::set<std::string> TakeChanges(const EntryFilter& counts);

 private:
  uint32_t events_;
  int fd_ = -1;
  std::map<int, std::string> folders_;  // by watch descriptor
};
