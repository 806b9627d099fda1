// Requests that reach the main window from outside: the command-line requests of another start of
// the program (or of its own start).

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mainwindow/dialog/command_line_requests.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/files/path.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/dictation.h"
#include "gui/byid/list_operations.h"

namespace {

// Queues `path` as a manual load job; the source file stays. A relative path is taken from the
// program's working folder; an argument that names no file, and a path too long for the job, are
// refused with a message (a cut path would name another file).
void QueueManualLoad(MainDialog& window, const char* path) {
  char* absolute = realpath(path, nullptr);
  const std::string full = absolute ? absolute : path;
  free(absolute);
  if (access(full.c_str(), F_OK) != 0) {
    window.TellNeitherFileNorRequest(path);
    return;
  }
  if (!PathFits(full.c_str())) {
    window.TellPathTooLong(full);
    return;
  }
  LoadJob job(true);
  std::snprintf(job.filePath, sizeof job.filePath, "%s", full.c_str());
  LoadQueue::Instance().Add(job);
}

enum class ApiRequest {
  kApiCommand,
  kBlock,
  kBack,
  kFront,
  kExit,
  kDone,
  kDispatch,
  kDelete,
  kDoneFile,
  kDispatchFile,
  kDeleteFile,
  kSelectFile,
  kGetDuration,
  kGetPosition,
  kStartupMode,  // one of the program's own command-line modes: nothing here
  kFile,
};

struct ApiRequestName {
  const char* name;
  ApiRequest request;
};

// The requests whose names compare without regard to case ("-apicommand" must match exactly).
constexpr ApiRequestName kApiRequestNames[] = {
    {"-block", ApiRequest::kBlock},
    {"-back", ApiRequest::kBack},
    {"-front", ApiRequest::kFront},
    {"-exit", ApiRequest::kExit},
    {"-done", ApiRequest::kDone},
    {"-dispatch", ApiRequest::kDispatch},
    {"-delete", ApiRequest::kDelete},
    {"-donefile", ApiRequest::kDoneFile},
    {"-dispatchfile", ApiRequest::kDispatchFile},
    {"-deletefile", ApiRequest::kDeleteFile},
    {"-selectfile", ApiRequest::kSelectFile},
    {"-getduration", ApiRequest::kGetDuration},
    {"-getposition", ApiRequest::kGetPosition},
    {"-version", ApiRequest::kStartupMode},  // answered before the requests reach the window
};

// The program's own start-up modes, exactly as written: its own arguments reach the requests
// too (a scheduled launch, the installer's run), and they name no file to load.
constexpr const char* kStartupModeNames[] = {
    "-exe",          "-call_launchctl_script", "-elevated", "-installer",   "-installrelated",
    "-crashhandler", "-scheduled_launch",      "-testapi",  "-surveysched", "-sevendays",
};

ApiRequest ClassifyApiRequest(const char* argument) {
  if (std::strcmp(argument, "-apicommand") == 0)
    return ApiRequest::kApiCommand;
  for (const ApiRequestName& each : kApiRequestNames) {
    if (strcasecmp(argument, each.name) == 0)
      return each.request;
  }
  for (const char* mode : kStartupModeNames) {
    if (std::strcmp(argument, mode) == 0)
      return ApiRequest::kStartupMode;
  }
  return ApiRequest::kFile;
}

bool TakesFileValue(ApiRequest request) {
  return request == ApiRequest::kDoneFile || request == ApiRequest::kDispatchFile ||
         request == ApiRequest::kDeleteFile || request == ApiRequest::kSelectFile;
}

// Whether a row's load file is the requested file itself: the same path, or the same file by its
// device and inode (`requested` is the request's file, null when it does not exist), so that a
// path through a link finds it too. Two paths that differ only by case name two files here.
bool IsRequestedFile(const char* loadFile, const char* path, const struct stat* requested) {
  if (std::strcmp(loadFile, path) == 0)
    return true;
  struct stat listed {};
  return requested && stat(loadFile, &listed) == 0 && listed.st_dev == requested->st_dev &&
         listed.st_ino == requested->st_ino;
}

// Selects exactly the first row whose record was loaded from the file `path` names, every other
// row deselected, so that the request's action falls on that dictation alone. When no row matches
// (or no path is given) the selection stays as it was and the answer is false.
bool SelectRowOfLoadedFile(MainDialog& window, const char* path) {
  if (!path || !*path)
    return false;
  struct stat requested {};
  const bool exists = stat(path, &requested) == 0;
  const int rows = ListGetRowCount(&window, kDictationListId);
  for (int row = 0; row < rows; ++row) {
    const Dictation* record = DictationOfRow(&window, row);
    char loadFile[kPathSize] = {};
    if (record)
      record->GetLoadFile(loadFile);
    if (*loadFile && IsRequestedFile(loadFile, path, exists ? &requested : nullptr)) {
      ListSelectOnly(&window, kDictationListId, row);
      return true;
    }
  }
  return false;
}

// The reply of a file request whose dictation was found: "SUCCESS" once its action is done, else
// "FAILURE: " and why, for the start that asked to tell.
const char* FinishReply(ApiRequest request, MainDialog::FinishOutcome outcome) {
  switch (outcome) {
    case MainDialog::FinishOutcome::kFinished:
      return "SUCCESS";
    case MainDialog::FinishOutcome::kNotDispatched:
      return "FAILURE: the dispatch was cancelled";
    case MainDialog::FinishOutcome::kNotFinished:
      break;
  }
  return request == ApiRequest::kDoneFile ? "FAILURE: the dictation was not marked done"
                                          : "FAILURE: the dictation was not dispatched";
}

void SetApiReply(char* reply, size_t size, const char* text) {
  std::snprintf(reply, size, "%s", text);
}

}  // namespace

