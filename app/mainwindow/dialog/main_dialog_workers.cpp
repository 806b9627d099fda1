// The main window's worker threads: the intake and status threads of the transfer subsystem and
// the load and speech-to-text queues.

#include <memory>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/speech/speech_queue_recognizer.h"
#include "core/log/log.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/queue/incoming_files.h"
#include "dictation/queue/load_queue.h"
#include "dictation/queue/speech_queue.h"
#include "dictation/record/cut_off_records.h"
#include "dictation/record/dictation.h"
#include "platform/runloop/run_loop.h"
#include "transfer/intake/taken_ftp_files.h"

namespace {

// The transfer threads' process-wide places (main thread).
std::unique_ptr<LTransferThread> g_intakeThread;
std::unique_ptr<LTransferThread> g_statusThread;
// Transfer threads that a quit stopped waiting for. Deleting one waits for its end, so each is
// kept here until it has ended: DeleteWorkers deletes those that have, and the process's normal
// end, which comes only once no run is left (TarvelMain), deletes the rest.
std::vector<std::unique_ptr<LTransferThread>> g_leftBehind;

constexpr int kWorkerPriority = LThread::kPriorityLow;
// How long a quit waits for the transfer threads together. Their waits look for the stop at least
// every 200 ms; one still running after this is held where nothing cancels it (a name lookup, a
// CA file on a hung share), and the quit goes on without it.
constexpr int kTransferStopLimitMs = 1000;

}  // namespace

LTransferThread* IntakeThreadInstance() {
  return g_intakeThread.get();
}

LTransferThread* StatusThreadInstance() {
  return g_statusThread.get();
}

void MainDialog::StartWorkers() {
  LTransferThreads* transfer = LTransferThreads::Installed();
  // 2, 3. The queues; after an unclean exit their jobs are stale and go before a worker runs.
  LoadQueue& load = LoadQueue::Instance();
  load.SetPort(this);
  load.SetNotifyTarget(this);
  SetDctKeyPromptPort(this);    // an enciphered dictation without a key asks the typist
  RemoveLeftTemporaryWrites();  // whatever ended the last run, before any worker writes
  if (!cleanExit) {
    ClearLoadQueueAfterCrash();
    SetAsideCutOffLoad();  // a received file whose load ended the program is not loaded again
    (void)Dictation::RemoveUnwrittenRecords();
    (void)MarkCutOffLoads();  // each says why it failed, and loads again in place when offered
  }
  // What the intake took from its sources has left them: whatever ended the last run, each such
  // file whose load had not ended is queued again, a whole download left under its hidden name
  // among them.
  (void)RequeueIncomingFiles(TakenFtpFiles::CompleteDownloads());
  SpeechQueue& speech = SpeechQueue::Instance();
  speech.SetPort(this);
  speech.SetNotifyTarget(this);
  SpeechRecognizer::Install(&SpeechToTextQueueRecognizer::Instance());
  if (!cleanExit)
    ClearSpeechQueueAfterCrash();
  // 1. The intake thread starts once the queues are cleared, so that the clear cannot drop what
  // its first pass queues; it reports to the window's progress interface.
  if (transfer && !g_intakeThread)
    g_intakeThread = transfer->MakeIntakeThread();
  if (g_intakeThread)
    g_intakeThread->SetNotifyTarget(this);
  // 4.
  if (transfer && !g_statusThread)
    g_statusThread = transfer->MakeStatusThread();
  // The queue workers start last, when every queue has been cleared.
  load.Start();
  speech.Start();
  diskSpaceWatch.Start();
}

void MainDialog::WakeStatusThread() {
  if (g_statusThread)
    g_statusThread->Wake();
}

void MainDialog::ClearLoadQueueAfterCrash() {
  LoadQueue::Instance().RemoveAllJobs();
}

void MainDialog::ClearSpeechQueueAfterCrash() {
  SpeechQueue::Instance().RemoveAllJobs();
}

void MainDialog::StopWorkers() {
  // Every worker is asked first, so they end side by side; then each is waited for in turn.
  if (g_intakeThread) {
    g_intakeThread->SetNotifyTarget(nullptr);
    g_intakeThread->RequestStop();
  }
  LoadQueue& load = LoadQueue::Instance();
  SpeechQueue& speech = SpeechQueue::Instance();
  load.SetPort(nullptr);
  load.SetNotifyTarget(nullptr);
  SetDctKeyPromptPort(nullptr);
  load.RequestStop();  // also ends a load's wait for the typist's key
  speech.SetPort(nullptr);
  speech.SetNotifyTarget(nullptr);
  speech.RequestStop();
  if (g_statusThread)
    g_statusThread->RequestStop();
  diskSpaceWatch.RequestStop();

  // The transfer threads wait on servers: a quit waits for them within one shared limit and
  // leaves behind one that does not end, rather than hang; the process then ends without
  // destroying what that thread may still use (TarvelMain).
  const int64_t deadlineMs = runloop::Main().NowMs() + kTransferStopLimitMs;
  for (std::unique_ptr<LTransferThread>* thread : {&g_intakeThread, &g_statusThread}) {
    if (!*thread)
      continue;
    const int64_t leftMs = deadlineMs - runloop::Main().NowMs();
    if (!(*thread)->WaitForEnd(static_cast<int>(leftMs > 0 ? leftMs : 0))) {
      Log::Printf("A transfer thread did not stop within %d ms; the program ends without it",
                  kTransferStopLimitMs);
      g_leftBehind.push_back(std::move(*thread));
    }
  }
  load.StopAndWait();
  speech.StopAndWait();
  diskSpaceWatch.WaitForEnd();
}

void MainDialog::DeleteWorkers() {
  // The queues are the program's own objects and stay, stopped, for a later window.
  g_intakeThread.reset();
  g_statusThread.reset();
  std::erase_if(g_leftBehind, [](const std::unique_ptr<LTransferThread>& thread) {
    return thread->WaitForEnd(0);
  });
}

void MainDialog::SetWorkerPriorities() {
  if (g_intakeThread)
    g_intakeThread->SetPriority(kWorkerPriority);
  LoadQueue::Instance().SetPriority(kWorkerPriority);
  SpeechQueue::Instance().SetPriority(kWorkerPriority);
  LTransferThreads* transfer = LTransferThreads::Installed();
  if (transfer && !g_statusThread)
    g_statusThread = transfer->MakeStatusThread();
  if (g_statusThread)
    g_statusThread->SetPriority(kWorkerPriority);
  diskSpaceWatch.SetPriority(kWorkerPriority);
}
