#pragma once

#include <cstdint>

#include "audio/formats/flac/flac_frame_decoder.h"
#include "audio/formats/flac/flac_frame_walker.h"
#include "audio/formats/flac/flac_seek_index.h"
#include "audio/formats/flac/flac_stream_info.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/containers.h"

// One point of a FLAC SEEKTABLE block, as read. Seeks use it to bracket their target.
struct FlacSeekPoint {
  uint64_t sampleNumber = 0;
  uint64_t byteOffset = 0;  // from the first frame
  uint16_t frameSamples = 0;
};

// Reads a FLAC file as a source of interleaved float frames at the STREAMINFO rate and channel
// count. Frames are decoded one at a time as reads need them; damaged frames are dropped, so the
// audio after them moves earlier by their length. Seeks are sample-exact: they start from a frame
// recorded in the seek index, walk on over frames proven intact and decode the rest. A target far
// beyond the last recorded frame is found instead by the frame headers' sample numbers (the
// SEEKTABLE brackets it, then bisection), as long as no damaged frame is known before it and the
// headers agree with the positions reads have delivered; otherwise the walk is taken. Owns its
// file descriptor. Owned through LSoundSource handles; read by one thread at a time.
class FlacFileReader : public LSoundSourceBase {
 public:
  // Takes over `fd`; `firstHeader` is the first metadata block header (STREAMINFO, already read
  // into `info`) and `nextOffset` the file offset after that block. Walks the remaining metadata
  // blocks (a second STREAMINFO makes the source bad) and positions the decoder at the first
  // frame.
  FlacFileReader(int fd, uint32_t firstHeader, const FlacStreamInfo& info, int64_t nextOffset);
  ~FlacFileReader() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return int64_t(info_.totalSamples); }
  void Seek(int64_t frame) override;

  int64_t GetAudioStart() const { return audioStart; }
  uint64_t GetSeekPointCount() const { return seekPointCount_; }
  const FlacSeekPoint* GetSeekPoints() const { return seekPoints_.data; }

 private:
  // Reads the metadata blocks after STREAMINFO from `offset` until the last one.
  void WalkMetadata(int64_t offset);
  [[nodiscard]] bool ReadSeekTable(int64_t offset, uint32_t length);
  // Decodes frames and drops `frames` of them (positions before 0 are skipped without decoding).
  void Discard(int64_t frames);
  // Delivers `frames` frames into `out` (null: drops them).
  void Deliver(float* out, int64_t frames);
  // Continues decoding at file `offset` with the first sample delivered at `firstPosition`;
  // `proven` tells whether that position is the one a read from the start would give it.
  void RestartAt(int64_t offset, int64_t firstPosition, bool proven);
  // A frame at or shortly before `target`, found by its header's sample number; false when a
  // damaged frame is known before the target (one was dropped there, or the recorded positions and
  // the headers disagree).
  [[nodiscard]] bool FindByHeaders(int64_t target, FlacSeekAnchor* found) const;
  // The first sample of the frame with `header`, by its number.
  int64_t HeaderSample(const FlacFrameHeader& header) const;

  int fd_;
  uint32_t firstHeader_;
  FlacStreamInfo info_;
  FlacFrameDecoder decoder_;
  int64_t consumed = 0;
  int64_t position = 0;
  int64_t audioStart = 0;
  LArray<FlacSeekPoint> seekPoints_;
  uint64_t seekPointCount_ = 0;
  FlacSeekIndex index_;
  FlacFrameWalker walker_;
  // Samples of each frame of a fixed-blocking stream (all but the last): the first frame's.
  int64_t fixedBlockSize_ = 0;
  int64_t fileEnd_ = 0;
  // The delivered position of the first dropped frame seen, if any.
  int64_t firstDamage_ = INT64_MAX;
  // Whether decoding follows the positions of a read from the start (frames found by their
  // headers do not until that is proven), so decoded frames may be recorded in the index.
  bool provenTimeline_ = true;
};

// Opens the FLAC file at `path` (after any ID3v2 tags). Never null: a file that cannot be opened
// gives a silent source with status 4, one without the "fLaC" marker and STREAMINFO status 3.
LSoundSource OpenFlacFile(const char* path);
