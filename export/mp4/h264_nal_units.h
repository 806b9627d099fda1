#pragma once

#include <cstdint>
#include <vector>

// Byte-stream ("Annex B") handling of H.264 and H.265 data for the MP4, MOV and M2TS writers:
// start-code delimited NAL units, their 4-byte length-prefixed form, and the parameter sets at the
// head of a key frame. Every function reads only the bytes it is given.
namespace H264 {

// Walks the NAL units of start-code delimited bytes (00 00 01 or 00 00 00 01): each unit is the
// bytes after a start code up to the next start code or the end, with trailing zero bytes dropped;
// empty units are skipped, and bytes before the first start code belong to no unit.
class AnnexBUnitReader {
 public:
  AnnexBUnitReader(const uint8_t* data, uint64_t size);
  // The next unit; false when there is none.
  bool Next(const uint8_t** unit, uint64_t* length);

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t next_;  // where the current unit begins (just past its start code), size_ at the end
};

// Offset of the first start code (00 00 01) at or after `from`, `size` when there is none.
uint64_t FindStartCode(const uint8_t* data, uint64_t size, uint64_t from);
// True when the bytes begin with 00 00 01 or 00 00 00 01.
bool BeginsWithStartCode(const uint8_t* data, uint64_t size);

// The length-prefixed form of start-code delimited bytes: each unit as a 4-byte big-endian
// length followed by the unit. Bytes under 4 long or without a start code are copied unchanged.
// Size pass (out null): the bytes the form takes. Conversion pass: writes the form to `out`,
// which holds at least what the size pass answered, and returns its length.
uint64_t AnnexBToLengthPrefixed(const uint8_t* data, uint64_t size, uint8_t* out);

// Where the parameter sets at the head of a key frame lie, still start-code delimited: the
// stretch that begins at the first 4-byte start code of a sequence parameter set and ends at the
// first later start code of a unit that is not a parameter set. False (nothing found) when there
// is no such beginning or the data ends before such an end.
// H.264: the first unit's header byte with bit 0x40 set is 0x67; both start-code lengths end it;
// 0x67, 0x68, 0x27 and 0x28 carry on.
bool FindH264ParameterSets(const uint8_t* data, uint64_t size, uint64_t* begin, uint64_t* end);
// H.265: 4-byte start codes only; the video, sequence and picture parameter sets (header bytes
// 0x40, 0x42, 0x44) both begin and carry on.
bool FindH265ParameterSets(const uint8_t* data, uint64_t size, uint64_t* begin, uint64_t* end);

// Kinds of decoder configuration records that BuildConfig reads.
inline constexpr int kConfigKindH264 = 1;   // avcC
inline constexpr int kConfigKindHevc = 20;  // hvcC

// The parameter sets of a decoder configuration in start-code form, for writers of byte-stream
// containers. Bytes that do not begin with 1 are start-code bytes already and are copied, with
// a NAL length size of 0. An avcC record (kind 1, 7 bytes or more) gives each sequence and
// picture parameter set after 00 00 01, and the size of its samples' length prefixes; an hvcC
// record (kind 20, 23 bytes or more) the units of its video, sequence and picture parameter set
// arrays after 00 00 00 01 (at most 1000 a array). A record that ends early gives the units it
// holds whole. Other kinds and short records give nothing, with a size of 0.
void BuildConfig(int kind,
                 const uint8_t* bytes,
                 uint64_t length,
                 std::vector<uint8_t>* out,
                 int* nalLengthSize);

// The start-code form of a sample of length-prefixed units (`nalLengthSize` bytes, big-endian,
// 1 to 4): for a key frame `parameterSets` first, then each unit after 00 00 00 01, appended to
// `out`. False, with `out` holding what came before, on a zero length, a length past the end of
// the sample, a sample that ends inside a length, or a length size outside 1 to 4.
[[nodiscard]] bool WalkLengthPrefixedNals(const uint8_t* sample,
                                          uint64_t size,
                                          int nalLengthSize,
                                          const std::vector<uint8_t>& parameterSets,
                                          bool keyFrame,
                                          std::vector<uint8_t>* out);

}  // namespace H264
