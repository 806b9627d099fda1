#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/process/pipe_listener_with_threads.h"
#include "core/threads/detached_thread.h"
#include "core/threads/thread.h"
#include "platform/testing/scoped_restore.h"

class MainDialog;

// One running instance per user. A second launch connects to the running instance's local socket
// (core/process/local_socket.h, channel ".spipe.Tarvel" in the user's runtime folder), sends its
// arguments as one argument block; the running instance acts on the block on its main thread and
// sends the request's reply text back (with its NUL) before it closes the connection. The second
// launch waits for that reply only when it asks about a file (-selectfile and the other requests
// with a FILE value), and ends.

// The channel's name: the product word.
inline constexpr char kInstanceChannelName[] = "Tarvel";
inline constexpr int kMaxBlockArguments = 128;
inline constexpr size_t kArgumentSlotBytes = 260;

// The only message on the channel, in host byte order: the argument count (at most 128) and 128
// slots of 260 bytes, each a NUL-terminated argument of at most 259 bytes (argument 0 is the
// sender's own path). Unused slots and the bytes after each NUL are zero when we send.
struct ArgumentBlock {
  uint32_t count = 0;
  char arguments[kMaxBlockArguments][kArgumentSlotBytes] = {};
};
inline constexpr size_t kArgumentBlockBytes = 33284;
static_assert(sizeof(ArgumentBlock) == kArgumentBlockBytes);

// The block of the first min(argc, 128) arguments. An argument longer than 259 bytes is never
// cut to fit: its slot holds no NUL, which FindUnfitArgument finds on the other side, and is
// filled with the argument's first bytes and its last kUnfitArgumentEndBytes, so that the message
// that refuses it can show where it begins and where it ends.
inline constexpr size_t kUnfitArgumentEndBytes = 60;
void BuildArgumentBlock(int argc, const char* const* argv, ArgumentBlock* block);
// True, with its index, when a used slot of `block` holds no NUL: its argument did not fit, and the
// block is refused (a cut path would name another file).
[[nodiscard]] bool FindUnfitArgument(const ArgumentBlock& block, uint32_t* index);
// The arguments as the running instance must read them: the running instance has a working folder
// of its own, so every relative path argument (from index 1, not beginning with "-", and not the
// data of "-testapi") is made absolute against `workingFolder`, resolved when it names an existing
// file and joined to the folder otherwise. The others stay as they are.
std::vector<std::string> ArgumentsWithAbsolutePaths(int argc,
                                                    const char* const* argv,
                                                    const char* workingFolder);
// A received block made safe to read: every slot ends in a NUL, and a count above 128 reads as 128.
void TerminateArgumentSlots(ArgumentBlock* block);

// The second instance's sender: sends the block of the kept arguments over the connected,
// non-blocking socket `*socket`, waiting for room at most 200 ms at a time within a budget, and
// gives up on an error or when told to stop. Does not close the socket.
class SendArgsToInstanceThread : public LThread {
 public:
  static constexpr int kWaitStepMs = 200;
  static constexpr int kBudget = 5000;
  static constexpr int kBudgetStep = 2;

  explicit SendArgsToInstanceThread(const int* socket) : socket_(socket) {}
  ~SendArgsToInstanceThread() override { StopAndWait(); }
  void Run() override;
  // Waits up to `ms` for the end of the run that Start began; true when it has ended.
  bool WaitForEnd(int ms) const { return endedSignal.Wait(ms); }
  // Whether the run sent the whole block; read once the run has ended.
  bool SentWholeBlock() const { return sentWholeBlock_.load(); }

 private:
  const int* socket_;
  std::atomic<bool> sentWholeBlock_{false};
};

// The running instance's answer to a second launch that waits for one.
struct InstanceReply {
  std::string text;   // up to its NUL; empty when none came (the block was dropped)
  bool late = false;  // no answer came within kReplyWaitMs: the running instance acts later
};
// How long a second launch waits for the answer; the running instance keeps a request that acts
// on the dictations while one of its dialogs is open, so the answer may come much later or never.
inline constexpr int kReplyWaitMs = 50000;
// The exit status of a second launch whose answer did not come in time.
inline constexpr int kNoAnswerYetStatus = 3;

