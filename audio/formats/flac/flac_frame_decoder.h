#pragma once

#include <cstdint>

#include "audio/formats/flac/flac_bit_stream.h"
#include "audio/formats/flac/flac_channel.h"
#include "audio/formats/flac/flac_frame_header.h"
#include "audio/formats/flac/flac_stream_info.h"

// Decodes FLAC frames one after another from a file: header, one subframe per STREAMINFO channel,
// inter-channel decorrelation, conversion to float and the footer. After a damaged frame decoding
// resumes at the next sync code after the damaged frame's first byte; a frame found that way must
// also pass its header and frame checksums, so that a sync pattern inside audio data is not taken
// for a frame. The reader decides what stands in for the damage (DamagedBlockSize, Resynced). Owned
// by the FLAC reader, which owns the descriptor; one thread at a time.
class FlacFrameDecoder {
 public:
  enum class Result {
    kDecoded,  // the current frame holds decoded samples
    kDamaged,  // the frame could not be decoded; the next call resumes at the next sync code
    kEnd,      // no further frame can be decoded
  };

  // Builds the decoder for `info`: the ring buffer and the channel records with their partition
  // areas. The first decode starts at the descriptor offset given to Restart.
  explicit FlacFrameDecoder(const FlacStreamInfo& info);
  FlacFrameDecoder(const FlacFrameDecoder&) = delete;
  FlacFrameDecoder& operator=(const FlacFrameDecoder&) = delete;

  // True when the allocation guard refused the channel records (or the ring): nothing decodes.
  bool IsFailed() const { return failed_; }

  // Forgets the current frame, frees the sample buffers, empties the bit stream and continues at
  // `offset` of `fd` (not owned).
  void Restart(int fd, int64_t offset);

  // Decodes the frame at the current position.
  Result DecodeNextFrame();

  bool HasFrame() const { return header_.valid; }
  // True once kEnd was returned (until the next Restart).
  bool HasEnded() const { return ended_ || failed_; }
  const FlacFrameHeader& Header() const { return header_; }
  // File offset of the frame last decoded (or attempted).
  int64_t FrameOffset() const { return frameOffset_; }
  // After kDamaged: the block size of the damaged frame when it stood where the previous frame
  // ended and its header is intact (parsed, CRC-8 holds), so only its audio is lost; else 0.
  // Header() then still holds that header's fields (not valid).
  uint32_t DamagedBlockSize() const { return damagedBlockSize_; }
  // After kDecoded: whether the frame was found by searching past damage.
  bool Resynced() const { return resynced_; }
  // The float samples of `channel` of the current frame (Header().blockSize of them).
  const float* Samples(uint32_t channel) const { return records_[channel].floats.get(); }

 private:
  // `intactHeader`: the frame's header holds, only its body is damaged.
  Result Damaged(bool intactHeader = false);
  // Finds the next 0xFF 0xF8 or 0xFF 0xF9 pair at or after `from`; false at the end of the file.
  [[nodiscard]] bool FindSync(int64_t from, int64_t* found) const;
  bool FrameChecksumMatches(int64_t start, int64_t end, uint16_t stored) const;
  // Undoes the stereo decorrelation and converts every channel to float.
  void Finish();

  FlacStreamInfo info_;
  FlacBitStream stream_;
  FlacFrameHeader header_;
  FlacChannelRecords records_;
  int fd_ = -1;
  uint32_t channels_;
  bool resync_ = false;
  bool resynced_ = false;
  uint32_t damagedBlockSize_ = 0;
  bool failed_ = false;
  bool ended_ = false;  // kEnd was returned; stays so until Restart
  int64_t resyncFrom_ = 0;
  int64_t frameOffset_ = 0;
  uint16_t crc16_ = 0;  // footer of the last frame, as read
};
