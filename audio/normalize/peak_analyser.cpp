/*
 * Finds each call's strongest sample in one pass and lets it compete with the stored peak.
 */
#include "audio/normalize/peak_analyser.h"

namespace {

int64_t Distance(int64_t a, int64_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

PeakAnalyser::PeakAnalyser(int32_t rateHz, uint8_t channels, int64_t referenceFrame)
    : LSoundSinkBase(rateHz, channels, -1), referenceFrame_(referenceFrame) {}

void PeakAnalyser::Write(const float* in, int64_t frames) {
  if (frames <= 0)
    return;
  const int64_t samples = frames * channels_;
  float largest = 0.0f;
  float smallest = 0.0f;
  int64_t largestAt = 0;
  int64_t smallestAt = 0;
  for (int64_t i = 0; i < samples; ++i) {
    // Strict comparisons keep the earliest of equal samples within a call.
    if (in[i] > largest) {
      largest = in[i];
      largestAt = i;
    }
    if (in[i] < smallest) {
      smallest = in[i];
      smallestAt = i;
    }
  }
  const bool positive = largest >= -smallest;
  const float candidate = positive ? largest : -smallest;
  // Interleaved stereo sample 7 lies in frame 3; framesWritten_ must still exclude this call.
  const int64_t frame = (positive ? largestAt : smallestAt) / channels_ + framesWritten_;
  framesWritten_ += frames;
  if (candidate < peak_)
    return;
  // With reference 4 and a stored peak at frame 3, an equal one at 6 is dropped.
  if (candidate == peak_ && referenceFrame_ >= 0 &&
      Distance(frame, referenceFrame_) >= Distance(peakFrame_, referenceFrame_))
    return;
  peak_ = candidate;
  peakFrame_ = frame;
}
