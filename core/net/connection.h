#pragma once

#include <cstdint>

#include "core/net/network_services.h"
#include "core/text/bounded_text.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

// Reading one reply line from a network connection for the FTP and HTTP clients, in pieces of at
// most kPieceBytes taken with NetworkServices::ReceiveUntil up to and including the first LF, so
// that the connection is left exactly after the line. The line comes back without its CR and LF;
// no NUL is written (the caller terminates at the length). Results: 0 a line, or what came before
// the connection ended; 1 cancelled; 2 time-out or closed before any byte. Runs on the caller's
// thread.
class Connection {
 public:
  static constexpr uint64_t kPieceBytes = 48;
  static constexpr uint64_t kGrowLimit = 536870912;

  // Into a bounded text: bytes beyond its limit are dropped while the line is still consumed.
  [[nodiscard]] static int ReadLineInto(LWaitInterface* wait,
                                        NetSocket* socket,
                                        BoundedText* line,
                                        uint32_t timeoutMs);
  // Appending to a growing string; pieces that would take it past kGrowLimit are dropped.
  [[nodiscard]] static int ReadLine(LWaitInterface* wait,
                                    NetSocket* socket,
                                    LLongString* line,
                                    uint32_t timeoutMs);
};
