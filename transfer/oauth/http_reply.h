#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

class NetSocket;

// Reading an HTTP reply from a NetSocket: the status line and header lines, then the body as the
// head describes it (a Content-Length, chunks, or everything up to the close). Replies are bounded:
// a body (or a whole reply read to the close) must stay below kMaxHttpReplyBytes, and an announced
// length or chunk size is never allocated in one piece, only as its bytes come. Results: 0 done,
// 1 cancelled, 2 failed, timed out or malformed. Runs on the caller's thread.

// A reply reaches this many bytes only when it is refused.
inline constexpr uint64_t kMaxHttpReplyBytes = 200000001;

struct HttpReplyHead {
  int status = 0;
  bool chunked = false;        // "Transfer-Encoding: chunked"
  bool hasLength = false;      // a "Content-Length: " line came
  uint64_t contentLength = 0;  // its value
  LLongString etag;            // "ETag: ", as it stands

  bool IsSuccess() const { return status >= 200 && status <= 299; }
};

// The status line within `statusLineMs` and the header lines up to the empty line, each within
// `lineTimeoutMs`. 2 for a
// line that is no HTTP status line, a Content-Length that is no number or too large, or more than
// kMaxHeaderLines lines.
[[nodiscard]] int ReadHttpReplyHead(LWaitInterface* wait,
                                    NetSocket* socket,
                                    HttpReplyHead* head,
                                    uint32_t statusLineMs,
                                    uint32_t lineTimeoutMs);
// The body into `body` (emptied first), each wait within `timeoutMs`: Content-Length bytes (fewer
// is a failure), chunks up to the one of size 0 (a size beyond the bound, a size line that is no
// hexadecimal number, or a chunk not followed by CR LF fails), or all bytes to the close.
[[nodiscard]] int ReadHttpReplyBody(LWaitInterface* wait,
                                    NetSocket* socket,
                                    const HttpReplyHead& head,
                                    LLongString* body,
                                    uint32_t timeoutMs);
// Every byte up to the close into `reply` (emptied first): reads of 2048 bytes, then 8192.
[[nodiscard]] int ReadHttpToClose(LWaitInterface* wait,
                                  NetSocket* socket,
                                  LLongString* reply,
                                  uint32_t timeoutMs);
// For a whole reply read to the close: its status (0 without a status line) and where its body
// begins (after the first empty line; the end when there is none).
int SplitHttpReply(const LLongString& reply, const char** body);
