#include "core/system/application_launch.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/files/path.h"
#include "core/system/command_text.h"
#include "core/system/main_bundle.h"
#include "core/text/command_line_splitter.h"
#include "core/text/short_string.h"
#include "core/text/string_list.h"
#include "core/threads/default_wait.h"
#include "core/threads/signal_object.h"
#include "platform/result/operation_result.h"
#include "platform/system/bundle.h"
#include "platform/system/processes.h"
#include "platform/system/spawn.h"

namespace {

constexpr char kLaunchingFormat[] = "Launching %s";
constexpr char kWaitingFormat[] = "Waiting for %s";
constexpr char kResumeFormat[] = "%s will resume when %s has exited.";
constexpr char kMissingFormat[] = "%s doesn't exist";
constexpr char kNotRunningFormat[] = "%s is not running.";
constexpr char kProgramName[] = "Tarvel";
// How long a command line that is not a program folder may run when its end is waited for.
constexpr int kCommandWaitMs = 7200000;

void ReportFormat(LWaitInterface* wait, const char* format, const char* text) {
  char message[kPathSize + 64];
  snprintf(message, sizeof message, format, text);
  wait->ReportMessage(message);
}

// Watches a started process: its process descriptor is the wake-up descriptor, readable once the
// process has ended. Owned by the waiting caller.
class QuitWatcher {
 public:
  QuitWatcher() = default;
  QuitWatcher(const QuitWatcher&) = delete;
  QuitWatcher& operator=(const QuitWatcher&) = delete;
  ~QuitWatcher() { Stop(); }

  // False when the process is gone or cannot be watched.
  bool Start(pid_t pid) {
    fd_ = int(syscall(SYS_pidfd_open, pid, 0));
    return fd_ >= 0;
  }
  LPipePair WakeUp() const { return LPipePair{fd_, -1}; }
  void Stop() {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Starts the application with the arguments of `argumentText`; its id in `*pid`.
bool StartApplication(LWaitInterface* wait,
                      const char* applicationPath,
                      const char* argumentText,
                      pid_t* pid) {
  char title[kPathSize];
  (void)PathGetFileTitle(title, applicationPath);  // shown only
  WaitInterface::SetStatusFormat(wait, 0, kLaunchingFormat, title);
  char executable[kPathSize];
  if (!GetApplicationExecutable(executable, applicationPath))
    return false;
  LStringList argv;
  argv.Add(executable);
  CommandLineSplitter splitter(argumentText ? argumentText : "");
  while (splitter.NextArg())
    argv.Add(splitter.argument.c_str());
  return sys::SpawnProcess(argv.items, pid);
}

bool IsOurExecutable(const char* applicationPath) {
  char executable[kPathSize];
  char ours[PATH_MAX];
  char theirs[PATH_MAX];
  return GetApplicationExecutable(executable, applicationPath) &&
         sys::GetExecutablePath(ours, sizeof ours) && realpath(executable, theirs) &&
         strcmp(ours, theirs) == 0;
}

}  // namespace

bool IsProcessRunning(const char* name) {
  if (!name || !name[0])
    return false;
  const size_t length = strlen(name);
  bool found = false;
  sys::ForEachProcess([&](const sys::ProcessEntry& process) {
    if (length <= sys::kCommandNameMaxChars) {
      found = strcmp(process.name, name) == 0;
    } else if (strncmp(process.name, name, sys::kCommandNameMaxChars) == 0) {
      char started[kPathSize];
      found = sys::GetProcessArgumentName(process.pid, started, sizeof started) &&
              strcmp(started, name) == 0;
    }
    return !found;
  });
  return found;
}

bool FindProcessByBundlePath(pid_t* pid, const char* bundlePath) {
  *pid = -1;
  char bundle[PATH_MAX];
  if (!bundlePath || !realpath(bundlePath, bundle))
    return false;
  const size_t length = strlen(bundle);
  sys::ForEachProcess([&](const sys::ProcessEntry& process) {
    char executable[PATH_MAX];
    if (sys::GetProcessExecutable(process.pid, executable, sizeof executable) &&
        strncmp(executable, bundle, length) == 0 &&
        (executable[length] == 0 || executable[length] == '/')) {
      *pid = process.pid;
      return false;
    }
    return true;
  });
  return *pid != -1;
}

int LaunchApplication(LWaitInterface* wait,
                      const char* applicationPath,
                      const char* argumentText,
                      bool) {
  LSignalObject launched;
  pid_t pid;
  if (!StartApplication(wait, applicationPath, argumentText, &pid))
    return kResultFailed;
  sys::ReapInBackground(pid);
  // The start succeeded only once the program was executed, so it is running: say so through
  // the signal, which the wait below (cancellable like every wait) then finds set.
  launched.Set();
  if (IsOurExecutable(applicationPath) || !wait)
    return kWaitReady;
  return wait->WaitFd(launched);
}

int WaitForApplicationExit(LProgressTask* task, const ApplicationCommand& command) {
  LDefaultWait defaultWait;
  LWaitInterface* wait = task ? static_cast<LWaitInterface*>(task) : &defaultWait;
  CommandLineSplitter splitter(command.command ? command.command : "");
  if (!splitter.NextArg())
    return kResultFailed;
  char applicationPath[kPathSize];
  CopyBounded(applicationPath, splitter.argument.c_str(), sizeof applicationPath);
  struct stat info;
  if (stat(applicationPath, &info) != 0) {
    ReportFormat(wait, kMissingFormat, applicationPath);
    return kResultFailed;
  }
  const bool programFolder = S_ISDIR(info.st_mode) && IsApplicationBundle(applicationPath);
  char title[kPathSize];
  (void)PathGetFileTitle(title, applicationPath);  // shown only
  pid_t pid;
  if (!StartApplication(wait, applicationPath, splitter.cursor, &pid))
    return kResultFailed;
  if (!command.wait) {
    sys::ReapInBackground(pid);
    return programFolder ? kWaitReady : kResultDone;
  }
  if (programFolder) {
    WaitInterface::SetStatusFormat(wait, 0, kWaitingFormat, title);
    WaitInterface::SetStatusFormat(wait, 1, kResumeFormat, kProgramName, title);
  }
  // The started program is watched through its process descriptor, which becomes readable when
  // it has ended; a command line has two hours and gives its own result.
  QuitWatcher watcher;
  if (!watcher.Start(pid)) {
    sys::ReapInBackground(pid);
    ReportFormat(wait, kNotRunningFormat, title);
    return kResultFailed;
  }
  const int waited = wait->WaitFd(watcher.WakeUp(), programFolder ? kWaitForever : kCommandWaitMs);
  if (waited != kWaitReady) {
    sys::ReapInBackground(pid);  // it goes on running
    return waited == kWaitCancelled ? kResultCancelled : kResultFailed;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return kResultFailed;
  return programFolder || (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? kResultDone
                                                                          : kResultFailed;
}
