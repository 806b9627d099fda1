#include "core/text/utf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kReplacementChar = 0xFFFD;
constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kFirstSupplementary = 0x10000;
constexpr uint16_t kHighSurrogateFirst = 0xD800;
constexpr uint16_t kHighSurrogateLast = 0xDBFF;
constexpr uint16_t kLowSurrogateFirst = 0xDC00;
constexpr uint16_t kLowSurrogateLast = 0xDFFF;

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

bool IsHighSurrogate(uint16_t unit) {
  return unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast;
}

bool IsLowSurrogate(uint16_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

// Byte length of the UTF-8 sequence that `lead` begins; 0 for a byte that cannot begin one.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80)
    return 1;
  if (lead < 0xC2)
    return 0;  // continuation bytes and the overlong leads C0, C1
  if (lead < 0xE0)
    return 2;
  if (lead < 0xF0)
    return 3;
  if (lead < 0xF5)
    return 4;
  return 0;  // beyond U+10FFFF, and the old five- and six-byte forms
}

// Decodes one well-formed sequence at `in` into `codePoint`; returns its length, 0 when ill-formed.
int DecodeOne(const uint8_t* in, uint32_t* codePoint) {
  const uint8_t lead = in[0];
  const int length = SequenceLength(lead);
  if (length == 0)
    return 0;
  if (length == 1) {
    *codePoint = lead;
    return 1;
  }
  // The second byte's range excludes overlong forms, encoded surrogates and values past U+10FFFF.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead == 0xE0)
    low = 0xA0;
  if (lead == 0xED)
    high = 0x9F;
  if (lead == 0xF0)
    low = 0x90;
  if (lead == 0xF4)
    high = 0x8F;
  if (in[1] < low || in[1] > high)
    return 0;  // a NUL fails here and below
  uint32_t value = lead & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(in[i]))
      return 0;
    value = (value << 6) | (in[i] & 0x3F);
  }
  *codePoint = value;
  return length;
}

}  // namespace

int Utf32ToUtf8(char* out, const uint32_t* in, size_t budgetBytes) {
  if (!out)
    return kUtfOk;
  int status = kUtfOk;
  size_t used = 0;
  for (; in && *in; ++in) {
    uint32_t c = *in;
    size_t length;
    if (c < 0x80) {
      length = 1;
    } else if (c < 0x800) {
      length = 2;
    } else if (c < 0x10000) {
      length = 3;
    } else if (c <= kMaxCodePoint) {
      length = 4;
    } else {
      c = kReplacementChar;
      length = 3;
      status = kUtfIllegal;
    }
    if (budgetBytes - used < length)
      break;
    uint8_t* target = reinterpret_cast<uint8_t*>(out + used);
    static constexpr uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    for (size_t i = length - 1; i > 0; --i) {
      target[i] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      c >>= 6;
    }
    target[0] = static_cast<uint8_t>(kLeadMarks[length] | c);
    used += length;
  }
  out[used] = 0;
  return status;
}

int Utf8ToUtf32(uint32_t* out, const char* in, size_t count) {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(in ? in : "");
  if (!out || count == 0)
    return *text ? kUtfOutputFull : kUtfOk;
  int status = kUtfOk;
  size_t written = 0;
  while (*text) {
    if (written == count - 1) {
      status = kUtfOutputFull;
      break;
    }
    uint32_t codePoint = 0;
    const int length = DecodeOne(text, &codePoint);
    if (length == 0) {
      status = kUtfIllegal;
      break;
    }
    out[written++] = codePoint;
    text += length;
  }
  out[written] = 0;
  return status;
}

void Utf32ToUtf16(uint16_t* out, const uint32_t* in, size_t count) {
  if (!out || count == 0)
    return;
  size_t written = 0;
  for (; in && *in; ++in) {
    uint32_t c = *in;
    if (c > kMaxCodePoint)
      c = kReplacementChar;  // no surrogate pair can carry it
    if (c < kFirstSupplementary) {
      if (written + 1 > count - 1)
        break;
      out[written++] = static_cast<uint16_t>(c);
    } else {
      // A pair that does not fit is left out whole, and the text ends before it.
      if (written + 2 > count - 1)
        break;
      c -= kFirstSupplementary;
      out[written++] = static_cast<uint16_t>(kHighSurrogateFirst + (c >> 10));
      out[written++] = static_cast<uint16_t>(kLowSurrogateFirst + (c & 0x3FF));
    }
  }
  out[written] = 0;
}