// True when a running instance accepted the connection: the kept arguments were handed to it
// (completely or not; the sender waits at most 50000 ms) and this instance is to end. False when
// none runs (no socket file, a stale one, or a refused connection). With `reply` given and a file
// request among the arguments, waits until the running instance has acted on them and closed the
// connection, at most kReplyWaitMs, and gives its reply.
[[nodiscard]] bool ForwardToRunningInstance(InstanceReply* reply = nullptr);
// Shortens the wait for the answer (kReplyWaitMs).
ScopedRestore SetReplyWaitMsForTesting(int ms);
// Whether a second launch with these arguments (argument 0 its own path) waits for the reply.
[[nodiscard]] bool WaitsForReply(int argc, const char* const* argv);
// What a second launch makes of the running instance's reply to its arguments: a "FAILURE" (a
// file request found no dictation of its file) or "FAILURE: <why>" (its action did not happen) is
// named on `err` and gives the exit status 1; an answer that did not come in time is told on `err`
// and gives kNoAnswerYetStatus; any other reply, or none, gives 0 and prints nothing.
[[nodiscard]] int ReportInstanceReply(const InstanceReply& reply,
                                      int argc,
                                      const char* const* argv,
                                      FILE* err);

// The connection a block came on, held until the running instance has answered it: Answer sends
// the reply, and the connection closes when the last holder lets it go (without an answer when
// the block was dropped or kept for later). Main thread once handed over.
class InstanceConnection {
 public:
  explicit InstanceConnection(int fd) : fd_(fd) {}
  ~InstanceConnection();
  InstanceConnection(const InstanceConnection&) = delete;
  InstanceConnection& operator=(const InstanceConnection&) = delete;
  // Sends the reply text with its NUL, once; a launch that no longer listens is no failure.
  void Answer(const char* reply);

 private:
  int fd_;
};

// The running instance's reader of one connection: receives one whole block and hands it to the
// main thread with the connection (DeliverArgumentBlock), which answers on it; a connection closed
// before the block is complete is dropped, and bytes after the block are never read. Closes a
// connection it did not hand over when destroyed.
class LMainWindowPipeListenerThread : public LDetachedThread {
 public:
  explicit LMainWindowPipeListenerThread(int fd) : fd_(fd) {}
  ~LMainWindowPipeListenerThread() override;
  void Run() override;

 private:
  int fd_;
};
using LMainWindowPipeListener = LPipeListenerWithThreads<LMainWindowPipeListenerThread>;

// On the main thread: when the main window exists, its view is in a window and it is not closing,
// the block's arguments go to the application shell's OnInstanceArguments, whose reply is the
// answer on `connection` (when given). Before the main window shows (the first start's set-up
// runs) the block waits for DeliverWaitingArgumentBlocks (at most 16 wait), and while a dialog or
// box runs a block that acts on the dictations waits until it has closed; either is answered once
// it has acted. A closing window drops it. A block with an argument that did not fit is
// refused: logged and told in a message.
void DeliverArgumentBlock(const ArgumentBlock& block,
                          const std::shared_ptr<InstanceConnection>& connection = nullptr);
// Delivers the blocks that waited for the main window; called once it shows.
void DeliverWaitingArgumentBlocks();

// Makes this process the running instance: (re)starts the listener on the instance channel.
void StartInstanceListener(LMainWindowPipeListener& listener);

// The reply buffer of HandleApiCommand.
inline constexpr size_t kApiReplyBytes = 8192;

// The first handler of the command-line requests: "-testapi" answers "API Test OK [<data>]." (0)
// or without data "API Test Fail (No data)." (-1); "-version" answers ProgramVersion() (0); no
// request "Command Not Specified." (-2); anything else goes to the main window's own request
// handler. `reply` holds kApiReplyBytes bytes.
int HandleApiCommand(MainDialog& window, int count, const char* const* arguments, char* reply);

// What a second instance's arguments (or the process's own, at start) ask of the running one:
// count 1 brings it to the front; "-surveysched" alone runs or reschedules the like-survey; other
// arguments (from index 1) are a command-line request (HandleApiCommand). The request's result, or
// 0 when there was none; its reply in `reply` (kApiReplyBytes; empty when there was none). Count 0
// does nothing; a count above 128 is taken as 128.
int OnInstanceArguments(MainDialog& window, int count, const char* const* arguments, char* reply);

// Unhides the application and brings the main window to the front (MainDialog::BringToFront), also
// of other programs' windows that covered it.
void BringApplicationFront(MainDialog& window);

// The start checks once launching has finished: false ends the launch (another instance took the
// arguments, the system is too old, or the launch only served the survey). Forwards and starts
// `listener` on the channel only when it does not run yet (the delegate starts it before the
// first-run set-up, so that a start during the set-up hands over too).
[[nodiscard]] bool StartupChecks(MainDialog& window, LMainWindowPipeListener& listener);
