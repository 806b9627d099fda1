#pragma once

class LoadJob;
class LWaitInterface;

inline constexpr int kDssRetries = 4;
inline constexpr int kDssRetryDelayMs = 1000;

// Converts the job's ".dss" file to "<file title>.mp3" in the application support folder through
// the online conversion service, retrying a failure after 1000 ms up to 4 times; on success the
// job's FilePath becomes the .mp3. On failure the job's error text is the service's message (or
// "Converting audio file failed."). 0 done, 1 cancelled, 2 failed.
[[nodiscard]] int ConvertDssToMp3(LoadJob& job, LWaitInterface* reporter);
