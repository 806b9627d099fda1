/*
 * Turns bytes into Base64 text and back. The three public encoders share one routine, which writes
 * through a bounded sink; they differ in the limit they give it and in whether they add a NUL. The
 * decoder works on its own, collecting six bits per character and skipping whatever is outside the
 * alphabet.
 */
#include "core/crypto/base64.h"

#include <cstdint>

namespace {

// The index is the six-bit value; DecodeValue is the inverse and must change with it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Writes characters into a buffer of `limit` characters, dropping those beyond it.
class BoundedSink {
 public:
  // The buffer stays the caller's. A limit of SIZE_MAX leaves the caller responsible for the room.
  BoundedSink(char* out, size_t limit) : out_(out), limit_(limit) {}
  void Put(char c) {
    if (written_ < limit_)
      out_[written_++] = c;
  }
  // Dropped characters are not counted, so this is also the index where a NUL belongs.
  size_t Written() const { return written_; }

 private:
  char* out_;
  size_t limit_;
  size_t written_ = 0;
};

void Encode(const uint8_t* bytes, size_t length, int flags, BoundedSink* sink) {
  if (!bytes)
    return;
  const bool lineBreaks = !(flags & kBase64NoLineBreaks);
  size_t lineChars = 0;
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    // "foo" is 0x666F6F, which splits into 25, 38, 61 and 47: "Zm9v".
    const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                           static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    sink->Put(kAlphabet[(group >> 18) & 0x3F]);
    sink->Put(kAlphabet[(group >> 12) & 0x3F]);
    sink->Put(kAlphabet[(group >> 6) & 0x3F]);
    sink->Put(kAlphabet[group & 0x3F]);
    lineChars += 4;
    // Equality is enough because the line length, 76, is a multiple of 4.
    if (lineBreaks && lineChars == kBase64LineChars) {
      sink->Put('\r');
      sink->Put('\n');
      lineChars = 0;
    }
  }
  const size_t rest = length - i;
  if (rest == 0)
    return;
  // Missing bytes count as zero bits: "f" becomes 0x660000 and gives "Zg".
  const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 |
                         (rest == 2 ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0);
  sink->Put(kAlphabet[(group >> 18) & 0x3F]);
  sink->Put(kAlphabet[(group >> 12) & 0x3F]);
  if (rest == 2)
    sink->Put(kAlphabet[(group >> 6) & 0x3F]);
  if (!(flags & kBase64NoPadding)) {
    sink->Put('=');
    if (rest == 1)
      sink->Put('=');
  }
}

int DecodeValue(uint8_t c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return kNotInAlphabet;
}

}  // namespace

int Base64EncodedSize(int n, int flags) {
  if (n < 0)
    return 0;
  // Widened first so that 4 * n cannot overflow an int. For n = 1 this gives 1, the remainder
  // makes it 2, and the rounding below makes it 4.
  int64_t size = 4 * static_cast<int64_t>(n) / 3;
  if (!(flags & kBase64NoPadding))
    size += n % 3;
  const int64_t lines = size / static_cast<int64_t>(kBase64LineChars);
  const int64_t rem = size % static_cast<int64_t>(kBase64LineChars);
  if (rem != 0 && rem % 4 != 0)
    size += 4 - rem % 4;
  if (!(flags & kBase64NoLineBreaks))
    size += 2 * lines + 2;
  return static_cast<int>(size);
}

size_t Base64Encode(const uint8_t* bytes, size_t length, char* out, int flags) {
  if (!out)
    return 0;
  BoundedSink sink(out, SIZE_MAX);
  Encode(bytes, length, flags, &sink);
  return sink.Written();
}

void Base64EncodeToString(const uint8_t* bytes, size_t length, LLongString* out, int flags) {
  if (!out)
    return;
  // Emptied first, so a null input or a refused reservation leaves no old text.
  out->Empty();
  if (!bytes || length == 0)
    return;
  // Four characters per started group, a CR LF per line, and the NUL.
  const uint64_t groups = (static_cast<uint64_t>(length) + 2) / 3;
  // A short last group counts as a full one, so this is an upper bound: 300 bytes need 400 + 10 +
  // 1 = 411.
  const uint64_t room = groups * 4 + (groups * 4 / kBase64LineChars) * 2 + 1;
  if (!out->Reserve(room))
    return;  // refused: nothing encoded
  BoundedSink sink(out->data, room - 1);
  Encode(bytes, length, flags, &sink);
  out->length = sink.Written();
  out->data[out->length] = 0;
}

void Base64EncodeToBuffer(const uint8_t* bytes, size_t length, char* out, int flags) {
  if (!out)
    return;
  // One byte is kept back for the NUL, which lands at index 259 at the latest.
  BoundedSink sink(out, kBase64BufferSize - 1);
  Encode(bytes, length, flags, &sink);
  out[sink.Written()] = 0;
}

size_t Base64Decode(const char* text, size_t length, uint8_t* out) {
  if (!text || !out)
    return 0;
  size_t written = 0;
  uint32_t group = 0;
  int inGroup = 0;
  for (size_t i = 0; i < length && text[i]; ++i) {
    const int value = DecodeValue(static_cast<uint8_t>(text[i]));
    if (value == kNotInAlphabet)
      continue;
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++inGroup == 4) {
      out[written++] = static_cast<uint8_t>(group >> 16);
      out[written++] = static_cast<uint8_t>(group >> 8);
      out[written++] = static_cast<uint8_t>(group);
      group = 0;
      inGroup = 0;
    }
  }
  // A short last group: 2 characters carry one whole byte, 3 carry two.
  if (inGroup >= 2) {
    // Moves the bits to where a full group has them: "Zg" gives 0x660, shifted by 12 to 0x660000,
    // whose top byte is "f". A single leftover character holds only six bits and yields nothing.
    group <<= 6 * (4 - inGroup);
    out[written++] = static_cast<uint8_t>(group >> 16);
    if (inGroup == 3)
      out[written++] = static_cast<uint8_t>(group >> 8);
  }
  return written;
}
