/*
 * Scans NUL-terminated bytes to cut out lines, tokens and words, move cursors, trim, change case,
 * match wildcards and parse numbers and URLs. The readers map a null text to an empty one through
 * OrEmpty, while the in-place editors return at once on null. Several scanners measure a run first
 * and then hand it to StoreBounded, which cuts the stored copy but not the returned count, so a
 * caller can still advance by that count. The random helpers share a seeded flag that RandomBit
 * tests before it draws.
 */
#include "core/text/text_routines.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Growable outputs start with room for one short text, like every other copy into them.
constexpr uint64_t kInitialReserve = 260;
constexpr size_t kShortMax = LShortString::kSize - 1;  // characters a short text can hold
constexpr int64_t kInt64Max = 9223372036854775807;
constexpr int kRandomBitMask = 0x4000;

// Set after srand has run, so a thread that reads true finds the generator already seeded.
std::atomic<bool> gRandomSeeded{false};

bool IsBlankChar(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  // NUL is left out so that loops skipping blanks stop at the end of the text.
  return b >= 1 && b <= 32;
}

bool IsIn(char c, const char* set) {
  // strchr also finds the terminator of `set`, so without the test for 0 a NUL would count as a
  // member.
  return c != 0 && strchr(set, c) != nullptr;
}

const char* OrEmpty(const char* text) {
  return text ? text : "";
}

// Copies up to `count` bytes of `text` into `out`, keeping at most 259 of them.
void StoreBounded(LShortString& out, const char* text, size_t count) {
  size_t stored = count < kShortMax ? count : kShortMax;
  memcpy(out.text, text, stored);
  out.text[stored] = 0;
}

}  // namespace

// The count is the offset of the line end: "first\r\nsecond" gives 5, and the caller steps over CR
// and LF itself. `text` must not point into `out`, which is emptied before copying starts.
size_t CopyLine(const char* text, LLongString& out) {
  text = OrEmpty(text);
  (void)out.Reserve(kInitialReserve);  // a hint: PushChar grows it or drops what is refused
  out.Empty();
  size_t n = 0;
  while (text[n] && text[n] != '\n' && text[n] != '\r')
    out.PushChar(text[n++]);
  out.Terminate();
  return n;
}

size_t CopyUntilChar(const char* text, char delimiter, LLongString& out) {
  text = OrEmpty(text);
  (void)out.Reserve(kInitialReserve);  // a hint: PushChar grows it or drops what is refused
  out.Empty();
  size_t n = 0;
  while (text[n] && text[n] != delimiter)
    out.PushChar(text[n++]);
  out.Terminate();
  return n;
}

size_t CopyTokenUntilAny(const char* text, const char* delimiters, LShortString& out) {
  text = OrEmpty(text);
  delimiters = OrEmpty(delimiters);
  size_t n = 0;
  while (text[n] && !IsIn(text[n], delimiters))
    ++n;
  StoreBounded(out, text, n);
  return n;
}

size_t AppendUntilAny(const char* text, const char* delimiters, LLongString& out) {
  text = OrEmpty(text);
  delimiters = OrEmpty(delimiters);
  out.Empty();
  size_t n = 0;
  while (text[n] && !IsIn(text[n], delimiters))
    out.AppendChar(text[n++]);
  return n;
}

void SkipUntilAny(const char*& cursor, const char* delimiters) {
  cursor = OrEmpty(cursor);
  delimiters = OrEmpty(delimiters);
  while (*cursor && !IsIn(*cursor, delimiters))
    ++cursor;
}

void CopyUntilString(const char*& cursor, const char* needle, LShortString& out) {
  cursor = OrEmpty(cursor);
  // An empty needle is found at once, so `out` becomes empty and the cursor stays.
  const char* found = strstr(cursor, OrEmpty(needle));
  const char* end = found ? found : cursor + strlen(cursor);
  StoreBounded(out, cursor, static_cast<size_t>(end - cursor));
  cursor = end;
}

bool SkipPast(const char*& cursor, const char* needle) {
  cursor = OrEmpty(cursor);
  needle = OrEmpty(needle);
  const char* found = strstr(cursor, needle);
  if (!found) {
    cursor += strlen(cursor);
    return false;
  }
  cursor = found + strlen(needle);
  return true;
}

