#pragma once

#include <cstdint>

// Rounding of Mp4Rescale, with libavutil's numbers.
enum Mp4Rounding : int {
  kMp4RoundDown = 2,     // towards minus infinity
  kMp4RoundUp = 3,       // towards plus infinity
  kMp4RoundNearest = 5,  // half away from zero
};

// a x b / c with `rounding`, by libavutil's av_rescale_rnd; kNoPacketTime when FFmpeg is not
// installed or the result does not exist (c not positive).
int64_t Mp4Rescale(int64_t a, int64_t b, int64_t c, Mp4Rounding rounding);

// True when the FFmpeg functions that the MP4 and MOV writers compute with are at hand.
bool Mp4RationalFunctionsAvailable();

// The rational nearest to `value` whose terms stay within `limit`, by libavutil's av_d2q; false
// without FFmpeg.
bool Mp4DoubleToRational(double value, int32_t limit, int32_t* num, int32_t* den);

// The time base of video frames at `framesPerSecond`: the rational nearest to 1 / the rate with
// terms within 1001000, taken again from the rate rounded to two decimals when its denominator
// reaches 65536. False without FFmpeg, for a rate that is not positive and finite, and when the
// terms do not come out positive.
bool VideoFrameTimeBase(double framesPerSecond, int32_t* num, int32_t* den);
