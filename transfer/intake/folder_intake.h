#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files/folder_watch.h"
#include "transfer/intake/file_settling.h"

class DirIterator;
class LWaitInterface;
class LSignalObject;
struct LPipePair;

// A file of a folder source's folder as one read of the folder found it.
struct FolderFile {
  std::string name;
  std::string path;
  struct stat info;
};

// The folder source of the intake pass: files of the accepted types in a folder, queued in place
// (no limit) or, one at a time, the best one moved into the intake's folder first
// (incoming_files.h), so that several typists can share the folder. A pass reads the folder once
// and takes the types of the filter from that one listing in the filter's order; only a file done
// being written (FileSettling) is taken. Stateless; runs on the intake thread, reporting through
// `wait`. Results: 0 done, 1 cancelled, 2 failed.
class FolderIntake {
 public:
  static constexpr char kStatusText[] = "Checking for files to load from specified folder...";
  // A notice-only container older than this is deleted once it has been loaded.
  static constexpr int64_t kOldNoticeSeconds = 604800;
  // The divisor of a container's priority in its score.
  static constexpr int64_t kPriorityDivisor = 30;
  // For the daily log: the source, then the copy; a file written to while it was copied, or held
  // open for writing, stays.
  static constexpr char kChangedWhileCopiedText[] =
      "The file \"%s\" was written to, or held open for writing, while Tarvel copied it to "
      "\"%s\": it stays in its folder and is taken again once it is whole.";

  // Reads `folder` once through `reader`.
  [[nodiscard]] static int Run(LWaitInterface* wait,
                               const char* folder,
                               uint16_t budget,
                               const std::vector<std::string>& filter,
                               FileSettling& settling,
                               DirIterator& reader);
  [[nodiscard]] static int Run(LWaitInterface* wait,
                               const char* folder,
                               uint16_t budget,
                               const std::vector<std::string>& filter,
                               FileSettling& settling);
  // The regular files of `folder` of a type of `filter` (any case) that are done being written,
  // in the folder's order, from one read through `reader`. A path too long to use is reported.
  static std::vector<FolderFile> ReadFolder(LWaitInterface* wait,
                                            const char* folder,
                                            const std::vector<std::string>& filter,
                                            FileSettling& settling,
                                            DirIterator& reader);
  // Ranks `files` and moves the best that can be moved into the intake's folder, queueing the
  // copy. `queued` tells whether a dictation was queued.
  [[nodiscard]] static int LoadBest(LWaitInterface* wait,
                                    const std::vector<FolderFile>& files,
                                    time_t now,
                                    bool* queued);
  // Queues every file of `files` in place.
  [[nodiscard]] static int LoadAll(LWaitInterface* wait, const std::vector<FolderFile>& files);
  // Moves `source` to `localPath` under its lock file: the copy (never over a file standing there)
  // is on the disk before the source is removed. 2 when another process holds the lock file or a
  // lock on the source, when the copy or the source's removal failed (the copy then goes), or when
  // the source was written to during the copy (the copy goes, the source stays).
  [[nodiscard]] static int MoveToLocal(LWaitInterface* wait,
                                       const char* source,
                                       const char* localPath);
  // The rank of a file of age `ageSeconds`: its age, for a container times its priority / 30.
  static int64_t Score(int64_t ageSeconds, bool isContainer, int priority);
};

// The folders watched for arrivals, each with the extensions (with the dot) that its sources take.
using ArrivalFolders = std::map<std::string, std::vector<std::string>>;

// The folders of the folder sources that are checked automatically, watched between the intake's
// passes: a file that arrives in one is taken as soon as it is done being written (its writer
// closed it, then it stood unchanged for the settle time; FileSettling), not at the source's next
// check. Only a file of a type its sources take arrives: what else is written there (the status
// files and the lock files of this program and of other typists sharing the folder) wakes no
// pass. The interval stays the fallback. Intake thread.
class FolderArrivals {
 public:
  explicit FolderArrivals(FileSettling::Clocks clocks = {});
  // Watches exactly the folders of `folders` from now.
  void WatchFolders(const ArrivalFolders& folders);
  // Waits through `waiter` up to `ms` for the wake signal, a stop, or a file of a watched folder
  // that is done being written, also one that a pass found still being written. The folders with
  // such files go to `arrived`; a file still settling at `ms` is no arrival, and the next wait
  // goes on watching it. When `rewatch` is set meanwhile it is reset and the folders `folders`
  // names are watched from then on, and the wait goes on. kWaitCancelled when stopped,
  // kWaitTimedOut after `ms` with no arrival, else kWaitReady.
  [[nodiscard]] int Wait(LWaitInterface& waiter,
                         const LPipePair& wake,
                         int ms,
                         std::set<std::string>* arrived,
                         LSignalObject* rewatch = nullptr,
                         const std::function<ArrivalFolders()>& folders = {});

  // What the watched folders' events tell about their files' writers; the passes ask it too.
  FileSettling& Settling() { return settling_; }

 private:
  // Whether `name`, changed in `folder`, is of a type that the folder's sources take.
  bool IsArrival(const std::string& folder, const char* name) const;

  FolderWatch watch_;
  ArrivalFolders folders_;
  FileSettling settling_;
};

// Adds a load job for `path` to the load queue.
void QueueIntakeFile(const char* path, bool deleteAfterLoad);
