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
// as always, so a race of ours that passes through FFmpeg is still reported, and so is one on the
// packet or frame a call is handed (CallDecoder). Both scopes do nothing in the other builds.

#include <libavcodec/avcodec.h>

#include <atomic>
#include <cstddef>
#include <type_traits>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
extern "C" void __tsan_read_range(void* address, unsigned long size);
extern "C" void __tsan_write_range(void* address, unsigned long size);
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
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
// frame threads only, and a decoder that has only slice threads decodes inside the decoder calls.
// Encoders keep their slice threads in every build (the MPEG-2 encoder fails on frames it must pad
// heavily when it runs on one thread); their calls are made through CallDecoder too, so that the
// calling thread's side of FFmpeg's slice hand-overs is not checked.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kDecoderThreadTypes = FF_THREAD_FRAME;
#else
inline constexpr int kDecoderThreadTypes = FF_THREAD_FRAME | FF_THREAD_SLICE;
#endif

// What a decoder call does to memory of ours that it is handed, done here on the calling thread
// where ThreadSanitizer sees it, before the call's own accesses are ignored: the call reads a
// packet (its fields and its bytes) and writes a frame. A thread of ours that writes the packet or
// reads the frame without order to the call is then reported. Other arguments are left alone.
template <typename Arg>
void CheckHandedOver([[maybe_unused]] Arg arg) {
#if defined(__SANITIZE_THREAD__)
  if constexpr (std::is_same_v<Arg, std::nullptr_t>) {
    return;
  } else if constexpr (std::is_convertible_v<Arg, const AVPacket*>) {
    const AVPacket* packet = arg;
    if (!packet)
      return;
    __tsan_read_range(const_cast<AVPacket*>(packet), sizeof(AVPacket));
    if (packet->data && packet->size > 0)
      __tsan_read_range(packet->data, static_cast<unsigned long>(packet->size));
  } else if constexpr (std::is_convertible_v<Arg, AVFrame*>) {
    AVFrame* frame = arg;
    if (frame)
      __tsan_write_range(frame, sizeof(AVFrame));
  }
#endif
}

// A decoder's frame thread allocates a picture's buffers (get_buffer2) and hands the decoded
// picture to the calling thread through atomics ThreadSanitizer does not see, so our first read of
// the picture would race with the allocation. In the ThreadSanitizer build the decoder's
// get_buffer2 releases each plane after FFmpeg allocated it, and CallDecoder acquires the planes of
// a frame it received (by the frame's own plane pointers: the buffers' records are FFmpeg's, made
// on the frame thread): the hand-over FFmpeg makes, made visible. Set before the decoder opens.
#if defined(__SANITIZE_THREAD__)
inline std::atomic<int (*)(AVCodecContext*, AVFrame*, int)> ffmpegsGetBuffer{nullptr};

inline int GetBufferAndRelease(AVCodecContext* context, AVFrame* frame, int flags) {
  const int result = ffmpegsGetBuffer.load()(context, frame, flags);
  for (uint8_t* plane : frame->data)
    if (plane)
      __tsan_release(plane);
  return result;
}
#endif

inline void HandOverPictureBuffers([[maybe_unused]] AVCodecContext* context) {
#if defined(__SANITIZE_THREAD__)
  if (context->get_buffer2 == GetBufferAndRelease)
    return;
  ffmpegsGetBuffer = context->get_buffer2;  // FFmpeg's own, the same for every context
  context->get_buffer2 = GetBufferAndRelease;
#if LIBAVCODEC_VERSION_MAJOR < 60
  // FFmpeg 5 runs a get_buffer2 of ours that is not marked safe from any thread on the decoder's
  // calling thread, and a frame thread that asks for it after its set-up fails (an H.264 decoder
  // then gives no picture at all). This one is safe from any thread.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
#endif
}

template <typename Arg>
void AcquireHandedOut([[maybe_unused]] Arg arg) {
#if defined(__SANITIZE_THREAD__)
  if constexpr (std::is_same_v<Arg, AVFrame*>) {
    if (arg)
      for (uint8_t* plane : arg->data)
        if (plane)
          __tsan_acquire(plane);
  }
#endif
}

// Calls `function`, an FFmpeg entry point that decodes, flushes or frees a decoder (or feeds or
// drains an encoder), in a DecoderCallScope, after checking the packet or frame it is handed and
// before acquiring the picture it hands out.
template <typename Function, typename... Args>
auto CallDecoder(Function function, Args... args) {
  (CheckHandedOver(args), ...);
  if constexpr (std::is_void_v<std::invoke_result_t<Function, Args...>>) {
    const DecoderCallScope scope;
    function(args...);
  } else {
    const auto result = [&] {
      const DecoderCallScope scope;
      return function(args...);
    }();
    (AcquireHandedOut(args), ...);
    return result;
  }
}

}  // namespace ffmpeg
