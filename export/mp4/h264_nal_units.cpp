#include "export/mp4/h264_nal_units.h"

#include <cstring>

namespace H264 {

namespace {

constexpr uint64_t kLengthPrefixBytes = 4;
constexpr uint8_t kH264ParameterSetHeaders[] = {0x67, 0x68, 0x27, 0x28};
constexpr uint8_t kH264SequenceParameterSet = 0x67;
constexpr uint8_t kH264ForcedBit = 0x40;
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

uint64_t FindStartCode(const uint8_t* data, uint64_t size, uint64_t from) {
  if (size < 3)
    return size;
  for (uint64_t i = from; i + 3 <= size; ++i) {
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
  if (!FindFirstLongStart(
          data, size,
          [](uint8_t header) { return (header | kH264ForcedBit) == kH264SequenceParameterSet; },
          &first)) {
    return false;
  }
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

}  // namespace H264
