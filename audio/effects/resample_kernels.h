#pragma once

#include <cstdint>

// The filter loops of the resampler for one and two channels, compiled for both plain x86-64 and
// AVX2/FMA (the processor picks): each output frame is the dot product of one phase's taps with
// 64 buffered input frames, eight lanes at a time. The taps are stored padded to 64 per phase
// (tap 63 is 0); for two channels each tap twice (t0 t0 t1 t1 ..., 128 per phase); for one
// channel each phase once more shifted by one frame (0 t0 .. t62), so that outputs whose windows
// start one frame apart can share one window's loads (up-sampling by 3 or more takes four output
// frames at a time that way). Pure functions on the caller's arrays; any thread.
namespace resample_kernels {

inline constexpr int64_t kPaddedTaps = 64;
// The short filter: 16 taps per phase; for two channels each tap twice (32 per phase).
inline constexpr int64_t kShortTaps = 16;
// Distinct taps of the half-band filter's interpolating phase (128 taps, symmetric).
inline constexpr int64_t kHalfBandPairs = 64;
// HalfBandOdd works in blocks of this many samples.
inline constexpr int64_t kHalfBandBlock = 32;

// Floats of taps per phase in the layout for `channels` (63 for more than two).
inline int64_t TapsPerPhase(uint32_t channels) {
  return channels <= 2 ? 2 * kPaddedTaps : 63;
}

// Turns `phases` x 63 taps at the start of `taps` (room for phases x TapsPerPhase) into the
// layout for `channels`, in place.
void LayOutTaps(uint32_t channels, int64_t phases, float* taps);

// The short filter's layout: taps per phase for `channels` (16 for more than two), and the
// in-place conversion of `phases` x 16 taps into it.
inline int64_t ShortTapsPerPhase(uint32_t channels) {
  return channels <= 2 ? channels * kShortTaps : kShortTaps;
}
void LayOutShortTaps(uint32_t channels, int64_t phases, float* taps);

// Where the filter stands: the buffer frame under tap 0 and the phase accumulator (below P after
// a seek, else the last phase plus S).
struct Cursor {
  int64_t readIndex;
  int64_t accumulator;
};

// Moves the cursor to the next output frame: takes the accumulator's whole phases (S / P of them,
// or one more, `wholeSteps` = S / P, so no division per frame) off into the read index, and gives
// the frame's phase.
inline int64_t StepCursor(Cursor* cursor, int64_t phases, int64_t wholeSteps) {
  int64_t phase = cursor->accumulator;
  if (phase >= phases) {
    int64_t advance = wholeSteps;
    phase -= wholeSteps * phases;
    if (phase >= phases) {
      ++advance;
      phase -= phases;
    }
    cursor->readIndex += advance;
  }
  cursor->accumulator = phase;
  return phase;
}

// For `channels` 1 or 2: writes output frames to `out` until `frames` are written or the next
// frame's window would start at or after buffer frame `count`; returns how many were written.
// `buffer` holds the interleaved input (at least count + 63 frames readable); `phases` and `step`
// are P and S.
int64_t Filter(uint32_t channels,
               const float* taps,
               const float* buffer,
               int64_t count,
               int64_t phases,
               int64_t step,
               Cursor* cursor,
               float* out,
               int64_t frames);

// Filter for the short layout: the same contract as Filter, with 16 taps (16 frames readable past
// `count`). One channel goes four frames at a time, folded together the way a frame alone is, so
// that seeks and reads agree to the bit.
int64_t FilterShort(uint32_t channels,
                    const float* taps,
                    const float* buffer,
                    int64_t count,
                    int64_t phases,
                    int64_t step,
                    Cursor* cursor,
                    float* out,
                    int64_t frames);

// The half-band filter's interpolated samples: for interleaved samples i from 0 to `samples`
// rounded up to a multiple of kHalfBandBlock, odd[i] = sum over k of taps[k] x (in[i - k x
// channels] + in[i + (k + 1) x channels]), `taps` holding kHalfBandPairs values. Every sample is
// summed the same way wherever it falls in a block.
void HalfBandOdd(const float* taps,
                 const float* in,
                 int64_t samples,
                 uint32_t channels,
                 float* odd);

}  // namespace resample_kernels
