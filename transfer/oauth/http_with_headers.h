#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// The two HTTP/1.0 requests of the sign-in flows and the Gmail send, each on a connection of its
// own. `headers` are extra header lines separated by CR LF, without a CR LF after the last (empty
// or null: none). Bodies, header lines and replies are growable texts, never cut. Results: 0
// done, 1 cancelled, 2 failed or timed out. Time-outs not given here come from GetOAuthTimeouts.
// Runs on the caller's thread.

// POST of `body` to "[https://]host[:port]/path" over TLS (port 443 by default), then the whole
// reply, status line, header lines and body, read until the server closes the connection (each
// read within `timeoutMs`) into `reply`. A reply of kMaxHttpReplyBytes or more fails.
[[nodiscard]] int HttpPostWithHeaders(LWaitInterface* wait,
                                      const char* url,
                                      const char* body,
                                      const char* headers,
                                      uint32_t timeoutMs,
                                      const char* contentType,
                                      LLongString* reply);

// GET of "scheme://host[:port]/path[?query]" (TLS for "https"); a status outside 200 to 299 fails.
// The body goes to `body` and the reply's "ETag: " to `etag` (may be null).
[[nodiscard]] int HttpGetWithHeaders(LWaitInterface* wait,
                                     const char* url,
                                     const char* headers,
                                     LLongString* body,
                                     LLongString* etag);

// Appends `headers` and the CR LF that ends them, when there are any.
void AppendExtraHeaders(LLongString* request, const char* headers);
