/*
 * Combines free memory, processors, running encoders and thread priority into a thread count, and
 * separately sizes a multi-threaded encoder by its frame.
 */
#include "export/output/encoder_threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "core/memory/memory.h"
#include "core/threads/thread.h"
#include "video/ffmpeg/ffmpeg_library.h"

int EncoderThreadRule(int64_t availableBytes, int processors, int runningEncoders, int priority) {
  if (availableBytes < kMultiThreadEncodeMemoryBytes)
    return 1;
  const bool higher = priority >= kHigherEncoderPriority;
  int count = processors;
  // With 8 processors, one running encoder leaves 7 or 4 threads and two leave 4 or 1. A single
  // processor gives 0 in some branches, which the closing max raises to 1.
  if (runningEncoders == 1)
    count = higher ? processors - 1 : processors / 2;
  else if (runningEncoders >= 2)
    count = higher ? processors / 2 : 1;
  return std::max(count, 1);
}

int ExportEncoderThreadRule() {
  const int64_t available = GetAvailableMemory();
  // Short memory settles the answer whatever the other inputs are, so this returns without waiting
  // for the FFmpeg mutex.
  if (available < kMultiThreadEncodeMemoryBytes)
    return 1;
  const int processors = ConfiguredProcessors();
  const int priority = LThread::GetThreadPriority(pthread_self());
  std::lock_guard<std::recursive_mutex> hold(FfmpegLibraryMutex);
  return EncoderThreadRule(available, processors, GetFfmpegOpenCodecCount(), priority);
}

int32_t EncoderThreadCount(bool multiThreaded, int processors, int32_t width, int32_t height) {
  if (!multiThreaded)
    return 1;
  int32_t count = std::max(processors, 1);
  if (int64_t(width) * int64_t(height) >= kHalvedThreadsPixels)
    count = std::max(count / 2, 1);
  return count;
}

int ConfiguredProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_CONF);
  return count >= 1 ? int(count) : 1;
}
