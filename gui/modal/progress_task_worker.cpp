/*
 * Runs a task's operation on a second thread while the main thread keeps its run loop going.
 * Reports from the operation are posted to the main loop and reach the session through a shared
 * link, which is cleared when the run ends. The finished_ signal wakes the loop and tells it that
 * the result can be read.
 */
#include "gui/modal/progress_task_worker.h"

#include <poll.h>

#include <string>
#include <utility>

#include "core/threads/progress_task.h"
#include "gui/modal/progress_session.h"
#include "platform/runloop/run_loop.h"

// The link is shared because queued reports hold their own reference and may run after this object
// is gone.
LProgressTaskWorker::LProgressTaskWorker(LProgressTask* task, LProgressSession* session)
    : task_(task), link_(std::make_shared<SessionLink>(SessionLink{session})) {}

LProgressTaskWorker::~LProgressTaskWorker() {
  StopAndWait();
  link_->session = nullptr;
}

int LProgressTaskWorker::RunWhileShown() {
  TARVEL_CHECK(runloop::IsMainThread());
  Start(GetThreadPriority(pthread_self()));
  // An unstarted thread counts as a failure only if finished_ is unset too, so an operation that
  // has already ended still yields its result.
  if (!IsStarted() && !finished_.IsSet())
    return kResultFailed;
  runloop::Loop& loop = runloop::Main();
  // The watch wakes the loop's run when the operation has ended.
  const runloop::WatchId watch = loop.AddFdWatch(finished_.readFd, POLLIN, [](int, short) {});
  // The stop request is sent once; the loop then goes on until the operation itself returns.
  bool stopAsked = false;
  while (!finished_.IsSet()) {
    // Polling the session runs one pass of it and tells whether it was cancelled.
    if (!stopAsked && link_->session->IsCancelled()) {
      RequestStop();
      stopAsked = true;
    }
    (void)loop.RunFor(runloop::kForever, true);
  }
  loop.RemoveFdWatch(watch);
  // finished_ is set from inside Run, so the thread may still be on its way out here and has to be
  // waited for.
  StopAndWait();
  link_->session = nullptr;
  return result_;
}

void LProgressTaskWorker::Run() {
  // The result is stored before the signal, since the main thread reads it after seeing finished_
  // set.
  result_ = task_->Operation();
  finished_.Set();
}

template <typename Report>
void LProgressTaskWorker::PostReport(Report report) {
  // The session is checked when the report runs on the main thread, not when it is posted; a late
  // report is dropped.
  runloop::Main().Post([link = link_, report = std::move(report)] {
    if (link->session)
      report(link->session);
  });
}

void LProgressTaskWorker::ReportMessage(const char* text) {
  // The box is modal for the operation too: it goes on once the user answered.
  const std::string copy = text ? text : "";
  std::shared_ptr<SessionLink> link = link_;
  runloop::Main().PostAndWait([&] {
    if (link->session)
      link->session->ReportMessage(copy.c_str());
  });
}

void LProgressTaskWorker::SetStatusText(const char* text, int line) {
  // The text is copied because the caller's buffer may be gone by the time the report runs; null
  // becomes an empty string.
  PostReport([copy = std::string(text ? text : ""), line](LProgressSession* session) {
    session->SetStatusText(copy.c_str(), line);
  });
}

void LProgressTaskWorker::SetProgress(double fraction) {
  PostReport([fraction](LProgressSession* session) { session->SetProgress(fraction); });
}

void LProgressTaskWorker::BeginIndeterminate() {
  PostReport([](LProgressSession* session) { session->BeginIndeterminate(); });
}

void LProgressTaskWorker::EndIndeterminate() {
  PostReport([](LProgressSession* session) { session->EndIndeterminate(); });
}
