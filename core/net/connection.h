#pragma once

#include <cstddef>
#include <cstdint>

#include "core/net/line_deadline.h"
#include "core/net/network_services.h"
#include "core/text/bounded_text.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

// Reading one reply line from a network connection for the FTP and HTTP clients, in pieces of at
// most kPieceBytes taken with NetworkServices::ReceiveUntil up to and including the first LF, so
// that the connection is left exactly after the line. The line comes back without its CR and LF;
// no NUL is written (the caller terminates at the length). The time-out is the whole line's,
// however its bytes trickle in. Results: 0 a line, or what came before the connection ended; 1
// cancelled; 2 time-out, closed before any byte, or a line longer than kMaxLineBytes (a peer cannot
// make the reader take unbounded memory or time). Runs on the caller's thread.
class Connection {
 public:
  static constexpr uint64_t kPieceBytes = 48;
  // The longest line of peer data any reader takes, without its line end.
  static constexpr uint64_t kMaxLineBytes = 8192;

  // Into a bounded text: bytes beyond its limit are dropped while the line is still consumed.
  [[nodiscard]] static int ReadLineInto(LWaitInterface* wait,
                                        NetSocket* socket,
                                        BoundedText* line,
                                        uint32_t timeoutMs);
  // Appending to a growing string.
  [[nodiscard]] static int ReadLine(LWaitInterface* wait,
                                    NetSocket* socket,
                                    LLongString* line,
                                    uint32_t timeoutMs);

  // The piece loop of every line reader: `receive(piece, size, &count, leftMs)` takes the bytes up
  // to and including the next LF within what is left of the line's `timeoutMs` (a 0/1/2 result);
  // `append(bytes, count)` gets each piece without its line end.
  template <typename Receive, typename Append>
  [[nodiscard]] static int ReadPieces(Receive receive, Append append, uint32_t timeoutMs);

  // Appends `count` bytes to `line`, growing it fourfold and then by doubling; false when memory
  // runs out.
  static bool AppendGrowing(LLongString* line, const char* bytes, uint64_t count);
};

template <typename Receive, typename Append>
int Connection::ReadPieces(Receive receive, Append append, uint32_t timeoutMs) {
  const LineDeadline deadline(timeoutMs);
  bool receivedAny = false;
  uint64_t total = 0;
  // A time-out of 0 waits for nothing: every piece takes what is there already.
  for (bool first = true;; first = false) {
    char piece[kPieceBytes];
    size_t count = 0;
    const uint32_t leftMs = deadline.LeftMs();
    const bool timedOut = !first && leftMs == 0 && timeoutMs != 0;
    const int result = timedOut ? int(kResultFailed) : receive(piece, sizeof piece, &count, leftMs);
    if (result == kResultCancelled)
      return kResultCancelled;
    // A line cut off by its time-out is no line; one cut off by the peer's close is what came.
    if (result != kResultDone)
      return receivedAny && (timeoutMs == 0 || !deadline.Passed()) ? kResultDone : kResultFailed;
    if (count > sizeof piece)
      count = sizeof piece;
    const bool complete = count > 0 && piece[count - 1] == '\n';
    if (complete)
      --count;
    // Also a CR that ends a piece without LF: a CR LF split across two pieces goes whole.
    if (count > 0 && piece[count - 1] == '\r')
      --count;
    total += count;
    if (total > kMaxLineBytes)
      return kResultFailed;
    append(piece, uint64_t(count));
    receivedAny = true;
    if (complete)
      return kResultDone;
  }
}
