#include "app/shell/single_instance.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/dialog/command_line_requests.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/maker/like_survey.h"
#include "app/shell/maker/update_check.h"
#include "app/shell/program_arguments.h"
#include "app/shell/scheduled_launch.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "core/net/line_deadline.h"
#include "core/process/local_socket.h"
#include "core/settings/settings_registry.h"
#include "core/system/os_version.h"
#include "gui/binding/view_binding.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"

namespace {

constexpr int kForwardWaitMs = 50000;
int g_replyWaitMs = kReplyWaitMs;  // the second start's main thread
constexpr char kProgramName[] = "Tarvel";
constexpr uint8_t kMinimumMajor = 10;
constexpr uint8_t kMinimumMinor = 9;
constexpr char kStartSettingsKey[] = "Settings";
constexpr char kOsCheckRequired[] = "OSCheckRequired";
constexpr char kSurveyJob[] = "LikeSurvey";
constexpr char kSurveyArgument[] = "-surveysched";
constexpr time_t kSurveyDelaySeconds = 120;
constexpr char kTestApiArgument[] = "-testapi";
// Blocks of other starts kept until they can act: while this instance sets up (before its main
// window shows), and while a dialog or box of it runs. Main thread.
struct WaitingBlock {
  ArgumentBlock block;
  std::shared_ptr<InstanceConnection> connection;  // answered once the block has acted
};
constexpr size_t kMaxWaitingBlocks = 16;
std::vector<WaitingBlock> g_waitingBlocks;
// How often a block that waits for a dialog looks whether it has closed.
constexpr int64_t kDialogWatchMs = 200;
bool g_dialogWatched = false;

bool IsFlagText(const char* value) {
  return value[0] != 0 && strcmp(value, "0") != 0;
}

// True when the system is older than 10.9, after telling the user so.
bool RefuseOldSystem(MainDialog& window) {
  uint8_t major = 0, minor = 0, patch = 0;
  GetMacOSVersion(&major, &minor, &patch);
  if (major > kMinimumMajor || (major == kMinimumMajor && minor >= kMinimumMinor))
    return false;
  char text[LMessageBox::kTextSize];
  std::snprintf(text, sizeof text, "%s requires system version %d.%d or later.", kProgramName,
                kMinimumMajor, kMinimumMinor);
  LMessageBox box(window.GetView(), text, "Unsupported system version");
  CopyMessageBoxText(box.button1, "Quit");
  (void)box.Run();
  return true;
}

// The first and the last kUnfitArgumentEndBytes of an argument that did not fit, as its slot holds
// them, each cut on a UTF-8 character boundary.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
std::string ShownStart(const std::string& slot) {
  size_t end = kUnfitArgumentEndBytes;
  while (end > 0 && IsContinuationByte(slot[end]))
    --end;
  return slot.substr(0, end);
}
std::string ShownEnd(const std::string& slot) {
  size_t begin = slot.size() - kUnfitArgumentEndBytes;
  while (begin < slot.size() && IsContinuationByte(slot[begin]))
    ++begin;
  return slot.substr(begin);
}

// Whether the block's request acts on the dictations: a file request, Done, Dispatch, Delete, or a
// file to load. Acting under a dialog, it would change the rows the dialog was opened for.
bool ActsOnDictations(const ArgumentBlock& block) {
  const uint32_t count = block.count < kMaxBlockArguments ? block.count : kMaxBlockArguments;
  std::vector<std::string> arguments;
  for (uint32_t i = 0; i < count; ++i)
    arguments.emplace_back(block.arguments[i], strnlen(block.arguments[i], kArgumentSlotBytes));
  // The shell's own questions, and the survey's launch, which looks at the dialogs itself.
  if (count < 2 || arguments[1] == kTestApiArgument ||
      strcasecmp(arguments[1].c_str(), "-version") == 0 ||
      (count == 2 && arguments[1] == kSurveyArgument))
    return false;
  for (uint32_t i = 1; i < count; ++i) {
    if (CommandLineRequestWaitsForDialogs(arguments[i].c_str()))
      return true;
    if (CommandLineRequestTakesValue(arguments[i].c_str()))
      ++i;
  }
  return false;
}

void KeepWaiting(const ArgumentBlock& block,
                 const std::shared_ptr<InstanceConnection>& connection) {
  // Beyond the limit the block is dropped: its connection closes unanswered.
  if (g_waitingBlocks.size() < kMaxWaitingBlocks)
    g_waitingBlocks.push_back(WaitingBlock{block, connection});
}

// Looks again shortly whether the dialog that holds the waiting blocks has closed; the blocks act
// once it has. A modal run delivers delayed tasks as the main loop does.
void WatchForDialogEnd() {
  if (g_dialogWatched)
    return;
  g_dialogWatched = true;
  runloop::Main().PostDelayed(kDialogWatchMs, [] {
    g_dialogWatched = false;
    LMainWindow* window = LMainWindow::Get();
    if (window && window->OtherModalWindow())
      WatchForDialogEnd();
    else
      DeliverWaitingArgumentBlocks();
  });
}

// Copies `text` into the reply, cut to its size.
void SetReply(char* reply, const char* text) {
  std::snprintf(reply, kApiReplyBytes, "%s", text);
}

}  // namespace

