#pragma once

#include <atomic>
#include <cstdarg>
#include <ctime>

#include "core/files/path.h"
#include "core/threads/lock_object.h"

// The diagnostic log: one text file per calendar day, "YYYY-MM-DD Tarvel Log.txt" in the "Logs"
// folder of the application-data area, each line "HH:MM:SS message" in local time ending in CR LF.
// Files are only appended to; while the program writes one it holds an exclusive flock on it, and
// a second process that cannot have that lock within 500 ms writes no log file.
//
// One program-wide instance (Log::Get), made on first use and closed at exit; any thread may log
// through Log::Printf. Failures are silent: an entry that cannot be written is dropped and the next
// one tries again. Other instances exist only in tests.
class Log {
 public:
  // Longest message, in bytes; longer ones are cut.
  static constexpr int kMaxMessageBytes = 511;
  // How long to wait for the lock on the day's file.
  static constexpr int kLockTimeoutMs = 500;

  // Where the log takes the current time from (seconds since the epoch).
  using Clock = time_t (*)();

  // Finds (and makes) the "Logs" folder; the file is opened with the first entry.
  Log();
  // Closes the file.
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // The program-wide log.
  static Log& Get();

  // Formats a message (printf rules, cut to kMaxMessageBytes) and writes it to the program-wide
  // log.
  static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // Formats a message as Printf does and writes it to this log.
  void VPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Writes one entry; an empty text writes nothing.
  void Write(const char* text);

  // Stops logging and closes the file; later entries are dropped.
  void Close();

  // Points the log at `path` from its next entry on, for a test that reads what was logged (the
  // program-wide log keeps the folder of the environment it was first used in).
  void SetFolderForTesting(const char* path);

  // Replaces the clock (null restores time()). Set before logging starts.
  void SetClockForTesting(Clock clock) { clock_ = clock; }

 private:
  // Opens today's file (`date` is the local date) under `lock` and takes its flock.
  void OpenDayFile(const struct tm& date);

  std::atomic<bool> open{false};
  char folder[kPathSize] = {};
  int fd = -1;       // guarded by `lock`
  LLockObject lock;  // serialises opening, closing and writing
  // Local date of the last entry as year * 10000 + month * 100 + day; a change closes the file.
  std::atomic<int> day{0};
  Clock clock_ = nullptr;
};