size_t CopyNextWord(const char* text, LShortString& out) {
  text = OrEmpty(text);
  size_t n = 0;
  while (static_cast<unsigned char>(text[n]) > 32)
    ++n;
  StoreBounded(out, text, n);
  // Counts on from the real end of the word, not the stored one, so a word cut at 259 still leads
  // to the next. "alpha \t beta" passes 5 + 3 bytes and gives 8.
  while (IsBlankChar(text[n]))
    ++n;
  return n;
}

char* ToLowerInPlace(char* text) {
  if (!text)
    return text;
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char* p = text; *p; ++p)
    *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return text;
}

char* ToUpperInPlace(char* text) {
  if (!text)
    return text;
  for (char* p = text; *p; ++p)
    *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return text;
}

void TrimSpaces(char* text) {
  if (!text)
    return;
  size_t length = strlen(text);
  // Trailing spaces go first: a text of spaces alone is empty by then, so nothing has to move. "
  // both  " shrinks to length 6, then 6 - 2 + 1 = 5 bytes move, the NUL included.
  while (length && text[length - 1] == ' ')
    text[--length] = 0;
  size_t lead = 0;
  while (text[lead] == ' ')
    ++lead;
  if (lead)
    memmove(text, text + lead, length - lead + 1);
}

bool WildcardMatch(const char* pattern, const char* name) {
  const char* p = OrEmpty(pattern);
  const char* n = OrEmpty(name);
  // After a '*', remember where the rest of the pattern starts and which name byte it was tried
  // at. On a mismatch, the '*' swallows one more byte and the rest is tried again from there. An
  // earlier '*' never needs revisiting: whatever it could absorb, the later one can too.
  const char* afterStar = nullptr;
  const char* retryAt = nullptr;
  while (*n) {
    // Tested before the literal comparison, or a '*' in the name would match this one as a plain
    // byte.
    if (*p == '*') {
      afterStar = ++p;
      retryAt = n;
    } else if (*p && (*p == '?' || *p == *n)) {
      ++p;
      ++n;
    } else if (afterStar) {
      // Also reached when the pattern is used up but name bytes remain. "*ab" on "aab": 'b' fails
      // at index 1, so "ab" is tried again from index 1 and matches.
      p = afterStar;
      n = ++retryAt;
    } else {
      return false;
    }
  }
  while (*p == '*')
    ++p;
  return *p == 0;
}

int64_t StrToInt64(const char* text) {
  const char* p = OrEmpty(text);
  while (IsBlankChar(*p))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    // Tested before multiplying, since signed overflow is undefined. At value 922337203685477580 a
    // digit 7 gives a bound of the same number and fits; a digit 8 lowers the bound by one and
    // saturates.
    if (value > (kInt64Max - digit) / 10)
      return negative ? -kInt64Max : kInt64Max;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

uint32_t ParseHex(const char* text) {
  const char* p = OrEmpty(text);
  uint32_t value = 0;
  for (;; ++p) {
    uint32_t digit;
    if (*p >= '0' && *p <= '9')
      digit = static_cast<uint32_t>(*p - '0');
    else if (*p >= 'a' && *p <= 'f')
      digit = static_cast<uint32_t>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F')
      digit = static_cast<uint32_t>(*p - 'A' + 10);
    else
      return value;
    value = value * 16 + digit;  // wraps past eight digits
  }
}

size_t SplitHostAndPath(const char* url, LShortString& host, char* path, size_t pathSize) {
  const char* p = OrEmpty(url);
  size_t hostLength = 0;
  for (;; ++p) {
    if (*p == 0) {
      host.text[hostLength] = 0;
      if (pathSize)
        path[0] = 0;
      return 0;
    }
    if (*p == '/') {
      if (p[1] == '/') {  // "scheme://": what was collected was the scheme; start again
        // The ++p below and the loop's own step together pass both slashes.
        hostLength = 0;
        ++p;
        continue;
      }
      host.text[hostLength] = 0;
      return CopyBounded(path, p, pathSize);
    }
    if (hostLength < kShortMax)
      host.text[hostLength++] = *p;
  }
}

void SeedRandomOnce() {
  timeval now = {};
  gettimeofday(&now, nullptr);
  uint32_t clockMs = static_cast<uint32_t>(now.tv_usec / 1000 + now.tv_sec * 1000);
  uint32_t processAndTime = static_cast<uint32_t>(getpid() ^ time(nullptr));
  srand(clockMs ^ processAndTime);
  gRandomSeeded.store(true);
}

bool RandomBit() {
  if (!gRandomSeeded.load())
    SeedRandomOnce();
  return (rand() & kRandomBitMask) != 0;
}