void BuildArgumentBlock(int argc, const char* const* argv, ArgumentBlock* block) {
  *block = ArgumentBlock{};
  const int count = argc < kMaxBlockArguments ? argc : kMaxBlockArguments;
  block->count = static_cast<uint32_t>(count < 0 ? 0 : count);
  for (uint32_t i = 0; i < block->count; ++i) {
    // One that does not fit fills its slot without an end, so the receiver refuses the block.
    const size_t length = strlen(argv[i]);
    if (length < kArgumentSlotBytes) {
      memcpy(block->arguments[i], argv[i], length + 1);
      continue;
    }
    constexpr size_t kHead = kArgumentSlotBytes - kUnfitArgumentEndBytes;
    memcpy(block->arguments[i], argv[i], kHead);
    memcpy(block->arguments[i] + kHead, argv[i] + length - kUnfitArgumentEndBytes,
           kUnfitArgumentEndBytes);
  }
}

bool FindUnfitArgument(const ArgumentBlock& block, uint32_t* index) {
  const uint32_t count = block.count < kMaxBlockArguments ? block.count : kMaxBlockArguments;
  for (uint32_t i = 0; i < count; ++i) {
    if (!memchr(block.arguments[i], 0, kArgumentSlotBytes)) {
      *index = i;
      return true;
    }
  }
  return false;
}

std::vector<std::string> ArgumentsWithAbsolutePaths(int argc,
                                                    const char* const* argv,
                                                    const char* workingFolder) {
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    const bool testApiData = i > 1 && strcmp(argv[i - 1], kTestApiArgument) == 0;
    if (i == 0 || testApiData || argument[0] == 0 || argument[0] == '-' || argument[0] == '/' ||
        !workingFolder || workingFolder[0] != '/') {
      out.emplace_back(argument);
      continue;
    }
    const std::string joined = std::string(workingFolder) + "/" + argument;
    char* resolved = realpath(joined.c_str(), nullptr);
    out.emplace_back(resolved ? resolved : joined);
    free(resolved);
  }
  return out;
}

void TerminateArgumentSlots(ArgumentBlock* block) {
  if (block->count > kMaxBlockArguments)
    block->count = kMaxBlockArguments;
  for (char* slot : block->arguments)
    slot[kArgumentSlotBytes - 1] = 0;
}

// --- The second instance.

