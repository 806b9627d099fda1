#include "core/process/command_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/process/child_process.h"
#include "core/threads/default_wait.h"
#include "core/threads/detached_thread.h"
#include "core/threads/signal_object.h"
#include "platform/result/operation_result.h"

namespace {

constexpr int kResultRunning = 1;  // the job's result while it runs

// One run-and-wait job. It is its own worker thread: started without a registry, it deletes itself
// when Run returns. Run announces the end of the command with `finished` and then waits for the
// caller's `release` before it returns, so the caller may read `result` and `exitCode` in between.
class CommandJob : public LDetachedThread {
 public:
  explicit CommandJob(const LCommandArgs& commandArgs) { command.CopyFrom(commandArgs); }

  void Run() override {
    int code = -1;
    result = RunToEnd(&code);
    exitCode = code;
    finished.Set();
    release.Wait(-1);
  }

  LCommandArgs command;
  LSignalObject finished;
  LSignalObject release;
  std::atomic<int> result{kResultRunning};
  std::atomic<int> exitCode{-1};

 private:
  // Starts the command with a closed input and the program's own output, and reaps it.
  int RunToEnd(int* code) {
    pid_t pid = -1;
    int outFd = STDOUT_FILENO;
    int inFd = -1;
    if (!RunShellCommand(&pid, &outFd, &inFd, command))
      return kResultFailed;
    close(inFd);  // the child reads end-of-file at once
    int status = 0;
    pid_t reaped;
    do {
      reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped < 0)
      return errno == ECHILD ? kResultDone : kResultFailed;
    if (WIFEXITED(status))
      *code = WEXITSTATUS(status);
    return kResultDone;
  }
};

}  // namespace

int RunCommandOnThread(LWaitInterface* wait,
                       const LCommandArgs& command,
                       int waitMs,
                       int* exitCode) {
  *exitCode = -1;
  LDefaultWait defaultWait;
  if (!wait)
    wait = &defaultWait;

  CommandJob* job = new CommandJob(command);
  if (job->Start(nullptr, LThread::kPriorityNormal) == LDetachedThread::kStartFailed) {
    delete job;  // it never ran
    return kResultFailed;
  }
  int result = kResultDone;
  if (waitMs != 0) {
    const LPipePair finished = job->finished;
    switch (wait->WaitFd(finished, waitMs)) {
      case kWaitReady:
        // Through the signal's own check, which orders the job's writes before these reads.
        job->finished.Wait(-1);
        result = job->result;
        *exitCode = job->exitCode;
        break;
      case kWaitCancelled:
        result = kResultCancelled;
        break;
      default:
        result = kResultFailed;
    }
  }
  // From here on the job belongs to its thread, which frees it once the command has ended.
  job->release.Set();
  return result;
}
