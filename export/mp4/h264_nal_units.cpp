/*
 * Converts H.264 and H.265 data between start-code and length-prefixed form and locates or
 * extracts parameter sets. FindStartCode is the base scan: AnnexBUnitReader uses it to cut out
 * units, and AnnexBToLengthPrefixed writes each of those behind a 4-byte length. In the other
 * direction, BuildConfig turns a configuration record into start-code parameter sets and a length
 * size, the two values WalkLengthPrefixedNals takes to rewrite samples. Nothing is kept between
 * calls except the reader's position, and units it returns point into the caller's buffer, which
 * must outlive them.
 */
#include "export/mp4/h264_nal_units.h"

#include <cstring>

namespace H264 {

namespace {

constexpr uint64_t kLengthPrefixBytes = 4;
constexpr uint8_t kH264ParameterSetHeaders[] = {0x67, 0x68, 0x27, 0x28};
constexpr uint8_t kH264SequenceParameterSet = 0x67;
constexpr uint8_t kH264ForcedBit = 0x40;
// An H.265 header byte carries the unit type shifted left by one, so these are types 32, 33 and
// 34, the same ones BuildConfig picks from a record.
constexpr uint8_t kH265ParameterSetHeaders[] = {0x40, 0x42, 0x44};
// The bytes a 4-byte start code and the unit's first header byte take.
constexpr uint64_t kLongStartWithHeader = 5;

bool IsLongStartCode(const uint8_t* data, uint64_t size, uint64_t at) {
  return at + 4 <= size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 0 &&
         data[at + 3] == 1;
}

bool IsShortStartCode(const uint8_t* data, uint64_t size, uint64_t at) {
  return at + 3 <= size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

template <size_t N>
bool IsOneOf(uint8_t value, const uint8_t (&set)[N]) {
  for (uint8_t member : set) {
    if (member == value)
      return true;
  }
  return false;
}

// The offset of the first 4-byte start code at or after `from` whose unit's header byte passes
// `isFirst`; the scan steps over a start code that does not qualify as a whole.
template <typename IsFirst>
bool FindFirstLongStart(const uint8_t* data, uint64_t size, IsFirst isFirst, uint64_t* at) {
  uint64_t i = 0;
  // The bound keeps the header byte readable, so a start code that ends the data is never
  // reported.
  while (i + kLongStartWithHeader <= size) {
    if (IsLongStartCode(data, size, i)) {
      if (isFirst(data[i + 4])) {
        *at = i;
        return true;
      }
      i += kLongStartWithHeader;
    } else {
      i += 1;
    }
  }
  return false;
}

}  // namespace

// A 4-byte start code is reported at its second zero, since the match is on 00 00 01. A real match
// lies at least 3 bytes before the end, so a result of `size` can only mean none was found.
uint64_t FindStartCode(const uint8_t* data, uint64_t size, uint64_t from) {
  if (size < 3)
    return size;
  for (uint64_t i = from; i + 3 <= size; ++i) {
    // With the loop's own increment the scan moves on by 3. In 09 00 05 00 00 01 the 05 rules out
    // offsets 0 to 2, and the code is found at 3.
    if (data[i + 2] > 1) {
      i += 2;  // no start code can end here or one byte later
      continue;
    }
    if (IsShortStartCode(data, size, i))
      return i;
  }
  return size;
}

bool BeginsWithStartCode(const uint8_t* data, uint64_t size) {
  return IsLongStartCode(data, size, 0) || IsShortStartCode(data, size, 0);
}

AnnexBUnitReader::AnnexBUnitReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {
  const uint64_t first = FindStartCode(data, size, 0);
  next_ = first == size ? size : first + 3;
}

bool AnnexBUnitReader::Next(const uint8_t** unit, uint64_t* length) {
  while (next_ < size_) {
    const uint64_t begin = next_;
    const uint64_t code = FindStartCode(data_, size_, begin);
    next_ = code == size_ ? size_ : code + 3;
    uint64_t end = code;
    // FindStartCode leaves the extra zero of a 4-byte start code on the unit before it, and this
    // drops it along with other trailing zeros. In 00 00 01 67 AA 00 00 00 01 68 the code is found
    // at 6, `end` moves back to 5, and the unit is 67 AA.
    while (end > begin && data_[end - 1] == 0)
      --end;
    if (end > begin) {
      *unit = data_ + begin;
      *length = end - begin;
      return true;
    }
  }
  return false;
}

// Both passes run the same walk, so the size pass matches the conversion exactly. The result can
// be longer than the input, because a 3-byte start code becomes a 4-byte length; `out` must not
// overlap `data`.
uint64_t AnnexBToLengthPrefixed(const uint8_t* data, uint64_t size, uint8_t* out) {
  if (size < 4 || FindStartCode(data, size, 0) == size) {
    if (out && size > 0)
      memcpy(out, data, size);
    return size;
  }
  AnnexBUnitReader reader(data, size);
  const uint8_t* unit = nullptr;
  uint64_t length = 0;
  uint64_t written = 0;
  while (reader.Next(&unit, &length)) {
    if (out) {
      uint8_t* at = out + written;
      at[0] = uint8_t(length >> 24);
      at[1] = uint8_t(length >> 16);
      at[2] = uint8_t(length >> 8);
      at[3] = uint8_t(length);
      memcpy(at + kLengthPrefixBytes, unit, length);
    }
    written += kLengthPrefixBytes + length;
  }
  return written;
}

bool FindH264ParameterSets(const uint8_t* data, uint64_t size, uint64_t* begin, uint64_t* end) {
  uint64_t first = 0;
  // Setting bit 0x40 before comparing lets a unit with header 0x27 begin the stretch as well as
  // 0x67.
  if (!FindFirstLongStart(
          data, size,
          [](uint8_t header) { return (header | kH264ForcedBit) == kH264SequenceParameterSet; },
          &first)) {
    return false;
  }
  // The bound leaves room for a header byte after a 3-byte code; after a 4-byte code it may still
  // be missing, which the check on headerAt catches. The long form is tested first so that `*end`
  // falls on its first zero and not one byte later.
  for (uint64_t i = first + kLongStartWithHeader; i + 3 < size; ++i) {
    uint64_t headerAt = 0;
    if (IsLongStartCode(data, size, i))
      headerAt = i + 4;
    else if (IsShortStartCode(data, size, i))
      headerAt = i + 3;
    else
      continue;
    if (headerAt >= size)
      return false;
    if (!IsOneOf(data[headerAt], kH264ParameterSetHeaders)) {
      *begin = first;
      *end = i;
      return true;
    }
    // Together with the loop's increment, the scan resumes just past the header byte.
    i = headerAt;
  }
  return false;
}

bool FindH265ParameterSets(const uint8_t* data, uint64_t size, uint64_t* begin, uint64_t* end) {
  uint64_t first = 0;
  if (!FindFirstLongStart(
          data, size, [](uint8_t header) { return IsOneOf(header, kH265ParameterSetHeaders); },
          &first)) {
    return false;
  }
  // A unit behind a 3-byte start code is not noticed here, so it neither ends the stretch nor has
  // its header checked.
  for (uint64_t i = first + kLongStartWithHeader; i + kLongStartWithHeader <= size; ++i) {
    if (!IsLongStartCode(data, size, i))
      continue;
    if (!IsOneOf(data[i + 4], kH265ParameterSetHeaders)) {
      *begin = first;
      *end = i;
      return true;
    }
    i += 4;
  }
  return false;
}

namespace {

constexpr uint8_t kShortStartCode[] = {0, 0, 1};
constexpr uint8_t kLongStartCode[] = {0, 0, 0, 1};
constexpr uint64_t kAvcCHeadBytes = 6;
constexpr uint64_t kHvcCHeadBytes = 23;
constexpr uint32_t kLargestHevcArrayUnits = 1000;
constexpr uint8_t kHevcVps = 32;
constexpr uint8_t kHevcSps = 33;
constexpr uint8_t kHevcPps = 34;

uint32_t ReadBig16(const uint8_t* at) {
  return (uint32_t(at[0]) << 8) | at[1];
}

// Appends `count` units of a configuration record, each after a 16-bit length, from `*at`; false
// when the record ends inside one.
bool AppendRecordUnits(const uint8_t* bytes,
                       uint64_t length,
                       uint64_t* at,
                       uint32_t count,
                       bool appendUnits,
                       const uint8_t* startCode,
                       size_t startCodeBytes,
                       std::vector<uint8_t>* out) {
  for (uint32_t i = 0; i < count; ++i) {
    // `*at` must not exceed `length` on entry, or the unsigned subtraction would wrap. The two
    // checks keep that true after each unit, and the first also makes the `- 2` below valid.
    if (length - *at < 2)
      return false;
    const uint64_t unitBytes = ReadBig16(bytes + *at);
    if (length - *at - 2 < unitBytes)
      return false;
    if (appendUnits) {
      out->insert(out->end(), startCode, startCode + startCodeBytes);
      out->insert(out->end(), bytes + *at + 2, bytes + *at + 2 + unitBytes);
    }
    *at += 2 + unitBytes;
  }
  return true;
}

}  // namespace

void BuildConfig(int kind,
                 const uint8_t* bytes,
                 uint64_t length,
                 std::vector<uint8_t>* out,
                 int* nalLengthSize) {
  // The output is emptied before the record is read, so `bytes` must not point into `*out`.
  out->clear();
  *nalLengthSize = 0;
  if (!bytes || length == 0)
    return;
  if (bytes[0] != 1) {
    out->assign(bytes, bytes + length);
    return;
  }
  // The low two bits of byte 4 hold the prefix size less one, so 0xFF there gives 4-byte lengths.
  if (kind == kConfigKindH264 && length > kAvcCHeadBytes) {
    *nalLengthSize = (bytes[4] & 3) + 1;
    // Byte 5, the last of the head, holds the sequence set count in its low 5 bits, and the units
    // start right after it.
    uint64_t at = kAvcCHeadBytes - 1;
    const uint32_t sequenceSets = bytes[at++] & 0x1F;
    if (!AppendRecordUnits(bytes, length, &at, sequenceSets, true, kShortStartCode,
                           sizeof kShortStartCode, out) ||
        at >= length) {
      return;
    }
    const uint32_t pictureSets = bytes[at++];
    (void)AppendRecordUnits(bytes, length, &at, pictureSets, true, kShortStartCode,
                            sizeof kShortStartCode, out);
  } else if (kind == kConfigKindHevc && length >= kHvcCHeadBytes) {
    *nalLengthSize = (bytes[21] & 3) + 1;
    const uint32_t arrays = bytes[22];
    uint64_t at = kHvcCHeadBytes;
    for (uint32_t i = 0; i < arrays; ++i) {
      if (length - at < 3)
        return;
      const uint8_t type = bytes[at] & 0x3F;
      const uint32_t units = ReadBig16(bytes + at + 1);
      at += 3;
      const bool parameterSets = type == kHevcVps || type == kHevcSps || type == kHevcPps;
      // Arrays of other types, or with more than 1000 units, are still walked without being
      // copied, because `at` can reach the next array only by stepping over their units.
      if (!AppendRecordUnits(bytes, length, &at, units,
                             parameterSets && units <= kLargestHevcArrayUnits, kLongStartCode,
                             sizeof kLongStartCode, out)) {
        return;
      }
    }
  }
}

bool WalkLengthPrefixedNals(const uint8_t* sample,
                            uint64_t size,
                            int nalLengthSize,
                            const std::vector<uint8_t>& parameterSets,
                            bool keyFrame,
                            std::vector<uint8_t>* out) {
  // This also refuses the size 0 that BuildConfig reports for bytes already in start-code form,
  // before anything is appended.
  if (nalLengthSize < 1 || nalLengthSize > 4)
    return false;
  // The sets go in before the sample is looked at, so they stay in `out` even if the first length
  // is bad. An empty sample succeeds with just these sets, or with nothing.
  if (keyFrame)
    out->insert(out->end(), parameterSets.begin(), parameterSets.end());
  const uint64_t prefix = uint64_t(nalLengthSize);
  for (uint64_t at = 0; at < size;) {
    if (size - at < prefix)
      return false;
    uint64_t unitBytes = 0;
    for (uint64_t i = 0; i < prefix; ++i)
      unitBytes = (unitBytes << 8) | sample[at + i];
    at += prefix;
    // Comparing with the bytes left avoids adding an unchecked length to `at`. With 4-byte
    // prefixes, 00 00 00 02 65 88 passes, as 2 bytes remain, and becomes 00 00 00 01 65 88.
    if (unitBytes == 0 || unitBytes > size - at)
      return false;
    out->insert(out->end(), kLongStartCode, kLongStartCode + sizeof kLongStartCode);
    out->insert(out->end(), sample + at, sample + at + unitBytes);
    at += unitBytes;
  }
  return true;
}

}  // namespace H264
