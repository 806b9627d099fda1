/*
 * Turns the packed first bytes of a FLAC frame into a FlacFrameHeader. The length is worked out
 * first, from five lead bytes, because the number, block size and sample rate take a varying
 * number of bytes. ReadFlacFrameHeader fetches the lead bytes, asks FlacFrameHeaderLength how many
 * more to take and hands them all to ParseFlacFrameHeader. Parsing relies on that length check for
 * its bounds and for refusing reserved codes. The checksum is a separate step left to the caller.
 */
#include "audio/formats/flac/flac_frame_header.h"

#include "audio/formats/flac/flac_crc.h"

namespace {

constexpr uint32_t kSyncCode = 0x3FFE;  // the first 14 bits of a frame
constexpr uint32_t kInvalidRateCode = 15;
constexpr uint32_t kFirstStereoChannelCode = 8;
constexpr uint32_t kFirstReservedChannelCode = 11;
constexpr uint8_t kSampleSizes[8] = {0, 8, 12, 0, 16, 20, 24, 0};  // 0: from STREAMINFO
constexpr uint32_t kStandardRates[12] = {0,     88200, 176400, 192000, 8000,  16000,
                                         22050, 24000, 32000,  44100,  48000, 96000};

// Bytes of the frame or sample number, told by its first byte (a UTF-8-like coding of up to 36
// bits); 0 for a first byte that cannot start a number.
uint32_t NumberBytes(uint8_t first) {
  if (first < 0x80)
    return 1;
  // 0x80 to 0xBF are continuation bytes. 0xFF has to be refused here too: its complement is 0, for
  // which __builtin_clz is undefined.
  if (first < 0xC0 || first == 0xFF)
    return 0;
  if (first == 0xFE)
    return 7;
  // Inverting turns the leading ones into leading zeros, and the shift drops the other 24 bits.
  // 0xE2 becomes 0x1D000000, which has three leading zeros, so the number takes 3 bytes.
  return uint32_t(__builtin_clz(~uint32_t(first) << 24));  // the count of leading 1 bits
}

}  // namespace

uint32_t FlacFrameHeaderLength(const uint8_t lead[FlacFrameHeader::kLeadBytes]) {
  // Joins the 8 bits of the first byte with the top 6 of the second: 0xFF and 0xF8 give 0x3FC0 |
  // 0x3E = 0x3FFE.
  const uint32_t sync = uint32_t(lead[0]) << 6 | lead[1] >> 2;
  const uint32_t blockCode = lead[2] >> 4;
  const uint32_t rateCode = lead[2] & 15;
  const uint32_t channelCode = lead[3] >> 4;
  const uint32_t numberBytes = NumberBytes(lead[4]);
  if (sync != kSyncCode || blockCode == 0 || rateCode == kInvalidRateCode ||
      channelCode >= kFirstReservedChannelCode || numberBytes == 0)
    return 0;
  const uint32_t blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  const uint32_t rateBytes = rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0;
  // The final 1 is the CRC-8. Block code 7, a table rate and a one-byte number give 4 + 1 + 2 + 0
  // + 1 = 8; the maximum is 4 + 7 + 2 + 2 + 1 = 16, which is kMaxBytes.
  return 4 + numberBytes + blockBytes + rateBytes + 1;
}

