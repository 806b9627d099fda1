#include "core/text/text_shorten.h"

#include <cstring>

#include "core/text/utf.h"

namespace {

constexpr char kEllipsis[] = "...";
constexpr int kEllipsisChars = 3;
// Below this many characters there is no room for text on both sides of the ellipsis.
constexpr int kMinimumSplitChars = 5;

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CountChars(const char* text) {
  size_t count = 0;
  for (; *text; ++text)
    count += !IsContinuation(*text);
  return count;
}

// Byte offset of the character with index `index` (the end when there are fewer).
size_t OffsetOfChar(const char* text, size_t index) {
  size_t offset = 0;
  for (size_t seen = 0; text[offset]; ++offset) {
    if (!IsContinuation(text[offset]) && seen++ == index)
      return offset;
  }
  return offset;
}

// Appends `count` bytes at `bytes` to the result being built in `work`.
void Put(char* work, size_t* used, const char* bytes, size_t count) {
  memcpy(work + *used, bytes, count);
  *used += count;
}

}  // namespace

void ReplaceChar(char* text, char from, char to) {
  if (!text)
    return;
  for (; *text; ++text) {
    if (*text == from)
      *text = to;
  }
}

void ShortenWithEllipsis(char* out, const char* text, int n, size_t outSize) {
  if (!out || outSize == 0)
    return;
  if (!text)
    text = "";
  const size_t chars = CountChars(text);
  if (n > 0 && chars < static_cast<size_t>(n)) {
    CopyUtf8Truncated(out, text, outSize);
    return;
  }
  if (n < kMinimumSplitChars) {
    size_t keep = n > 1 ? static_cast<size_t>(n - 1) : 0;
    if (keep > outSize - 1)
      keep = outSize - 1;
    memcpy(out, kEllipsis, keep);
    out[keep] = 0;
    return;
  }
  const size_t head = static_cast<size_t>((n - 4) / 2 + n % 2);
  const size_t tail = static_cast<size_t>(n - kEllipsisChars) - head;
  const size_t headBytes = OffsetOfChar(text, head);
  const size_t tailStart = OffsetOfChar(text, chars - tail);
  const size_t tailBytes = strlen(text + tailStart);

  // Built whole, then copied so that a small `out` is cut at a character boundary.
  char* work = new char[headBytes + kEllipsisChars + tailBytes + 1];
  size_t used = 0;
  Put(work, &used, text, headBytes);
  Put(work, &used, kEllipsis, kEllipsisChars);
  Put(work, &used, text + tailStart, tailBytes);
  work[used] = 0;
  CopyUtf8Truncated(out, work, outSize);
  delete[] work;
}