bool IsCommandLineRequest(const char* argument) {
  return ClassifyApiRequest(argument) != ApiRequest::kFile;
}

bool CommandLineRequestTakesValue(const char* argument) {
  return TakesFileValue(ClassifyApiRequest(argument));
}

bool CommandLineRequestWaitsForDialogs(const char* argument) {
  switch (ClassifyApiRequest(argument)) {
    case ApiRequest::kDone:
    case ApiRequest::kDispatch:
    case ApiRequest::kDelete:
    case ApiRequest::kDoneFile:
    case ApiRequest::kDispatchFile:
    case ApiRequest::kDeleteFile:
    case ApiRequest::kSelectFile:
      return true;
    default:
      return false;
  }
}

int MainDialog::OnApiCommand(int count,
                             const char* const* arguments,
                             char* reply,
                             size_t replySize) {
  SetApiReply(reply, replySize, "OK");
  bool back = false;
  for (int i = 0; i < count; ++i) {
    const ApiRequest request = ClassifyApiRequest(arguments[i]);
    const char* value = nullptr;
    if (TakesFileValue(request) && i + 1 < count)
      value = arguments[++i];
    switch (request) {
      case ApiRequest::kApiCommand:
        SetApiReply(reply, replySize, "-apicommand called.");
        break;
      case ApiRequest::kBlock:  // the requesting side waits for the reply
      case ApiRequest::kFront:  // coming to the front is what happens anyway
      case ApiRequest::kStartupMode:
        break;
      case ApiRequest::kBack:
        back = true;
        break;
      case ApiRequest::kExit:
        // Quits as the 'quit' command does, which refuses while another modal window runs; a
        // window beside the main one that blocks nothing (the channel levels) does not keep the
        // program running.
        RestoreAndActivate();
        break;
      case ApiRequest::kDone:
        (void)DoneSelected();
        break;
      case ApiRequest::kDispatch:
        (void)DoneOrDispatch(true);
        break;
      case ApiRequest::kDelete:
        DeleteSelected(false);
        break;
      case ApiRequest::kDoneFile:
      case ApiRequest::kDispatchFile:
      case ApiRequest::kDeleteFile:
      case ApiRequest::kSelectFile: {
        if (!SelectRowOfLoadedFile(*this, value)) {
          SetApiReply(reply, replySize, "FAILURE");
          break;
        }
        FinishOutcome outcome = FinishOutcome::kFinished;
        if (request == ApiRequest::kDoneFile)
          outcome = DoneSelected();
        else if (request == ApiRequest::kDispatchFile)
          outcome = DoneOrDispatch(true);
        else if (request == ApiRequest::kDeleteFile)
          DeleteSelected(false);
        SetApiReply(reply, replySize, FinishReply(request, outcome));
        break;
      }
      case ApiRequest::kGetDuration:
      case ApiRequest::kGetPosition: {
        if (!selectedDictation) {
          ShowAllWindows();
          return 0;
        }
        const int64_t ms = request == ApiRequest::kGetDuration
                               ? Dictation::GetDurationMs(selectedDictation)
                               : position;
        std::snprintf(reply, replySize, "%lld", static_cast<long long>(ms));
        break;
      }
      case ApiRequest::kFile:
        QueueManualLoad(*this, arguments[i]);
        break;
    }
  }
  if (back)
    MinimizeWindow();
  else
    BringToFront();
  return 0;
}
