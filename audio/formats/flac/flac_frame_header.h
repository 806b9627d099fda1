#pragma once

#include <cstdint>

#include "audio/formats/flac/flac_bit_stream.h"
#include "audio/formats/flac/flac_stream_info.h"

// How the channels of a frame are coded.
enum class FlacChannelAssignment : uint8_t {
  kIndependent = 0,
  kLeftSide = 1,
  kRightSide = 2,
  kMidSide = 3,
};

// The header of one FLAC frame as the decoder uses it. A plain value; any thread.
struct FlacFrameHeader {
  static constexpr uint32_t kMaxBlockSize = 65535;
  // A header's first bytes, which tell its length: 4 fixed bytes and the first number byte.
  static constexpr uint32_t kLeadBytes = 5;
  // The longest header: 4 fixed bytes, 7 number bytes, 2 block-size bytes, 2 rate bytes, CRC-8.
  static constexpr uint32_t kMaxBytes = 16;

  bool valid = false;
  bool variableBlocking = false;  // `number` is a sample number, else a frame number
  uint32_t blockSize = 0;
  uint32_t sampleRate = 0;  // 0: the stream's rate
  uint8_t channels = 0;
  FlacChannelAssignment assignment = FlacChannelAssignment::kIndependent;
  uint8_t bitsPerSample = 0;
  uint64_t number = 0;
  uint8_t crc8 = 0;  // as read

  // The number the next frame of the stream carries.
  uint64_t NextNumber() const { return variableBlocking ? number + blockSize : number + 1; }
};

// Length in bytes (CRC-8 included) of the header whose first kLeadBytes bytes are `lead`; 0 when
// they cannot begin a header: no sync code, or a reserved block-size, sample-rate or channel code,
// or a first number byte that cannot start a number.
uint32_t FlacFrameHeaderLength(const uint8_t lead[FlacFrameHeader::kLeadBytes]);

// Parses the `length` bytes of a header (length from FlacFrameHeaderLength) against the stream's
// STREAMINFO. False for a header the decoder refuses: besides the codes above, block sizes above
// 65535, stereo decorrelation in a stream of fewer than two channels, and a channel count or a
// sample rate (when the header gives one) other than the stream's. The CRC-8 is not checked
// here; `header->valid` tells the result.
[[nodiscard]] bool ParseFlacFrameHeader(const uint8_t* bytes,
                                        uint32_t length,
                                        const FlacStreamInfo& info,
                                        FlacFrameHeader* header);

// True when the last of the `length` header bytes is the CRC-8 of the others.
[[nodiscard]] bool FlacFrameHeaderChecksumMatches(const uint8_t* bytes, uint32_t length);

// Reads and parses a header at the stream's (byte-aligned) position; its bytes go to `bytes`
// (kMaxBytes) and their count to `*length`. False when the data ends or the header is refused.
[[nodiscard]] bool ReadFlacFrameHeader(FlacBitStream& stream,
                                       const FlacStreamInfo& info,
                                       FlacFrameHeader* header,
                                       uint8_t* bytes,
                                       uint32_t* length);