bool ParseFlacFrameHeader(const uint8_t* b,
                          uint32_t length,
                          const FlacStreamInfo& info,
                          FlacFrameHeader* header) {
  header->valid = false;
  // With the length equal to the one the codes imply, the reads through `at` below stay inside the
  // buffer.
  if (length < FlacFrameHeader::kLeadBytes || FlacFrameHeaderLength(b) != length)
    return false;
  header->variableBlocking = b[1] & 1;
  const uint32_t blockCode = b[2] >> 4;
  const uint32_t rateCode = b[2] & 15;
  const uint32_t channelCode = b[3] >> 4;
  const uint32_t sizeCode = (b[3] >> 1) & 7;

  if (channelCode < kFirstStereoChannelCode) {
    header->channels = uint8_t(channelCode + 1);
    header->assignment = FlacChannelAssignment::kIndependent;
  } else {
    if (info.channels < 2)
      return false;  // side channels need two channels to undo
    header->channels = 2;
    // Codes 8, 9 and 10 map to the enum values 1, 2 and 3, so the order of FlacChannelAssignment
    // must not change.
    header->assignment = FlacChannelAssignment(channelCode - kFirstStereoChannelCode + 1);
  }
  header->bitsPerSample = kSampleSizes[sizeCode] ? kSampleSizes[sizeCode] : info.bitsPerSample;

  // The number: value bits of the first byte, then 6 bits from each continuation byte (whose
  // 10 prefix is not checked).
  const uint32_t numberBytes = NumberBytes(b[4]);
  // The mask removes the length prefix: for 3 bytes it is 0x3F >> 2 = 0x0F. The bytes E2 82 AC
  // give 2, then 2 << 6 | 2 = 130, then 130 << 6 | 44 = 8364. A 7-byte number has no value bits in
  // its first byte.
  uint64_t number = numberBytes == 1   ? b[4]
                    : numberBytes == 7 ? 0
                                       : b[4] & (0x3Fu >> (numberBytes - 1));
  // `at` steps through the fields in file order: number, block size, rate, CRC-8. The block size
  // must therefore be read before the rate.
  uint32_t at = 5;
  for (uint32_t i = 1; i < numberBytes; ++i)
    number = number << 6 | (b[at++] & 0x3F);
  header->number = number;

  if (blockCode == 1) {
    header->blockSize = 192;
  } else if (blockCode <= 5) {
    // Codes 2 to 5 give 576, 1152, 2304 and 4608. Code 0 would make the shift count wrap, but the
    // length check has already refused it.
    header->blockSize = 576u << (blockCode - 2);
  } else if (blockCode == 6) {
    header->blockSize = uint32_t(b[at++]) + 1;
  } else if (blockCode == 7) {
    header->blockSize = (uint32_t(b[at]) << 8 | b[at + 1]) + 1;
    at += 2;
  } else {
    header->blockSize = 256u << (blockCode - 8);
  }
  // Reached by code 7 with both bytes 0xFF, which gives 65536.
  if (header->blockSize > FlacFrameHeader::kMaxBlockSize)
    return false;

  if (rateCode < 12) {
    header->sampleRate = kStandardRates[rateCode];
  } else if (rateCode == 12) {
    header->sampleRate = uint32_t(b[at++]) * 1000;
  } else {
    const uint32_t value = uint32_t(b[at]) << 8 | b[at + 1];
    at += 2;
    // Code 13 counts in Hz, code 14 in tens of Hz: 4410 means 44100.
    header->sampleRate = rateCode == 13 ? value : value * 10;
  }
  // A frame of another channel count or rate than the stream's is not one of its frames.
  if (header->channels != info.channels ||
      (header->sampleRate != 0 && header->sampleRate != info.sampleRate))
    return false;
  header->crc8 = b[at];
  header->valid = true;
  return true;
}

bool FlacFrameHeaderChecksumMatches(const uint8_t* bytes, uint32_t length) {
  return length >= 2 && FlacCrc8(bytes, length - 1) == bytes[length - 1];
}

bool ReadFlacFrameHeader(FlacBitStream& stream,
                         const FlacStreamInfo& info,
                         FlacFrameHeader* header,
                         uint8_t* bytes,
                         uint32_t* length) {
  header->valid = false;
  uint32_t value;
  // The bytes are kept as they are read, because the checksum is computed over them later. On
  // success the stream stands at the first subframe; on failure the bytes read so far stay
  // consumed.
  for (uint32_t i = 0; i < FlacFrameHeader::kLeadBytes; ++i) {
    if (!stream.ReadBits(8, &value))
      return false;
    bytes[i] = uint8_t(value);
  }
  *length = FlacFrameHeaderLength(bytes);
  if (*length == 0)
    return false;
  for (uint32_t i = FlacFrameHeader::kLeadBytes; i < *length; ++i) {
    if (!stream.ReadBits(8, &value))
      return false;
    bytes[i] = uint8_t(value);
  }
  return ParseFlacFrameHeader(bytes, *length, info, header);
}
