#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/threads/thread.h"
#include "transfer/intake/folder_intake.h"

class LQueuedNotifyDataHandler;
struct StoreSettings;

// Fetch budgets of one source's pass: at most one file, or no limit.
inline constexpr uint16_t kFetchOne = 1;
inline constexpr uint16_t kFetchAll = 32767;

// A dictation record that came from the dictation server, found at the start of a pass: its
// record's path and whether the server still listed it as assigned or finished in this pass.
struct KnownServerDictation {
  std::string recordPath;
  bool seen = false;
};
// Known server dictations by recording id.
using KnownServerDictations = std::map<std::string, KnownServerDictation>;
// Database ids of the servers whose pass completed.
using CompletedServers = std::set<std::string>;

// The background thread that brings dictations in by itself: a pass over every receive source
// (folders, FTP folders, the dictation server) at start, then every 30 s, at once when the
// typist asks for a sync, and once a file that arrived in the folder of an automatic folder source
// has settled (FolderArrivals), queueing each fetched file as a load job. After each pass it tells
// the main window (message 28), and it tells it about each dictation withdrawn on the server
// (message 30 with the record's path). A source's failure is reported once (and written to the
// daily log each time): while it fails the same way it is not shown again, until it fails
// otherwise, works again, or the sources are changed. One process-wide instance (Instance),
// started and stopped by the main window; tests make their own. The sync flag, the wake signal,
// SourcesChanged, the notify target and the message slot may be used from any thread; a pass runs
// on the thread.
class IntakeThread : public LThread {
 public:
  using LThread::Sleep;
  using LThread::WaitFd;
  using LThread::WaitFds;

  static constexpr int kPassIntervalMs = 30000;
  static constexpr int kMsgPassFinished = 28;
  static constexpr int kMsgDeletedOnServer = 30;
  static constexpr char kThreadName[] = "TVBGLoad";

  static IntakeThread& Instance();

  IntakeThread() = default;
  ~IntakeThread() override;

  // Where status texts and error reports go (the window's progress interface); null drops them.
  void SetNotifyTarget(LWaitInterface* target);
  // The slot of the handler that gets messages 28 and 30; null posts nothing.
  void SetMessageTarget(LQueuedNotifyDataHandler* const* slot) { messageSlot_ = slot; }
  // Set by a sync request; read at the start of a pass and cleared at its end.
  std::atomic<uint8_t>& SyncFlag() { return syncFlag_; }
  // One byte written to its pipe wakes the thread for a pass now.
  LSignalObject& WakeSignal() { return wakeSignal_; }
  // The receive sources were changed (one saved, added or removed): the folders to watch are
  // looked up again at once, and faults shown before are shown again.
  void SourcesChanged();

  // The extensions (with the dot, as the store's type table has them) that a folder or FTP source
  // takes: from the older bit set "FileTypes" when it exists (1 ".dct", 2 ".wav", 4 ".mp3", 8
  // ".aif" and ".aiff"), else the types enabled under "<section>\FileTypeList", in the table's
  // order; a source that stores neither takes every type of the table.
  static std::vector<std::string> BuildFileTypeFilter(const StoreSettings& store,
                                                      const char* section);
  // The budget of the source `section` in a pass at `now`, by its "LoadMode" (0 one file on sync,
  // 1 everything on sync, 2 or missing automatic every "CheckInterval" minutes and on sync); 0
  // skips it. An
  // automatic check stores `now` as the source's "LastCheck".
  static uint16_t DecideBudget(const char* section, bool syncRequested, time_t now);
  // Whether the source `section` is checked automatically: "LoadMode" 2 or missing, with a
  // "CheckInterval" of a minute or more.
  static bool ChecksAutomatically(const char* section);
  // The folders of the folder sources that are checked automatically, with the types they take.
  static ArrivalFolders AutomaticFolders();
  // The known server dictations of the current data folder.
  static KnownServerDictations BuildKnownServerDictations();

  void Run() override;
  // One pass over the sources at `now`, ending with message 28. The automatic folder sources
  // whose folder is one of `arrivedIn` are checked whatever their interval. A folder source takes
  // only the files its folder's arrivals tell are done being written.
  void RunPass(time_t now, const std::set<std::string>& arrivedIn = {});

  // Progress goes to the notify target. A failure is written to the daily log; during a source's
  // run it is passed on only when that source did not report it in its run before.
  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;

  // Posts `code` with a copy of `bytes` (or without) to the message slot.
  void PostMessage(int code, const void* bytes, uint64_t length);

 private:
  void PostWithdrawn(const KnownServerDictations& known, const CompletedServers& completed);

  std::atomic<uint8_t> syncFlag_{0};
  LSignalObject wakeSignal_;
  LSignalObject sourcesChanged_;
  std::atomic<bool> forgetShownFaults_{false};
  // The thread's own: the source whose run reports now ("" outside one), what it reported in this
  // run, and what each source reported in its last run.
  std::string reportingSource_;
  std::set<std::string> faultsNow_;
  std::map<std::string, std::set<std::string>> shownFaults_;
  std::mutex targetMutex_;
  LWaitInterface* target_ = nullptr;  // guarded by targetMutex_
  LQueuedNotifyDataHandler* const* messageSlot_ = nullptr;
  // The thread's own: the watched folders and what their events tell about the files' writers.
  FolderArrivals arrivals_;
};
