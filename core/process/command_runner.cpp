#include "core/process/command_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/log/log.h"
#include "core/threads/default_wait.h"
#include "core/threads/detached_thread.h"
#include "core/threads/signal_object.h"
#include "platform/result/operation_result.h"
#include "platform/system/spawn.h"

namespace {

constexpr int kResultRunning = 1;  // the job's result while it runs

// Writes what the child prints to the program's log, a line at a time (a banner or an error of a
// decoder is for the log, not for the terminal), until the child closes its end.
void LogLines(int fd) {
  char buffer[Log::kMaxMessageBytes + 1];
  size_t held = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer + held, sizeof buffer - 1 - held);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    held += size_t(got);
    size_t start = 0;
    for (size_t i = 0; i < held; ++i) {
      if (buffer[i] != '\n' && buffer[i] != '\r')
        continue;
      if (i > start)
        Log::Printf("%.*s", int(i - start), buffer + start);
      start = i + 1;
    }
    if (start == 0 && held == sizeof buffer - 1) {
      Log::Printf("%.*s", int(held), buffer);  // a line longer than an entry: logged in pieces
      start = held;
    }
    memmove(buffer, buffer + start, held - start);
    held -= start;
  }
  if (held > 0)
    Log::Printf("%.*s", int(held), buffer);
}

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
  // Starts the command with a closed input and its output and error into the program's log, and
  // reaps it.
  int RunToEnd(int* code) {
    if (!command.Argv())
      return kResultFailed;
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
      return kResultFailed;
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      return kResultFailed;
    }
    close(input[1]);  // the child reads end-of-file at once
    pid_t pid = -1;
    const bool spawned = sys::SpawnProcessWithStdio(
        command.Argv(), sys::SpawnStdio{input[0], output[1], output[1]}, &pid);
    close(input[0]);
    close(output[1]);
    if (spawned)
      LogLines(output[0]);
    close(output[0]);
    if (!spawned)
      return kResultFailed;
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
