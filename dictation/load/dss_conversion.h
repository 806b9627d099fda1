#pragma once

#include "core/files/path.h"

class LoadJob;
class LWaitInterface;

inline constexpr int kDssRetries = 4;
inline constexpr int kDssRetryDelayMs = 1000;

// Converts the job's ".dss" file into a sound file that the load opens in its place, and writes
// that file's path to `converted`; the caller removes it once loaded. FFmpeg decodes it on this
// machine into a WAV in the application support folder. A file that FFmpeg cannot read goes to
// the online conversion service, which makes "<file title>.mp3" there (a failure is retried after
// 1000 ms up to 4 times), only when its header is whole and names another coding. An encrypted
// file is neither decoded nor sent: its job's error text says it is encrypted; one with a damaged
// header (or in a coding FFmpeg reads but could not decode) is not sent either: its error text
// says it is corrupt. On other failures the job's error text is the service's message (or
// "Converting audio file failed."). 0 done, 1 cancelled, 2 failed. The load worker's thread.
[[nodiscard]] int ConvertDssFile(LoadJob& job,
                                 LWaitInterface* reporter,
                                 char (&converted)[kPathSize]);
