#pragma once

#include <cstdint>

// How many threads an export's video encoder may use. The rule's count depends on the memory
// available, the processors, the encoders already running (FfmpegOpenCodecCount) and the calling
// thread's priority; the output file only learns whether that count is 2 or more (its
// multi-threaded flag), and a multi-threaded encoder then gets the processor count, halved for
// frames of 3840 x 2160 pixels or more. Pure functions besides ExportEncoderThreadRule.

// Below this much available memory the encoder runs on one thread.
inline constexpr int64_t kMultiThreadEncodeMemoryBytes = 734003200;  // 700 MiB
// From this many pixels a frame halves the encoder's threads.
inline constexpr int64_t kHalvedThreadsPixels = 8294400;  // 3840 x 2160
// From this logical priority a second or third export keeps more threads.
inline constexpr int kHigherEncoderPriority = 20;

// The rule's count for `availableBytes`, `processors`, `runningEncoders` and the thread's
// `priority`: 1 below 700 MiB; else every processor with none running; with one running,
// processors - 1 at priority 20 or more, else half; with more, half at priority 20 or more, else 1;
// never below 1.
int EncoderThreadRule(int64_t availableBytes, int processors, int runningEncoders, int priority);

// The rule on this machine for the calling thread, with the running encoders read under the
// FFmpeg component's mutex.
int ExportEncoderThreadRule();

// The encoder's thread count: 1 without the multi-threaded flag, else `processors`, halved (at
// least 1) for frames of 8,294,400 pixels or more.
int32_t EncoderThreadCount(bool multiThreaded, int processors, int32_t width, int32_t height);

// The configured processors of this machine (at least 1).
int ConfiguredProcessors();
