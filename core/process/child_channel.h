#pragma once

#include <cstddef>
#include <cstdint>

#include "core/threads/wait_interface.h"

// The child's side of the channel between the program started in tool mode and the parent that
// started it. The child's built-in task receives it as its wait interface: progress, status texts,
// messages and results go to the parent as messages on the child's standard output; any byte on
// the child's standard input (or its end) means cancel, except while the task reads data it asked
// for (ReadData). Write errors are ignored. Built by RunBuiltInTool; used by the tool's one thread.
//
// Messages to the parent, values in the machine's (little-endian) byte order:
//   0, 1, 2  SendResult: kind other than 0 or 1 (0 and the data), kind 0 (1 and the data), kind 1
//   16       SetProgress: an 8-byte double
//   17, 18   BeginIndeterminate, EndIndeterminate
//   19       keep-alive, sent by IsCancelled at most once a second
//   128      ReportMessage: a 16-bit length and that many bytes of text, no NUL
//   129-131  SetStatusText for lines 0-2: the same form
class ChildChannel : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  static constexpr uint8_t kResultOther = 0;
  static constexpr uint8_t kResultKind0 = 1;
  static constexpr uint8_t kResultKind1 = 2;
  static constexpr uint8_t kProgress = 16;
  static constexpr uint8_t kBeginIndeterminate = 17;
  static constexpr uint8_t kEndIndeterminate = 18;
  static constexpr uint8_t kKeepAlive = 19;
  static constexpr uint8_t kMessage = 128;
  static constexpr uint8_t kStatusLine0 = 129;
  static constexpr int kStatusLines = 3;
  static constexpr size_t kMaxTextBytes = 65535;
  static constexpr uint32_t kKeepAliveIntervalMs = 1000;
  static constexpr uint32_t kProgressIntervalMs = 250;
  static constexpr int kWaitStepMs = 300;

  // The wall clock in milliseconds, cut to 32 bits.
  using ClockFunction = uint32_t (*)();

  // `toParentFd` is where messages go (standard output), `fromParentFd` where cancel and data come
  // from (standard input). Neither is owned.
  ChildChannel(int toParentFd, int fromParentFd);
  virtual ~ChildChannel() = default;

  // Sends a keep-alive when a second has passed since the last one, then true when the parent has
  // written something or closed its end.
  bool IsCancelled() override;
  // Sleeps in steps of at most 300 ms, checking for cancel before each; true when cancelled. -1
  // sleeps until cancelled.
  bool Sleep(int ms) override;
  // Polls pair.readFd in steps of at most 300 ms, checking for cancel before each.
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override;
  // The same over a set; an empty set only waits and checks for cancel.
  [[nodiscard]] int WaitFds(LPollSet* set, int ms) override;
  void ReportMessage(const char* text) override;
  // Lines 0-2; other lines are ignored.
  void SetStatusText(const char* text, int line) override;
  // Sent when the fraction is 1.0 or more, or when 250 ms have passed since the last one sent;
  // the first is always sent.
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

  // Reads exactly `size` bytes the parent sends; false when the input ends or fails first.
  [[nodiscard]] virtual bool ReadData(void* buffer, size_t size);
  // Sends a result: kind 0 as message 1 with the bytes, kind 1 as message 2 alone, any other kind
  // as message 0 with the bytes.
  void SendResult(int kind, const void* bytes, size_t size);

  // Replaces the wall clock (null restores it) for this channel, and restarts the throttles at
  // the new clock's time.
  void SetClockForTesting(ClockFunction clock);

 private:
  uint32_t Now() const;
  void Send(const void* bytes, size_t size);
  void SendText(uint8_t type, const char* text);
  // Polls `fds` (count entries) for up to ms milliseconds in steps, checking for cancel before
  // each step: 0 ready, 1 cancelled, 2 time-out.
  [[nodiscard]] int PollInSteps(struct pollfd* fds, size_t count, int ms);

  int toParent_;
  int fromParent_;
  ClockFunction clock_ = nullptr;
  uint32_t lastKeepAliveMs = 0;
  uint32_t nextProgressMs = 0;
};
