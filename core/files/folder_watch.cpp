/*
 * Keeps a map from inotify watch descriptors to folder paths and turns queued kernel reports into
 * the set of folders they concern. WatchFolders brings the map in line with the wanted list;
 * TakeChanges drains the queue without blocking and takes vanished folders out of the map. A
 * folder lost that way is watched again only after another WatchFolders call that names it.
 */
#include "core/files/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A read fails when the next report does not fit; with a 255-byte name one takes 16 + 256 = 272
// bytes.
constexpr size_t kReportBytes = 4096;
// The folder itself going away ends its watch.
constexpr uint32_t kFolderGoneEvents = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FolderWatch::~FolderWatch() {
  if (fd_ >= 0)
    close(fd_);
}

bool FolderWatch::Watches(const std::string& folder) const {
  return std::any_of(folders_.begin(), folders_.end(),
                     [&](const auto& watched) { return watched.second == folder; });
}

void FolderWatch::WatchFolders(const std::vector<std::string>& folders) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (std::find(folders.begin(), folders.end(), it->second) == folders.end()) {
      // The kernel answers with IN_IGNORED for this id, which TakeChanges skips because the id has
      // left the map.
      inotify_rm_watch(fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
  for (const std::string& folder : folders) {
    if (folder.empty() || Watches(folder))
      continue;
    if (fd_ < 0)
      fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
      return;
    const int id = inotify_add_watch(fd_, folder.c_str(),
                                     events_ | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (id >= 0)
      folders_[id] = folder;
  }
}

std::set<std::string> FolderWatch::TakeChanges(const EntryFilter& counts) {
  std::set<std::string> changed;
  if (fd_ < 0)
    return changed;
  alignas(inotify_event) char reports[kReportBytes];
  for (ssize_t got; (got = read(fd_, reports, sizeof reports)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* report = reinterpret_cast<const inotify_event*>(reports + at);
      at += ssize_t(sizeof(inotify_event) + report->len);
      // An overflow report carries wd -1, so the lookup below would discard it.
      if (report->mask & IN_Q_OVERFLOW) {
        for (const auto& watched : folders_)
          changed.insert(watched.second);
        continue;
      }
      const auto watched = folders_.find(report->wd);
      if (watched == folders_.end())
        continue;  // a watch dropped since
      if (counts && report->len > 0 && report->name[0] && !(report->mask & kFolderGoneEvents) &&
          !counts(watched->second, report->name, report->mask))
        continue;
      changed.insert(watched->second);
      if (report->mask & kFolderGoneEvents) {
        // A moved folder keeps its kernel watch until it is removed here; after IN_IGNORED the
        // kernel has already dropped it.
        if (!(report->mask & IN_IGNORED))
          inotify_rm_watch(fd_, report->wd);
        folders_.erase(watched);
      }
    }
  }
  return changed;
}
