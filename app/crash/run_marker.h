#pragma once

#include <cstddef>
#include <cstdint>

class LMainWindow;

// The run marker: while the program runs with its main window it holds a lock file
// ("_tarvel_rl_<user>", mode 0600, in the user's caches folder) with an exclusive flock and the
// start time in it. A clean close removes it; a crash or a kill leaves it behind, and the next
// start then asks whether the program crashed, unless the crash handler asks about that crash or
// already asked and was answered. A second instance finds the file locked and leaves it alone.
// While the crash handler's question stands it holds "<lock file>.asking" locked, with the crashed
// run's marker in it: a start then leaves the question to it. Main thread.

inline constexpr size_t kRunLockPathSize = 260;
inline constexpr size_t kRunMarkerBytes = 16;
inline constexpr char kRunLockPrefix[] = "_tarvel_rl_";
inline constexpr char kCrashQuestionSuffix[] = ".asking";

struct RunLockRecord {
  char path[kRunLockPathSize] = {};
  int descriptor = -1;  // held only by the instance that made the file
};

// The process's record, its path made on first use.
RunLockRecord& ProcessRunLock();
// The lock file's path: the caches folder joined with "_tarvel_rl_" and LOGNAME (USER when LOGNAME
// is absent or empty). False when it does not fit or there is no caches folder.
bool BuildRunLockPath(char (&out)[kRunLockPathSize]);

// The 16-byte marker of a moment: time() seconds, then (seconds x 1000 + microseconds / 1000)
// computed in 32 bits, each in host byte order.
void MakeRunMarker(int64_t seconds, int64_t microseconds, uint8_t (&out)[kRunMarkerBytes]);

// Steps of the start's check: takes the lock file when it is free (writing a fresh marker; false),
// or, when a last run left it behind unlocked, reads and removes it and answers whether its
// marker is consistent with the clock now (true: ask). When the crash handler asks about that run
// right now, the start does not ask again: it takes the lock file for itself (false). A file that
// another instance holds is left alone (false).
bool TakeRunLockOrFindAbnormalEnd(RunLockRecord& record);

// The crash handler's side: the marker of the run that crashed, read from its lock file when the
// handler starts; false when there is none.
bool ReadRunMarkerFile(const char* path, uint8_t (&out)[kRunMarkerBytes]);
// While the crash handler asks about the crashed run (the lock file at `lockPath`), a start that
// finds that run's file does not ask too: the handler holds the question file locked with the
// run's marker until Release (or its end; a handler that never got its answer leaves the question
// to the next start).
class CrashQuestionClaim {
 public:
  CrashQuestionClaim(const char* lockPath, const uint8_t (&crashedRun)[kRunMarkerBytes]);
  ~CrashQuestionClaim() { Release(); }
  CrashQuestionClaim(const CrashQuestionClaim&) = delete;
  CrashQuestionClaim& operator=(const CrashQuestionClaim&) = delete;
  bool Holds() const { return descriptor_ >= 0; }
  // The question was answered: the question file goes.
  void Release();

 private:
  char path_[kRunLockPathSize + sizeof kCrashQuestionSuffix] = {};
  int descriptor_ = -1;
};
// Once the crash handler's question was answered, the next start has nothing more to ask about
// that crash: removes the lock file, but only while it still holds `crashedRun` and no running
// instance holds it. A handler that never got its answer leaves the file for the next start.
void ForgetAnsweredAbnormalEnd(const char* path, const uint8_t (&crashedRun)[kRunMarkerBytes]);

// At the main window's start: LogNewCrashReport; TakeRunLockOrFindAbnormalEnd, and on an abnormal
// end asks whether the program crashed; on "It Crashed" offers the bug report.
void AskAboutLastRunCrash(LMainWindow& window);
// The crashing process writes nothing to the daily log: the start that follows writes one line
// naming the newest crash report there, unless a start named it (or a newer one) before.
void LogNewCrashReport();
// Closes the descriptor and removes the lock file, when this process holds it.
void CloseRunLockFile(RunLockRecord& record);
// At a clean close: CloseRunLockFile and the removal of the two ".dmp" marker files of the
// application-data folder.
void ClearRunMarkers();
