#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// One HTTP/1.1 request with an optional file upload, on a connection of its own:
// "POST" or "PUT" of `body` or, when `uploadPath` is given, of that file's bytes (the body text is
// then not sent), to "scheme://host[:port]/path" (TLS for "https"). A "Content-Type: " line goes
// with every POST and with a PUT that names one. A file goes in pieces of kUploadPieceBytes while
// `wait` shows "Uploading File... [%llu of %llu KB]" on status line 1 and the fraction moves from
// 0.1 to 1. The reply's status must lie in 200 to 299; its body (by Content-Length, chunks or to
// the close) goes to `reply`. `timeoutMs` bounds the wait for the reply's status line; the other
// time-outs come from GetOAuthTimeouts. Results: 0 done, 1 cancelled, 2 failed or timed out. Runs
// on the caller's thread.
[[nodiscard]] int Http11Request(LWaitInterface* wait,
                                const char* method,
                                const char* url,
                                const char* body,
                                const char* uploadPath,
                                const char* headers,
                                const char* contentType,
                                uint32_t timeoutMs,
                                LLongString* reply);

inline constexpr uint64_t kUploadPieceBytes = 32768;
// The status text of an upload: bytes sent and in all, in kilobytes.
inline constexpr char kUploadingFileFormat[] = "Uploading File... [%llu of %llu KB]";
