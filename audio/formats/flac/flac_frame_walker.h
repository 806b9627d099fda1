#pragma once

#include <cstdint>

#include "audio/formats/flac/flac_frame_header.h"
#include "audio/formats/flac/flac_seek_index.h"
#include "audio/formats/flac/flac_stream_info.h"

// Moves through a FLAC file frame by frame without decoding: from a frame start it searches the
// next sync code at which the bytes so far form an intact frame (their CRC-16 holds) and a valid
// header (its CRC-8 holds) carries the next frame or sample number. An intact frame decodes, so
// its samples are delivered right after the previous frame's: positions found this way match a
// sequential read even in a file with damaged frames, because the walk stops at the first frame
// it cannot prove intact and leaves the rest to the decoder. (The one frame that is intact and
// still refused by the decoder, a non-subset one with a partition order above 8, becomes silence
// of its block size, so it takes the place the walk counts for it.) Used by the
// FLAC reader's seeks; reads the reader's descriptor with positioned reads. One thread at a time.
class FlacFrameWalker {
 public:
  FlacFrameWalker(int fd, const FlacStreamInfo& info) : fd_(fd), info_(info) {}

  // Walks from the frame at `start` towards the frame that holds `target` (a delivered position
  // at or after start.position), recording the frames it passes in `index`. Returns the last frame
  // reached: the one holding `target`, or the last one before the first frame that cannot be
  // proven intact (possibly `start` itself).
  FlacSeekAnchor WalkTo(FlacSeekAnchor start, int64_t target, FlacSeekIndex* index);

  // The first frame starting at or after `from` and before `end` whose header is valid and is
  // followed by the header of the next frame (so a sync pattern inside audio data is not taken for
  // a frame), or that runs to the end of the file. False when none is found in the bytes read.
  [[nodiscard]] bool FindFrameFrom(int64_t from,
                                   int64_t end,
                                   FlacFrameHeader* header,
                                   int64_t* offset) const;

  // From the frame at `start` (its header intact), follows the headers of the frames after it
  // without decoding or checking their bodies: each the next number with an intact CRC-8,
  // starting before `end` (at most kHopBytes after `start`). Returns the last frame reached whose
  // first sample is at most `target` (start itself when none follows); positions count on from
  // start.position by the block sizes.
  FlacSeekAnchor HopTo(FlacSeekAnchor start, int64_t target, int64_t end) const;

  // Reads and checks the header at `offset`; false when it is not a valid header with a good
  // CRC-8.
  [[nodiscard]] bool ReadHeader(int64_t offset, FlacFrameHeader* header) const;

  // What the frames at the end of the file show of its length, read from its final kTailBytes.
  struct FramedLength {
    // The samples up to the end of the last intact frame: the last valid header whose frame's
    // CRC-16 (footer included) holds up to the header of the frame after it or up to the end of
    // the file. 0 when no such frame is found.
    uint64_t samples = 0;
    // Whether the bytes read reach back to `audioStart`, so that a 0 means the file holds no
    // intact frame at all.
    bool wholeAudio = false;
  };
  // `fixedBlockSize` is the block size of every frame of a fixed-blocking stream but the last
  // (0 when unknown: the stream's largest block is taken, an upper bound).
  FramedLength LengthFromLastFrame(int64_t audioStart, int64_t fixedBlockSize) const;

 private:
  static constexpr uint64_t kChunkBytes = 65536;
  // The longest frame the format allows is a little over this (65535 samples of 8 channels
  // stored verbatim at 33 bits).
  static constexpr uint64_t kTailBytes = 2200000;

  // Bytes HopTo reads at most.
  static constexpr uint64_t kHopBytes = 65536;

  // Bytes FindFrameFrom reads at most: room for a frame and its successor's header in common
  // files. It reads less first (two of the stream's largest frames, at least
  // kFindFirstMinBytes).
  static constexpr uint64_t kFindBytes = 65536;
  static constexpr uint64_t kFindFirstMinBytes = 4096;
  static constexpr uint64_t kMaxHeaderBytes = FlacFrameHeader::kMaxBytes;

  // Whether the frame with `header` at `start` of the `count` bytes is intact: its CRC-16 comes to
  // 0 where the next frame's header follows or at the end of the bytes (the end of the file).
  bool FrameEndsIntact(const uint8_t* bytes,
                       uint64_t count,
                       uint64_t start,
                       const FlacFrameHeader& header) const;

  enum class Found { kYes, kNo, kUnsettled };
  // FindFrameFrom over `got` bytes read at `from` (`atFileEnd`: the file ends after them). Unless
  // the read is the `last` one, a candidate whose header or successor search reaches the end of
  // the bytes read leaves the answer unsettled, so a longer read can give the same answer.
  Found FindIn(const uint8_t* chunk,
               uint64_t got,
               bool atFileEnd,
               bool last,
               int64_t from,
               int64_t end,
               FlacFrameHeader* header,
               int64_t* offset) const;

  int fd_;
  FlacStreamInfo info_;
};
