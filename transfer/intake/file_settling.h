#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/files/file_stamp.h"
#include "core/files/file_writers.h"

// Whether a file of a folder source is done being written, so that the intake never takes one
// half written. A file that the system says some process holds open for writing (FileWriters) is
// still being written however long it pauses. Where the system cannot tell (a network share),
// a file that a writer on this computer holds open (the folder's events told of a write and not
// yet of its close) is still being written for up to kSilentWriterMs without a change, as a
// share's server pauses between the chunks of a slow copy. Any other file is done once it stood
// unchanged for the settle time: since its close, its last event, or, where no event tells (a
// writer on another computer), as its size and modification time show at each look. Deadlines
// run on the monotonic clock, so that a clock set forward or back neither ends nor stretches a
// settling; the wall clock only dates the files' modification times. A file still settling is
// looked at again once it can have settled. The intake thread's; the clocks can be replaced for
// tests.
// Whether the file at `path`, `size` bytes long, is a RIFF file (a WAV among them) whose RIFF size
// or "data" chunk size does not match it yet: a recorder writes them when it closes the file.
[[nodiscard]] bool RiffSizesUnwritten(const char* path, int64_t size);

class FileSettling {
 public:
  // How long a file stands unchanged before it is taken.
  static constexpr int64_t kSettleMs = 2000;
  // A writer that holds a file open with no change for this long counts as gone: a close whose
  // report was lost (the event queue overflowed) must not keep the file for ever.
  static constexpr int64_t kSilentWriterMs = 10 * 60 * 1000;
  // A file held open for writing is looked at again after this long even when no event tells
  // of its close (a folder whose events were lost).
  static constexpr int64_t kHeldLookAgainMs = kSilentWriterMs;
  // Milliseconds on one clock.
  using Clock = std::function<int64_t()>;
  struct Clocks {
    Clock steadyMs;  // monotonic: every deadline
    Clock wallMs;    // since 1970: the time base of the files' modification times
  };

  explicit FileSettling(Clocks clocks = {});

  // An inotify report (`mask`) about the file `name` of the watched `folder`: a write (or the
  // file's making) begins a writer's time, the close after a write ends it, a file moved in is
  // whole, and a file moved out or deleted is forgotten.
  void Note(const std::string& folder, const char* name, uint32_t mask);
  // The reports about `folder` were lost: no writer of its files is known any more, and each of
  // them settles from now.
  void ForgetWriters(const std::string& folder);
  // Forgets the files of every folder not in `folders`.
  void KeepFolders(const std::set<std::string>& folders);
  // Forgets the files of `folder` whose names are not in `names` (its whole listing).
  void KeepOnly(const std::string& folder, const std::set<std::string>& names);

  // A pass's look at the file `name` of `folder` as `info` describes it and whose writers the
  // system told as `writers`: whether it is done. Where the system cannot tell, a file whose
  // header says it is still being written (`headerUnwritten`, RiffSizesUnwritten) counts as held
  // by a silent writer. A file that is not done is looked at again once it can have settled
  // (TakeDue).
  bool IsSettled(const std::string& folder,
                 const std::string& name,
                 const struct stat& info,
                 FileWriters writers,
                 bool headerUnwritten = false);
  // Milliseconds until a file not yet looked at since its last change can have settled; -1 when
  // there is none.
  int64_t MsUntilDue() const;
  // The folders with such a file that can have settled by now; each of those files is reported
  // once for each change.
  std::set<std::string> TakeDue();

  int64_t NowMs() const { return clocks_.steadyMs(); }

 private:
  struct File {
    bool writing = false;           // a write was reported and no close since
    bool held = false;              // the last look found it open for writing
    int64_t changedMs = INT64_MIN;  // the last change as far as the clocks can tell
    bool reported = false;          // a change was reported since the last look
    bool looked = false;            // a pass looked at it; `stamp` holds what it saw
    int64_t lookedMs = 0;
    FileStamp stamp;
    bool due = false;  // changed since the last look that took it as done
  };
  using Key = std::pair<std::string, std::string>;  // folder, name

  // When `file` can have settled (its writer gone, its quiet time over), or, while it is held open
  // for writing, when to look at it again.
  static int64_t SettlesAtMs(const File& file);

  Clocks clocks_;
  std::map<Key, File> files_;
};
