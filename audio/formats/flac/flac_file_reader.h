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
// count. Frames are decoded one at a time as reads need them. Positions follow the file's own
// timeline, the frame headers' numbers: a damaged frame whose header is intact becomes silence of
// its block size, and after damage that hid headers, the gap up to the next intact frame's number
// becomes silence, as long as the bytes skipped could have held that many samples (see
// MaxSamplesIn); a gap beyond that or a number going backwards is not filled (the audio after it
// moves earlier), and positions then no longer follow the headers. Seeks are sample-exact: they
// start from a frame recorded in the seek index, walk on over frames proven intact and decode the
// rest. A target far beyond the last recorded frame is found instead by the frame headers' sample
// numbers (the SEEKTABLE brackets it, then bisection), unless positions are known to have left the
// headers' numbering before the target; then the walk is taken. Owns its file descriptor. Owned
// through LSoundSource handles; read by one thread at a time.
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
  // A frame at or shortly before `target`, found by its header's sample number; false when
  // positions are known to leave the headers' numbering before the target (a gap was not filled,
  // or the recorded positions and the headers disagree).
  [[nodiscard]] bool FindByHeaders(int64_t target, FlacSeekAnchor* found) const;
  // The first sample of the frame with `header`, by its number.
  int64_t HeaderSample(const FlacFrameHeader& header) const;
  // The first sample of the frame that follows the one with `header`.
  int64_t NextHeaderSample(const FlacFrameHeader& header) const;
  // The most samples that `bytes` of this stream can carry: as many frames as fit when each is
  // the smallest possible (a header without extra size bytes, one CONSTANT subframe per channel,
  // the footer), each with the largest block. A gap larger than that is not audio the skipped bytes
  // lost but a nonsense number.
  int64_t MaxSamplesIn(int64_t bytes) const;
  // Cuts the declared length to what the frames at the end of the file show; a file without one
  // intact frame becomes bad.
  void LimitLengthToFrames();
  // Accounts for what DecodeNextFrame returned before delivery: silence for damage, the index.
  void AfterDamage();
  void AfterDecode();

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
  // The delivered position where positions first left the headers' numbering, if seen.
  int64_t firstSlip_ = INT64_MAX;
  // Silence to deliver before the current frame's samples: damaged frames and gaps.
  int64_t pendingSilence_ = 0;
  // The header sample the next frame should carry; -1 when not known (after a seek's restart
  // until a frame decodes).
  int64_t expectedSample_ = 0;
  // File offset of the first damaged frame since the last decoded one; -1 when none.
  int64_t damageOffset_ = -1;
  // Whether decoding follows the positions of a read from the start (frames found by their
  // headers do not until that is proven), so decoded frames may be recorded in the index.
  bool provenTimeline_ = true;
};

// Opens the FLAC file at `path` (after any ID3v2 tags). Never null: a file that cannot be opened
// gives a silent source with status 4, one without the "fLaC" marker and STREAMINFO status 3.
LSoundSource OpenFlacFile(const char* path);

// Whether the file at `path` carries the "fLaC" marker (after any ID3v2 tags): a file that does and
// still does not open is a damaged FLAC file, not a file of another format.
bool IsMarkedAsFlac(const char* path);
