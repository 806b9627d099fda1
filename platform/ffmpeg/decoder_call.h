#pragma once

// Calls into FFmpeg decoders that may run threads of their own, as ThreadSanitizer sees them.
//
// A decoder with frame or slice threads shares its packets, pictures and buffers between the
// calling thread and those threads, and learns that a thread is done through atomics: the caller
// reads a frame thread's state and takes its lock only when it is not done yet, and slice threads
// count their finished jobs so that only the last one signals the caller. FFmpeg is not
// instrumented, so ThreadSanitizer follows its locks, waits and joins but not those atomics, and
// FFmpeg's own allocations, clears and lock calls on the two sides read as racing (a frame
// thread's last unlock of a lock against its destruction when the decoder is freed, for example).
// In the ThreadSanitizer build a decoder call (decode, flush, free) therefore runs with the calling
// thread's memory accesses ignored; its locks, waits and joins are still followed, and every other
// thread is still checked. Our code that FFmpeg calls back meanwhile (the log handler) is checked
// as always, so a race of ours that passes through FFmpeg is still reported. Both scopes do
// nothing in the other builds.

#include <libavcodec/avcodec.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace ffmpeg {

#if defined(__SANITIZE_THREAD__)

// Decoder calls under way on this thread (a callback may make one of its own).
inline thread_local int uncheckedDecoderCalls = 0;

// Ignores the memory accesses of this thread for its life.
class DecoderCallScope {
 public:
  DecoderCallScope() {
    ++uncheckedDecoderCalls;
    __tsan_ignore_thread_begin();
  }
  ~DecoderCallScope() {
    __tsan_ignore_thread_end();
    --uncheckedDecoderCalls;
  }
  DecoderCallScope(const DecoderCallScope&) = delete;
  DecoderCallScope& operator=(const DecoderCallScope&) = delete;
};

// Checks the memory accesses of this thread for its life, also inside a decoder call; for our
// functions that FFmpeg calls.
class CallbackScope {
 public:
  CallbackScope() : outerCalls_(uncheckedDecoderCalls) {
    for (int i = 0; i < outerCalls_; ++i)
      __tsan_ignore_thread_end();
    uncheckedDecoderCalls = 0;
  }
  ~CallbackScope() {
    uncheckedDecoderCalls = outerCalls_;
    for (int i = 0; i < outerCalls_; ++i)
      __tsan_ignore_thread_begin();
  }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  const int outerCalls_;
};

#else

class DecoderCallScope {
 public:
  DecoderCallScope() {}
};

class CallbackScope {
 public:
  CallbackScope() {}
};

#endif

// The kinds of threads a decoder may run (AVCodecContext::thread_type). Slice threads hand a
// decoder's jobs to one another through an atomic count alone, so two of them read as racing in
// FFmpeg's own code while no call of ours is under way: in the ThreadSanitizer build decoders run
// frame threads only, and a codec that has only slice threads decodes inside the decoder calls.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kDecoderThreadTypes = FF_THREAD_FRAME;
#else
inline constexpr int kDecoderThreadTypes = FF_THREAD_FRAME | FF_THREAD_SLICE;
#endif

// Calls `function`, an FFmpeg entry point that decodes, flushes or frees a decoder, in a
// DecoderCallScope.
template <typename Function, typename... Args>
auto CallDecoder(Function function, Args... args) {
  const DecoderCallScope scope;
  return function(args...);
}

}  // namespace ffmpeg