void SendArgsToInstanceThread::Run() {
  auto block = std::make_unique<ArgumentBlock>();
  char* workingFolder = getcwd(nullptr, 0);
  const std::vector<std::string> arguments =
      ArgumentsWithAbsolutePaths(ArgumentCount(), ArgumentList(), workingFolder);
  free(workingFolder);
  std::vector<const char*> pointers;
  for (const std::string& each : arguments)
    pointers.push_back(each.c_str());
  BuildArgumentBlock(static_cast<int>(pointers.size()), pointers.data(), block.get());
  const int fd = *socket_;
  if (fd == -1 || IsCancelled())
    return;
  const char* bytes = reinterpret_cast<const char*>(block.get());
  size_t sent = 0;
  int budget = kBudget;
  for (;;) {
    const ssize_t result = send(fd, bytes + sent, kArgumentBlockBytes - sent, MSG_NOSIGNAL);
    if (result > 0) {
      sent += static_cast<size_t>(result);
      if (sent == kArgumentBlockBytes) {
        sentWholeBlock_ = true;
        return;
      }
    } else if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return;
    }
    if (result <= 0 && errno != EINTR) {
      pollfd entries[2] = {{fd, POLLOUT, 0}, {stopSignal.readFd, POLLIN, 0}};
      const int ready = poll(entries, 2, kWaitStepMs);
      if (ready < 0 && errno != EINTR)
        return;
      if (ready == 0) {
        if (budget < 3)
          return;
        budget -= kBudgetStep;
      }
    }
    if (IsCancelled())
      return;
  }
}

bool WaitsForReply(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (CommandLineRequestTakesValue(argv[i]))
      return true;
  }
  return false;
}

namespace {

// What the running instance sends back on `fd` until it closes the connection, up to the first
// NUL; it answers once it has acted on the block, which may take a dialog's while, and while one
// of its dialogs is open the block waits for it. Late when nothing closed the reply within the
// limit.
InstanceReply ReadReply(int fd) {
  InstanceReply answer;
  std::string reply;
  char buffer[512];
  const LineDeadline deadline(static_cast<uint32_t>(g_replyWaitMs));
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(deadline.LeftMs()));
    if (ready < 0 && errno != EINTR)
      break;
    if (ready == 0) {
      answer.late = true;
      return answer;
    }
    if (ready < 0)
      continue;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      if (reply.size() < kApiReplyBytes)
        reply.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    break;  // closed, or the connection failed
  }
  answer.text = reply.substr(0, reply.find('\0'));
  return answer;
}

}  // namespace

ScopedRestore SetReplyWaitMsForTesting(int ms) {
  const int before = g_replyWaitMs;
  g_replyWaitMs = ms;
  return ScopedRestore([before] { g_replyWaitMs = before; });
}

bool ForwardToRunningInstance(InstanceReply* reply) {
  int fd = -1;
  LocalSocket::Connect(&fd, kInstanceChannelName);
  if (fd == -1)
    return false;
  bool sent = false;
  {
    SendArgsToInstanceThread sender(&fd);
    sender.Start(LThread::kPriorityNormal);
    if (sender.IsStarted())
      (void)sender.WaitForEnd(kForwardWaitMs);
    sender.StopAndWait();
    sent = sender.SentWholeBlock();
  }
  // A block sent only in part is dropped over there: no reply is coming.
  if (reply && sent && WaitsForReply(ArgumentCount(), ArgumentList()))
    *reply = ReadReply(fd);
  close(fd);
  return true;
}

int ReportInstanceReply(const InstanceReply& reply, int argc, const char* const* argv, FILE* err) {
  if (reply.late) {
    fprintf(err,
            "tarvel: the running Tarvel has not answered yet (a dialog of it may be open); it will "
            "act on the request when it can\n");
    return kNoAnswerYetStatus;
  }
  // "FAILURE" when no dictation of the file is listed; "FAILURE: <why>" when its action did not
  // happen.
  constexpr char kFailureBecause[] = "FAILURE: ";
  std::string why;
  if (reply.text == "FAILURE")
    why = "the running Tarvel lists no dictation loaded from this file; nothing was done";
  else if (reply.text.rfind(kFailureBecause, 0) == 0)
    why = reply.text.substr(strlen(kFailureBecause));
  else
    return 0;
  // The reply is the last file request's: it names that one.
  std::string request;
  for (int i = 1; i < argc; ++i) {
    if (!CommandLineRequestTakesValue(argv[i]))
      continue;
    request = argv[i];
    if (i + 1 < argc)
      request += std::string(" ") + argv[++i];
  }
  fprintf(err, "tarvel: %s: FAILURE: %s\n", request.c_str(), why.c_str());
  return 1;
}

