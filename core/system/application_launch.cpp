#include "core/system/application_launch.h"

#include <sys/wait.h>

#include <cerrno>
#include <climits>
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
  CommandLineSplitter splitter(command.command ? command.command : "");
  if (!splitter.NextArg())
    return kResultFailed;
  char applicationPath[kPathSize];
  CopyBounded(applicationPath, splitter.argument.c_str(), sizeof applicationPath);
  pid_t pid;
  if (!StartApplication(task, applicationPath, splitter.cursor, &pid))
    return kResultFailed;
  if (!command.wait) {
    sys::ReapInBackground(pid);
    return kWaitReady;
  }
  char title[kPathSize];
  (void)PathGetFileTitle(title, applicationPath);  // shown only
  WaitInterface::SetStatusFormat(task, 0, kWaitingFormat, title);
  LDefaultWait defaultWait;
  LWaitInterface* wait = task ? static_cast<LWaitInterface*>(task) : &defaultWait;
  for (;;) {
    int status;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR))
      return kWaitReady;
    if (wait->Sleep(kApplicationExitPollMs)) {
      sys::ReapInBackground(pid);
      return kWaitCancelled;
    }
  }
}
