/*
 * Turns the calls of a built-in tool into byte messages to its parent and watches the input for a
 * cancel. All output goes through Send. The waiting methods cut their time into short steps and
 * call IsCancelled before each, which also sends the keep-alive when it is due; a task that
 * neither waits nor asks sends none. Times are 32-bit milliseconds that wrap, so they are compared
 * by their difference.
 */
#include "core/process/child_channel.h"

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/fd_io.h"

namespace {

uint32_t WallClockMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                               static_cast<uint64_t>(now.tv_usec) / 1000);
}

// True when `now` is at or past `deadline` on the wrapping 32-bit clock.
bool HasReached(uint32_t now, uint32_t deadline) {
  // Works across the wrap while the two times are less than 2^31 ms apart: with `now` 5 and
  // `deadline` 0xFFFFFFFB the difference is 10, so the deadline has passed.
  return static_cast<int32_t>(now - deadline) >= 0;
}

int StepMs(int remainingMs) {
  // A negative time means no limit and gives full steps; 650 ms is cut into 300, 300 and 50.
  if (remainingMs < 0)
    return ChildChannel::kWaitStepMs;
  return remainingMs < ChildChannel::kWaitStepMs ? remainingMs : ChildChannel::kWaitStepMs;
}

}  // namespace

ChildChannel::ChildChannel(int toParentFd, int fromParentFd)
    : toParent_(toParentFd), fromParent_(fromParentFd), nextProgressMs(WallClockMs()) {}

uint32_t ChildChannel::Now() const {
  return clock_ ? clock_() : WallClockMs();
}

void ChildChannel::SetClockForTesting(ClockFunction clock) {
  clock_ = clock;
  // With the last keep-alive at 0, the next is due as soon as the new clock reads 1000 or more.
  lastKeepAliveMs = 0;
  nextProgressMs = Now();
}

void ChildChannel::Send(const void* bytes, size_t size) {
  if (size)
    (void)WriteFully(toParent_, bytes, size);  // a parent that is gone is no error here
}

void ChildChannel::SendText(uint8_t type, const char* text) {
  if (!text)
    text = "";
  size_t length = strlen(text);
  // Longer text is cut so that its length fits the 16-bit field.
  if (length > kMaxTextBytes)
    length = kMaxTextBytes;
  const uint16_t length16 = static_cast<uint16_t>(length);
  uint8_t header[3] = {type, 0, 0};
  // The text "hi" as a message becomes the bytes 128, 2, 0, 'h', 'i' on a little-endian machine.
  memcpy(header + 1, &length16, sizeof length16);
  Send(header, sizeof header);
  Send(text, length);
}

bool ChildChannel::IsCancelled() {
  const uint32_t now = Now();
  // The unsigned difference stays right when the clock wraps. The last time starts at 0, so the
  // first call normally sends at once.
  if (now - lastKeepAliveMs >= kKeepAliveIntervalMs) {
    Send(&kKeepAlive, 1);
    lastKeepAliveMs = now;
  }
  // Only looks, without waiting or reading: a cancel byte stays in the input, so later calls
  // answer true as well.
  pollfd input{fromParent_, POLLIN, 0};
  // Data, the end of the input or an error on it all mean that the parent wants the task to stop.
  return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

bool ChildChannel::Sleep(int ms) {
  int remaining = ms;
  for (;;) {
    if (IsCancelled())
      return true;
    const int step = StepMs(remaining);
    usleep(static_cast<useconds_t>(step) * 1000);
    // A negative time is never counted down, so only a cancel ends that loop. A time of 0 still
    // checks for cancel once.
    if (remaining >= 0) {
      remaining -= step;
      if (remaining <= 0)
        return false;
    }
  }
}

int ChildChannel::PollInSteps(pollfd* fds, size_t count, int ms) {
  int remaining = ms;
  for (;;) {
    // Comes before the poll, so a cancel wins over descriptors that are already ready.
    if (IsCancelled())
      return kWaitCancelled;
    const int step = StepMs(remaining);
    for (size_t i = 0; i < count; ++i)
      fds[i].revents = 0;
    int ready = 0;
    if (count) {
      ready = poll(fds, count, step);
    } else {
      usleep(static_cast<useconds_t>(step) * 1000);
    }
    if (ready > 0)
      return kWaitReady;
    // A signal that interrupts the poll only ends the step; any other error ends the wait with the
    // time-out code.
    if (ready < 0 && errno != EINTR)
      return kWaitTimedOut;
    if (remaining >= 0) {
      remaining -= step;
      if (remaining <= 0)
        return kWaitTimedOut;
    }
  }
}

int ChildChannel::WaitFd(LPipePair pair, int ms) {
  pollfd fd{pair.readFd, POLLIN, 0};
  return PollInSteps(&fd, 1, ms);
}

int ChildChannel::WaitFds(LPollSet* set, int ms) {
  return PollInSteps(set ? set->entries : nullptr, set ? set->count : 0, ms);
}

void ChildChannel::ReportMessage(const char* text) {
  SendText(kMessage, text);
}

void ChildChannel::SetStatusText(const char* text, int line) {
  if (line < 0 || line >= kStatusLines)
    return;
  SendText(static_cast<uint8_t>(kStatusLine0 + line), text);
}

void ChildChannel::SetProgress(double fraction) {
  const uint32_t now = Now();
  // The final 1.0 skips the throttle, so the parent is sent the end even right after another
  // update.
  if (fraction < 1.0 && !HasReached(now, nextProgressMs))
    return;
  uint8_t message[1 + sizeof(double)] = {kProgress};
  // The double starts at offset 1 and is not aligned there, so it is copied as bytes.
  memcpy(message + 1, &fraction, sizeof fraction);
  Send(message, sizeof message);
  nextProgressMs = now + kProgressIntervalMs;
}

void ChildChannel::BeginIndeterminate() {
  Send(&kBeginIndeterminate, 1);
}

void ChildChannel::EndIndeterminate() {
  Send(&kEndIndeterminate, 1);
}

bool ChildChannel::ReadData(void* buffer, size_t size) {
  // A short read or an error gives another count than `size`; the buffer may then be partly
  // filled.
  return ReadFully(fromParent_, buffer, size) == static_cast<int64_t>(size);
}

void ChildChannel::SendResult(int kind, const void* bytes, size_t size) {
  const uint8_t type = kind == 0 ? kResultKind0 : kind == 1 ? kResultKind1 : kResultOther;
  Send(&type, 1);
  // Kind 1 is the type byte alone; `bytes` and `size` are not looked at.
  if (kind != 1)
    Send(bytes, size);
}
