#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files/folder_watch.h"

class LWaitInterface;
class LSignalObject;
struct LPipePair;

// The folder source of the intake pass: files of the accepted types in a folder, queued in place
// (no limit) or, one at a time, the best one moved into the intake's folder first
// (incoming_files.h), so that several typists can share the folder. Stateless; runs on the intake
// thread, reporting through `wait`. Results: 0 done, 1 cancelled, 2 failed.
class FolderIntake {
 public:
  static constexpr char kStatusText[] = "Checking for files to load from specified folder...";
  // A notice-only container older than this is deleted once it has been loaded.
  static constexpr int64_t kOldNoticeSeconds = 604800;
  // The divisor of a container's priority in its score.
  static constexpr int64_t kPriorityDivisor = 30;

  [[nodiscard]] static int Run(LWaitInterface* wait,
                               const char* folder,
                               uint16_t budget,
                               const std::vector<std::string>& filter);
  // Ranks the files of `folder` matching `pattern` and moves the best that can be moved into the
  // intake's folder, queueing the copy. `queued` tells whether a dictation was queued.
  [[nodiscard]] static int LoadBest(LWaitInterface* wait,
                                    const char* folder,
                                    const char* pattern,
                                    time_t now,
                                    bool* queued);
  // Queues every file of `folder` matching `pattern` in place.
  [[nodiscard]] static int LoadAll(LWaitInterface* wait, const char* folder, const char* pattern);
  // Moves `source` to `localPath` under its lock file: the copy (never over a file standing there)
  // is on the disk before the source is removed. 2 when another process holds the lock file or a
  // lock on the source, or when the copy or the source's removal failed (the copy then goes).
  [[nodiscard]] static int MoveToLocal(LWaitInterface* wait,
                                       const char* source,
                                       const char* localPath);
  // The rank of a file of age `ageSeconds`: its age, for a container times its priority / 30.
  static int64_t Score(int64_t ageSeconds, bool isContainer, int priority);
};

// The folders watched for arrivals, each with the extensions (with the dot) that its sources take.
using ArrivalFolders = std::map<std::string, std::vector<std::string>>;

// The folders of the folder sources that are checked automatically, watched between the intake's
// passes: a file that arrives in one is taken as soon as the folder has been quiet for a moment
// (a file still being written keeps changing it), not at the source's next check. Only a file of
// a type its sources take arrives: what else is written there (the status files and the lock
// files of this program and of other typists sharing the folder) wakes no pass. The interval stays
// the fallback. Intake thread.
class FolderArrivals {
 public:
  // Quiet time after the last change in a folder before it is looked at.
  static constexpr int kSettleMs = 2000;

  FolderArrivals();
  // Watches exactly the folders of `folders` from now.
  void WatchFolders(const ArrivalFolders& folders);
  // Waits through `waiter` up to `ms` for the wake signal, a stop, or an arrival in a watched
  // folder that then settles (the wait for quiet ends at `ms` too). The folders with arrivals go
  // to `arrived`. When `rewatch` is set meanwhile it is reset and the folders `folders` names are
  // watched from then on, and the wait goes on. kWaitCancelled when stopped, kWaitTimedOut after
  // `ms` with no arrival, else kWaitReady.
  [[nodiscard]] int Wait(LWaitInterface& waiter,
                         const LPipePair& wake,
                         int ms,
                         std::set<std::string>* arrived,
                         LSignalObject* rewatch = nullptr,
                         const std::function<ArrivalFolders()>& folders = {});

 private:
  // Whether `name`, changed in `folder`, is of a type that the folder's sources take.
  bool IsArrival(const std::string& folder, const char* name) const;

  FolderWatch watch_;
  ArrivalFolders folders_;
};

// Adds a load job for `path` to the load queue.
void QueueIntakeFile(const char* path, bool deleteAfterLoad);
