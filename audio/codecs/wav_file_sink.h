#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_sink_base.h"

// Base of the WAV writers: a 46-byte header (fmt chunk of 18 bytes) that stays valid while the
// file grows (placeholder sizes that let a reader read on to the end) and gets the real sizes at
// the finish; data beyond 4 GiB continues in further "data" chunks. Each sample format supplies
// Write, which converts into the shared buffer of kBlockFrames frames and hands the bytes to
// WriteFrames. The file is opened without truncation under a non-blocking shared lock, so a file
// that another process holds exclusively is refused. Owned through LSoundSink handles; one thread
// at a time.
class WavFileSink : public LSoundSinkBase {
 public:
  static constexpr int64_t kBlockFrames = 8192;
  static constexpr int64_t kHeaderBytes = 46;
  // Placeholder sizes written at open (RIFF size, data size).
  static constexpr uint32_t kGrowingRiffSize = 0xFFFFFFFF;
  static constexpr uint32_t kGrowingDataSize = 0xFFFFFFD9;
  // Largest first data chunk, and largest further chunk.
  static constexpr uint64_t kFirstChunkMaxBytes = 0xFFFFFFD8;
  static constexpr uint64_t kExtraChunkMaxBytes = 0xFFFFFFF0;
  static constexpr uint64_t kChunkHeaderBytes = 8;
  // RIFF size = first data chunk size + this.
  static constexpr uint32_t kRiffSizeOverData = 38;
  static constexpr uint32_t kFmtChunkBytes = 18;

  // Finishes the file when Finish has not run.
  ~WavFileSink() override;

  // Cuts the file after `frames` frames; ignored when more frames than written are asked for.
  void Truncate(int64_t frames) override;

  // Writes the final header, the sizes of further data chunks and the pad byte of an odd data
  // length, and closes the file.
  [[nodiscard]] bool Finish() override;

  uint64_t GetBytesPerFrame() const { return bytesPerFrame_; }

  // File offset of data byte `dataBytes`, counting the chunk headers before it. Pure.
  static uint64_t DataOffset(uint64_t dataBytes);

 protected:
  // Opens `path` read-write (created when missing, never truncated at open). A positive
  // `startFrames` continues a file written earlier: the data is kept up to that frame (or as far
  // as the file reaches) and the writing goes on from there; the rest is cut off.
  WavFileSink(const char* path,
              int32_t rateHz,
              uint8_t channels,
              uint32_t bytesPerSample,
              uint16_t formatTag,
              int64_t startFrames);

  // Converts `frames` frames from `in` with `convert` in blocks of kBlockFrames and writes them.
  // A null `in` does nothing.
  void WriteConverted(const float* in,
                      int64_t frames,
                      void (*convert)(const float* in, uint8_t* out, uint64_t count));

 private:
  // Appends `frames` frames of file bytes, placing the header of a further chunk where one
  // begins; a short write sets the error flag.
  void WriteFrames(const uint8_t* bytes, int64_t frames);
  [[nodiscard]] bool WriteHeader(uint32_t riffSize, uint32_t dataSize);
  // Whole frames stored before file offset `offset`.
  int64_t FramesBefore(uint64_t offset) const;

  uint64_t bytesPerSample_;
  uint64_t bytesPerFrame_;
  uint16_t formatTag_;
  std::unique_ptr<uint8_t[]> buffer_;  // kBlockFrames frames of file bytes
};
