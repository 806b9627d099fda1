#pragma once

#include "core/threads/thread.h"

// The thread that writes the status files back to the sources: woken by a change of a
// dictation's status (Notify, any thread), it waits until no change came for 1000 ms, so a burst
// of changes costs one round, then rebuilds the status files in the status folder and copies them
// to every folder and FTP receive source under this host's names. Failures are shown to nobody:
// the next change writes everything again; an FTP source that refuses the copies is told in the
// daily log. One process-wide instance (CreateInstance), started and stopped
// by the main window; tests make their own.
class StatusSyncThread : public LThread {
 public:
  using LThread::Sleep;
  using LThread::WaitFd;
  using LThread::WaitFds;

  static constexpr int kIdleSliceMs = 30000;
  static constexpr int kQuietMs = 1000;
  static constexpr char kThreadName[] = "TVStatus";
  // Daily log lines: why the copies did not reach the server, as every FTP road tells it: a failed
  // log-on (FtpLogOnFailureText), a folder change left unanswered (FtpUnansweredText).
  static constexpr char kLogonFailedLog[] = "The status files were not copied: %s";
  // The folder, the server.
  static constexpr char kNoFolderLog[] =
      "The status files were not copied: the folder \"%s\" was refused on the FTP server \"%s\".";
  // The copy's name, the server, its reply.
  static constexpr char kNotStoredLog[] =
      "The FTP server \"%s\" did not store the status file \"%s\": %s";
  // The status file, the source's folder, the cause (FolderFaultText).
  static constexpr char kNotCopiedLog[] =
      "The status file \"%s\" was not copied into the folder \"%s\".%s";

  // The single instance, made on the first call.
  static StatusSyncThread& CreateInstance();
  // Sets the instance's change signal.
  static void Notify();

  StatusSyncThread() = default;
  ~StatusSyncThread() override;

  LSignalObject& ChangeSignal() { return changeSignal_; }

  void Run() override;
  // Waits through `wait` for a change, then until none came for kQuietMs: 0 when the files are to
  // be written, 1 when stopped.
  [[nodiscard]] int WaitForBurst(LWaitInterface* wait);
  // Collects, writes into the status folder and, when both succeeded, copies to the sources.
  [[nodiscard]] int WriteAndCopy(LWaitInterface* wait);

  // The copies of the status folder's files on each folder and FTP source. 1 when stopped.
  [[nodiscard]] static int CopyToSources(LWaitInterface* wait, const char* statusFolder);
  static void CopyToFolder(LWaitInterface* wait, const char* statusFolder, const char* section);
  static void CopyToFtp(LWaitInterface* wait, const char* statusFolder, const char* section);

 private:
  LSignalObject changeSignal_;
};
