#pragma once

#include "core/threads/wait_interface.h"

// Sending a crash report to the maker's crash-upload host: one multipart/form-data POST over
// plain HTTP/1.0 to "/minidumpupload" on the host that the maker-hosts table names. Runs on the
// caller's thread through `wait` (cancel, progress). Results: 0 uploaded (the server's status in
// `statusCode`), 1 cancelled, 2 failed, or the connection's own error code.

inline constexpr char kCrashUploadPath[] = "/minidumpupload";
inline constexpr char kCrashUploadContentType[] = "application/octet-stream";
inline constexpr int kCrashUploadTimeoutMs = 60000;
inline constexpr int kCrashUploadStatusTimeoutMs = 30000;
inline constexpr char kCrashUploadBoundary[] = "Ho6Vg9Ld3Qc3Yu4Pp3Yk3Vu8Me7";

// Uploads the file at `filePath` to `url` ("[http://]host[:port]/path") under the name
// `uploadName`.
[[nodiscard]] int UploadCrashReport(LWaitInterface* wait,
                                    const char* url,
                                    const char* filePath,
                                    const char* uploadName,
                                    const char* contentType,
                                    int* statusCode,
                                    int timeoutMs);

// Uploads the report at `filePath` to the crash-upload host, then deletes the report whatever
// the upload's result; answers UploadCrashReport's result.
[[nodiscard]] int UploadAndDeleteCrashReport(LWaitInterface* wait,
                                             const char* filePath,
                                             const char* uploadName,
                                             int* statusCode);
