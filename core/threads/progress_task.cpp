/*
 * Decides where a long operation runs and where its waits and reports go. With a host installed,
 * the modal run and the window calls are handed to it; without one, the operation runs directly on
 * the caller. The operation's own slots go through Target(), which picks the attached session or
 * else the default wait, so an operation needn't know which case it is in.
 */
#include "core/threads/progress_task.h"

#include "platform/check/check.h"
#include "platform/runloop/run_loop.h"

#include <cstdarg>
#include <cstdio>

std::atomic<LProgressTaskHost*> LProgressTask::host_{nullptr};

LProgressTask::LProgressTask(const char* title) : title_(title) {}

LProgressTask::~LProgressTask() = default;

void LProgressTask::SetHost(LProgressTaskHost* host) {
  // Pairs with the acquire loads below: a thread that sees the new host also sees everything
  // written before it was installed.
  host_.store(host, std::memory_order_release);
}

int LProgressTask::RunModal(LWindow* parent) {
  if (LProgressTaskHost* host = host_.load(std::memory_order_acquire)) {
    TARVEL_CHECK(runloop::IsMainThread());  // a modal window runs on the main loop
    return host->RunModal(this, parent);
  }
  return Operation();
}

bool LProgressTask::ShowWindow(LWindow* parent) {
  if (LProgressTaskHost* host = host_.load(std::memory_order_acquire)) {
    TARVEL_CHECK(runloop::IsMainThread());
    return host->ShowWindow(this, parent);
  }
  // True although no window appears, so the caller goes on with its work and its waits use the
  // default wait.
  return true;
}

void LProgressTask::DetachWindow() {
  if (LProgressTaskHost* host = host_.load(std::memory_order_acquire))
    host->DetachWindow(this);
}

void LProgressTask::Cancel() {
  if (LProgressTaskHost* host = host_.load(std::memory_order_acquire))
    host->Cancel(this);
}

void LProgressTask::ErrorPrintf(const char* format, ...) {
  char text[kErrorTextSize];
  va_list args;
  va_start(args, format);
  // Cuts long text to fit and still ends it with a null: 10000 bytes become 8191.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ReportMessage(text);
}

bool LProgressTask::IsCancelled() {
  return Target()->IsCancelled();
}

bool LProgressTask::Sleep(int ms) {
  return Target()->Sleep(ms);
}

int LProgressTask::WaitFd(LPipePair pair, int ms) {
  return Target()->WaitFd(pair, ms);
}

int LProgressTask::WaitFds(LPollSet* set, int ms) {
  return Target()->WaitFds(set, ms);
}

void LProgressTask::ReportMessage(const char* text) {
  Target()->ReportMessage(text);
}

void LProgressTask::SetStatusText(const char* text, int line) {
  Target()->SetStatusText(text, line);
}

void LProgressTask::SetProgress(double fraction) {
  Target()->SetProgress(fraction);
}

void LProgressTask::BeginIndeterminate() {
  Target()->BeginIndeterminate();
}

void LProgressTask::EndIndeterminate() {
  Target()->EndIndeterminate();
}
