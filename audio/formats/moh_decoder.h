#pragma once

#include <cstdint>

// The segment coder of message-on-hold (".moh") files: codes of a width that each group of eight
// announces, turned into 16-bit samples by an adaptive predictor. Plain state; one thread.

// Coding modes: a positive sample count in the segment record selects the first, a negative one
// the second.
inline constexpr int32_t kMohFirstMode = 1;
inline constexpr int32_t kMohSecondMode = 2;
// Samples buffered before they are written.
inline constexpr int32_t kMohOutputSamples = 4096;

// The state of one segment's decoding.
struct MohSegmentState {
  // Starts a segment of `recordCount` samples (negative: the second mode with its absolute value).
  explicit MohSegmentState(int32_t recordCount);

  int32_t mode;
  int64_t samplesLeft;
  // Bit buffer: `bitCount` bits at the low end of `bits`, taken from the top.
  uint32_t bits = 0;
  int32_t bitCount = 0;
  int32_t width = 0;       // bits per code in the current group
  int32_t groupLeft = 0;   // codes left in the current group
  uint32_t byteSum = 125;  // of the segment's bytes, modulo 256
  bool done = false;       // every sample decoded and the check byte read
  bool checkFailed = false;
  int16_t p0 = 0;
  int16_t p1 = 0;
  int16_t p2 = 0;
  int16_t p3 = 0;
  int16_t output[kMohOutputSamples] = {};
  int32_t outputCount = 0;
  bool writeFailed = false;
};

// Decodes what it can of the `count` bytes at `bytes` into samples, written to `outFd` as signed
// 16-bit little-endian in blocks of 4096 samples. Once every sample is decoded the next byte is the
// check byte, compared with the byte sum; the segment is then done. Returns the bytes used: the
// caller hands the rest in again with more.
int64_t DecodeMohSegment(MohSegmentState* state, const uint8_t* bytes, int64_t count, int outFd);

// Writes the samples still buffered.
void FlushMohSegment(MohSegmentState* state, int outFd);
