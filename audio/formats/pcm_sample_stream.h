#pragma once

#include <cstdint>

#include "audio/formats/pcm_format.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/containers.h"

// The two kinds of PCM sample stream: a fixed run of bytes, or the data chunks of a WAV file.
enum class PcmStreamKind : uint8_t {
  // One run of data bytes; an unknown byte count means "up to the end of the file", measured anew
  // on every length query. Never growing.
  kFixedLength,
  // The "data" chunks of a WAV file that follow one another form one stream; a length that is not
  // known yet (the file is still being written) makes the stream growing for as long as it is
  // written: while its size moves or a writer holds it open (FileWriters). Once neither happened
  // for kQuietMs, the stream is what the file holds.
  kWavData,
};

// Data byte counts at or above this mean "unknown": the file is still being written.
inline constexpr uint64_t kUnknownDataBytes = 0xFFFFFF01u;

// Turns interleaved stored samples of a file into float frames: the reader behind WAV, raw, Sun
// audio and AIFF files. It owns the file descriptor it is given (closed by the destructor) and
// reads through positioned reads, so the frame position alone decides where data comes from.
// Frames before 0 and after the end read as zeros. Owned through LSoundSource handles; read by one
// thread at a time.
class LPcmSampleStream : public LSoundSourceBase {
 public:
  // Read buffer size, in frames: the most one file read takes.
  static constexpr int64_t kBufferFrames = 8192;
  // A file marked as still being written that neither grew nor was held open for writing for
  // this long is done: its writer is gone (or there never was one) and the mark stays.
  static constexpr int64_t kQuietMs = 3000;
  // How often the system is asked whether a writer holds the file.
  static constexpr int64_t kAskWritersEveryMs = 500;

  // Takes over `fd`; the data starts at its current offset and runs for `dataBytes` (unknown at
  // kUnknownDataBytes or more). Status 4 for an invalid descriptor, 9 when the read buffer cannot
  // be had.
  LPcmSampleStream(PcmStreamKind kind,
                   int fd,
                   PcmFormat format,
                   int32_t rateHz,
                   uint8_t channels,
                   uint64_t dataBytes);
  ~LPcmSampleStream() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;
  void Seek(int64_t frame) override { position_ = frame; }
  bool IsGrowing() override;

 private:
  // A run of data bytes in the file; `end` is -1 while the run reaches to the end of the file.
  struct Segment {
    int64_t start = 0;
    int64_t end = 0;
  };

  // Collects the "data" chunks that directly follow the first one.
  void CollectWavSegments(uint64_t dataBytes);
  // Copies up to `count` stream bytes from `streamOffset` on into the read buffer, across
  // segments; returns how many were there.
  uint64_t GatherBytes(int64_t streamOffset, uint64_t count);
  // Whole frames the file holds in the segments (a segment open at the end reaches to the end).
  int64_t FramesInFile();
  // Whether the file of an unknown length is still being written: its size moved, or a writer
  // held it, less than kQuietMs ago.
  bool StillWritten();

  PcmStreamKind kind_;
  int fd_;
  PcmFormat format_;
  int64_t dataStart_ = 0;
  uint32_t frameSize_;
  int64_t position_ = 0;
  int64_t length_ = -1;  // -1: unknown
  LArray<uint8_t> buffer_;
  LVector<Segment> segments_;
  int64_t seenSize_ = -1;  // the file's size at the last look; -1 before the first
  int64_t writtenMs_ = 0;  // when it was last seen written to (monotonic)
  int64_t askedMs_ = -1;   // when the system was last asked about writers; -1 never
  bool ended_ = false;     // found done: the length is what the file holds
  bool complete_ = false;  // the file was seen to hold all length_ frames: the length is fixed
};

// A fixed-length stream over `fd` (taken over, positioned at the first sample).
LSoundSource CreatePcmSampleStream(int fd,
                                   PcmFormat format,
                                   int32_t rateHz,
                                   uint8_t channels,
                                   uint64_t dataBytes);

// A WAV data stream over `fd` (taken over, positioned at the first sample of the first "data"
// chunk, whose length is `dataBytes`).
LSoundSource CreateWavDataStream(int fd,
                                 PcmFormat format,
                                 int32_t rateHz,
                                 uint8_t channels,
                                 uint64_t dataBytes);