void Utf8ToUtf16(uint16_t* out, const char* in, size_t count) {
  if (!out || count == 0)
    return;
  uint32_t* codePoints = static_cast<uint32_t*>(malloc(count * sizeof(uint32_t)));
  if (!codePoints) {
    out[0] = 0;
    return;
  }
  Utf8ToUtf32(codePoints, in, count);
  codePoints[count - 1] = 0;
  Utf32ToUtf16(out, codePoints, count);
  free(codePoints);
}

void Utf16ToUtf8(char* out, const uint16_t* in, size_t sizeBytes) {
  if (!out || sizeBytes == 0)
    return;
  uint32_t* codePoints = static_cast<uint32_t*>(malloc(sizeBytes * sizeof(uint32_t)));
  if (!codePoints) {
    out[0] = 0;
    return;
  }
  Utf16ToUtf32(codePoints, in, sizeBytes);
  // The budget leaves room for the NUL, so the output never passes sizeBytes and never ends
  // inside a character.
  Utf32ToUtf8(out, codePoints, sizeBytes - 1);
  out[sizeBytes - 1] = 0;
  free(codePoints);
}

void Utf16ToUtf32(uint32_t* out, const uint16_t* in, size_t capacity) {
  if (!out || capacity == 0)
    return;
  size_t written = 0;
  while (in && *in && written < capacity - 1) {
    const uint16_t unit = *in++;
    if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
      out[written++] = unit;
    } else if (IsHighSurrogate(unit) && *in == 0) {
      break;  // a high surrogate at the very end ends the text
    } else if (IsHighSurrogate(unit) && IsLowSurrogate(*in)) {
      const uint16_t low = *in++;
      out[written++] = (static_cast<uint32_t>(unit - kHighSurrogateFirst) << 10) +
                       (low - kLowSurrogateFirst) + kFirstSupplementary;
    } else {
      // A lone surrogate stands for no character; the unit after it is kept as its own.
      out[written++] = kReplacementChar;
    }
  }
  out[written] = 0;
}

size_t CopyUtf8Truncated(char* out, const char* text, size_t size) {
  if (!text)
    text = "";
  const size_t length = strlen(text);
  if (size == 0 || !out)
    return 1;
  if (length < size) {
    memcpy(out, text, length + 1);
    return length;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t cut = size - 1;
  // When the first byte left out continues a character, step back to that character's lead byte
  // (at most three steps: no character is longer than four bytes) and leave it out as well.
  size_t lead = cut;
  while (lead > 0 && cut - lead < 3 && IsContinuation(bytes[lead]))
    --lead;
  if (lead < cut && !IsContinuation(bytes[lead]) &&
      lead + static_cast<size_t>(SequenceLength(bytes[lead])) > cut) {
    cut = lead;
  }
  memcpy(out, text, cut);
  out[cut] = 0;
  return cut + 1;
}

int Utf8LeadLength(unsigned char lead) {
  if (lead < 192)
    return 1;
  if (lead < 224)
    return 2;
  if (lead < 240)
    return 3;
  if (lead < 248)
    return 4;
  if (lead < 252)
    return 5;
  return 6;
}

namespace {

// Steps over up to `limit` whole characters; returns the bytes they take and their number.
size_t StepCharacters(const char* text, size_t limit, size_t* count) {
  size_t bytes = 0;
  size_t chars = 0;
  while (chars < limit && text[bytes] != 0) {
    const int length = Utf8LeadLength(static_cast<unsigned char>(text[bytes]));
    int present = 1;
    while (present < length && text[bytes + present] != 0)
      ++present;
    if (present < length)
      break;  // cut by the end of the text
    bytes += length;
    ++chars;
  }
  *count = chars;
  return bytes;
}

}  // namespace

size_t Utf8CharCount(const char* text) {
  size_t count = 0;
  if (text)
    StepCharacters(text, SIZE_MAX, &count);
  return count;
}

size_t Utf8Truncate(const char* text, size_t n) {
  size_t count = 0;
  return text ? StepCharacters(text, n, &count) : 0;
}

void FileNameForDisplay(char* out, const char* name, size_t size) {
  if (!out || size == 0)
    return;
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  const uint8_t* text = reinterpret_cast<const uint8_t*>(name ? name : "");
  size_t used = 0;
  while (*text) {
    uint32_t codePoint = 0;
    const int length = DecodeOne(text, &codePoint);
    const char* bytes = length ? reinterpret_cast<const char*>(text) : kReplacement;
    const size_t count = length ? size_t(length) : sizeof kReplacement - 1;
    if (size - 1 - used < count)
      break;
    memcpy(out + used, bytes, count);
    used += count;
    text += length ? length : 1;
  }
  out[used] = 0;
}
