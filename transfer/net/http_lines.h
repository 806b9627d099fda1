#pragma once

#include <cstdint>

#include "core/text/bounded_text.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

class NetSocket;

// One response line, without its CR and LF, from a plain descriptor or from a NetSocket (plain
// or TLS), read in pieces up to the LF so that the connection is left just after the line (see
// Connection::ReadPieces). The growing forms empty `line` first; the bounded forms append what
// fits. Results: 0 a line (a last line may end at the close); 1 cancelled; 2 time-out, closed
// before any byte, or longer than Connection::kMaxLineBytes.
[[nodiscard]] int HttpReadLine(LWaitInterface* wait, int fd, LLongString* line, uint32_t timeoutMs);
[[nodiscard]] int HttpReadLineInto(LWaitInterface* wait,
                                   int fd,
                                   BoundedText* line,
                                   uint32_t timeoutMs);
[[nodiscard]] int SocketReadLine(LWaitInterface* wait,
                                 NetSocket* socket,
                                 LLongString* line,
                                 uint32_t timeoutMs);
[[nodiscard]] int SocketReadLineInto(LWaitInterface* wait,
                                     NetSocket* socket,
                                     BoundedText* line,
                                     uint32_t timeoutMs);