InstanceConnection::~InstanceConnection() {
  if (fd_ >= 0)
    close(fd_);
}

void InstanceConnection::Answer(const char* reply) {
  if (fd_ < 0)
    return;
  // The reply is far smaller than the socket's buffer, which the launch has not filled: one send
  // that never waits. MSG_NOSIGNAL: a launch that has gone away is no failure of ours.
  (void)send(fd_, reply, strlen(reply) + 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd_);
  fd_ = -1;
}

// --- The running instance.

LMainWindowPipeListenerThread::~LMainWindowPipeListenerThread() {
  if (fd_ >= 0)
    close(fd_);
}

void LMainWindowPipeListenerThread::Run() {
  auto block = std::make_shared<ArgumentBlock>();
  char* bytes = reinterpret_cast<char*>(block.get());
  size_t received = 0;
  while (received < kArgumentBlockBytes) {
    if (WaitFd(LPipePair{fd_, -1}, kWaitForever) == kWaitCancelled)
      return;
    const ssize_t result = recv(fd_, bytes + received, kArgumentBlockBytes - received, 0);
    if (result == 0)
      return;  // closed before the block was complete: dropped
    if (result < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        continue;
      return;
    }
    received += static_cast<size_t>(result);
  }
  // The main thread answers on the connection once it has acted on the block.
  auto connection = std::make_shared<InstanceConnection>(fd_);
  fd_ = -1;
  runloop::Main().Post([block, connection] { DeliverArgumentBlock(*block, connection); });
}

void DeliverArgumentBlock(const ArgumentBlock& received,
                          const std::shared_ptr<InstanceConnection>& connection) {
  LMainWindow* window = LMainWindow::Get();
  LMainWindowShell* shell = LMainWindowShell::Installed();
  const bool shown = window && window->GetView() && IsViewAttached(window->GetView());
  if (!shown && !appkit::Application::Shared().IsTerminating()) {
    // The first start is still setting up (its wizard is open): the block waits for the window.
    KeepWaiting(received, connection);
    return;
  }
  if (!shown || !shell || window->IsClosing())
    return;
  // While a dialog or box runs, a request that acts on the dictations waits until it closes (the
  // dialog acts on the rows it was opened for), as does one behind a waiting one, so that the
  // requests act in the order they came; the others are answered at once.
  if ((window->OtherModalWindow() || !g_waitingBlocks.empty()) && ActsOnDictations(received)) {
    if (window->OtherModalWindow())
      Log::Printf("A request of another start waits until the open dialog or box closes");
    KeepWaiting(received, connection);
    WatchForDialogEnd();
    return;
  }
  uint32_t unfit = 0;
  if (FindUnfitArgument(received, &unfit)) {
    // A cut argument would name another file: the request is refused, never carried out cut.
    const std::string slot(received.arguments[unfit], kArgumentSlotBytes);
    char text[LMessageBox::kTextSize];
    std::snprintf(text, sizeof text,
                  "Another launch of %s passed an argument longer than %zu bytes (argument %u, "
                  "\"%s...%s\"); nothing was opened.",
                  kProgramName, kArgumentSlotBytes - 1, unfit, ShownStart(slot).c_str(),
                  ShownEnd(slot).c_str());
    Log::Printf("%s", text);
    window->ShowUnaskedMessage(text, kProgramName);
    return;
  }
  auto block = std::make_unique<ArgumentBlock>(received);
  TerminateArgumentSlots(block.get());
  const char* arguments[kMaxBlockArguments];
  for (uint32_t i = 0; i < block->count; ++i)
    arguments[i] = block->arguments[i];
  std::string reply;
  {
    // What the request makes the program tell is not the typist's asking (TellTypist).
    LMainWindow::ActingByItself byItself(*window);
    reply = shell->OnInstanceArguments(static_cast<int>(block->count), arguments);
  }
  if (connection)
    connection->Answer(reply.c_str());
}

