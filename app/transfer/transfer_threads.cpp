/*
 * Adapts the process-wide intake and status threads to the interfaces the main window works with.
 * InstallTransferThreads registers a maker and a sync port; each handle from the maker starts its
 * thread when constructed and stops it when destroyed. The handles keep no state of their own, so
 * two live handles of one kind would drive the same thread, and the first to go would stop it for
 * both.
 */
#include "app/transfer/transfer_threads.h"

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_parts.h"
#include "app/mainwindow/seams/dock_interfaces.h"
#include "core/threads/default_wait.h"
#include "transfer/intake/intake_thread.h"
#include "transfer/status/status_sync_thread.h"

namespace {

constexpr int kTransferThreadPriority = LThread::kPriorityLow;

// The window's handle on the process-wide intake thread: started when made, stopped when gone.
class IntakeThreadHandle : public LTransferThread {
 public:
  IntakeThreadHandle() {
    IntakeThread& thread = IntakeThread::Instance();
    // Set before Start, so that the thread already has its message target when it begins to run.
    thread.SetMessageTarget(MainDialog::ThreadMessageTarget());
    thread.Start(kTransferThreadPriority);
  }
  ~IntakeThreadHandle() override {
    // Cleared before the stop, because the thread object outlives this handle and would otherwise
    // keep a pointer to the window's target.
    IntakeThread::Instance().SetNotifyTarget(nullptr);
    IntakeThread::Instance().StopAndWait();
  }
  void SetNotifyTarget(LDefaultWait* target) override {
    IntakeThread::Instance().SetNotifyTarget(target);
  }
  void RequestStop() override { IntakeThread::Instance().RequestStop(); }
  bool WaitForEnd(int ms) override { return IntakeThread::Instance().StopAndWaitFor(ms); }
  void SetPriority(int priority) override { IntakeThread::Instance().SetPriority(priority); }
  void Wake() override { IntakeThread::Instance().WakeSignal().Set(); }
};

// The window's handle on the process-wide status thread.
class StatusThreadHandle : public LTransferThread {
 public:
  // The destructor and the calls below ask CreateInstance again instead of keeping a reference, so
  // they rely on getting the same object each time.
  StatusThreadHandle() { StatusSyncThread::CreateInstance().Start(kTransferThreadPriority); }
  ~StatusThreadHandle() override { StatusSyncThread::CreateInstance().StopAndWait(); }
  void SetNotifyTarget(LDefaultWait*) override {}  // its failures are silent
  void RequestStop() override { StatusSyncThread::CreateInstance().RequestStop(); }
  bool WaitForEnd(int ms) override { return StatusSyncThread::CreateInstance().StopAndWaitFor(ms); }
  void SetPriority(int priority) override {
    StatusSyncThread::CreateInstance().SetPriority(priority);
  }
  void Wake() override { StatusSyncThread::Notify(); }
};

class TransferThreadMaker : public LTransferThreads {
 public:
  std::unique_ptr<LTransferThread> MakeIntakeThread() override {
    return std::make_unique<IntakeThreadHandle>();
  }
  std::unique_ptr<LTransferThread> MakeStatusThread() override {
    return std::make_unique<StatusThreadHandle>();
  }
};

// The Sync command's way to the intake thread.
class IntakeThreadSyncPort : public IntakeSyncPort {
 public:
  // Hands out the thread's own atomic and not a copy, so both sides can use the flag without a
  // lock.
  std::atomic<uint8_t>& SyncFlag() override { return IntakeThread::Instance().SyncFlag(); }
  int WakePipeWriteEnd() const override { return IntakeThread::Instance().WakeSignal().writeFd; }
  void SourcesChanged() override { IntakeThread::Instance().SourcesChanged(); }
};

}  // namespace

void InstallTransferThreads() {
  static TransferThreadMaker maker;
  static IntakeThreadSyncPort syncPort;
  LTransferThreads::Install(&maker);
  IntakeSyncPort::Install(&syncPort);
}