void DeliverWaitingArgumentBlocks() {
  std::vector<WaitingBlock> blocks = std::move(g_waitingBlocks);
  g_waitingBlocks.clear();
  for (const WaitingBlock& waiting : blocks)
    DeliverArgumentBlock(waiting.block, waiting.connection);
}

int HandleApiCommand(MainDialog& window, int count, const char* const* arguments, char* reply) {
  if (count < 1) {
    SetReply(reply, "Command Not Specified.");
    return -2;
  }
  if (strcmp(arguments[0], "-testapi") == 0) {
    if (count < 2) {
      SetReply(reply, "API Test Fail (No data).");
      return -1;
    }
    std::snprintf(reply, kApiReplyBytes, "API Test OK [%s].", arguments[1]);
    return 0;
  }
  if (strcasecmp(arguments[0], "-version") == 0) {
    SetReply(reply, ProgramVersion());
    return 0;
  }
  return window.OnApiCommand(count, arguments, reply, kApiReplyBytes);
}

void BringApplicationFront(MainDialog& window) {
  appkit::Application& app = appkit::Application::Shared();
  if (app.IsHidden())
    app.Unhide();
  window.BringToFront();
}

int OnInstanceArguments(MainDialog& window, int count, const char* const* arguments, char* reply) {
  reply[0] = 0;
  if (count > kMaxBlockArguments)
    count = kMaxBlockArguments;
  if (count <= 0)
    return 0;
  if (count == 1) {
    BringApplicationFront(window);
    return 0;
  }
  if (count == 2 && strcmp(arguments[1], kSurveyArgument) == 0) {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    if (modal && modal->ContentView() == window.GetView()) {
      (void)RunLikeSurvey();
      return 0;
    }
    ScheduledLaunch::RemoveSchedule(kSurveyJob);
    char program[kPathSize];
    if (!sys::GetExecutablePath(program, sizeof program))
      return 0;
    (void)ScheduledLaunch::CreateSchedule(ScheduledLaunch::Schedule{}, kSurveyJob, program,
                                          kSurveyArgument, time(nullptr) + kSurveyDelaySeconds);
    return 0;
  }
  return HandleApiCommand(window, count - 1, arguments + 1, reply);
}

void StartInstanceListener(LMainWindowPipeListener& listener) {
  listener.StopAndWait();
  if (BuildLocalSocketPath(listener.socketPath, kInstanceChannelName))
    listener.Start(LThread::kPriorityNormal);
}

bool StartupChecks(MainDialog& window, LMainWindowPipeListener& listener) {
  // A listener started before the set-up has already made this the running instance.
  if (!listener.IsStarted()) {
    if (ForwardToRunningInstance())
      return false;
    StartInstanceListener(listener);
  }
  if (ArgumentCount() >= 2 && strcmp(ArgumentList()[1], "-scheduled_launch") == 0)
    SetScheduledLaunchFlag(true);
  if (RefuseOldSystem(window))
    return false;
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kStartSettingsKey, kOsCheckRequired, "", value);
  if (!BackgroundVersionCheck(IsFlagText(value)))
    return false;
  SettingsRegistry::DeleteUserValueAndSecure(kStartSettingsKey, kOsCheckRequired);
  appkit::Application::Shared().Activate();
  bool surveyShown = false;
  if (RunScheduledSurvey(surveyShown))
    return false;
  return true;
}
