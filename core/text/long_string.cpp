/*
 * Implements the growable text on one owned heap buffer described by data, length and capacity.
 * Append, AppendString and AppendChar go through AppendBytes, which keeps the NUL in place;
 * PushChar does not, so the formatting methods finish with Terminate. Growth goes through Reserve,
 * which changes no member until the new buffer exists, while exact-size copies allocate for
 * themselves.
 */
#include "core/text/long_string.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "core/memory/guarded_new.h"
#include "core/text/format.h"

// A null or empty text still asks for one byte to hold the NUL, unlike AssignCString, which leaves
// data null. "abc" gives length 3 and capacity 4.
template <typename C>
LStringLongTemplate<C>::LStringLongTemplate(const C* text) {
  uint64_t n = text ? strlen(text) : 0;
  data = GuardedNewArray<C>(n + 1);
  if (!data)
    return;  // refused: the empty string
  if (n)
    memcpy(data, text, n);
  data[n] = 0;
  length = n;
  capacity = n + 1;
}

// The source is left null with zero counts, so its destructor frees nothing and it can be filled
// again.
template <typename C>
LStringLongTemplate<C>::LStringLongTemplate(LStringLongTemplate&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

template <typename C>
LStringLongTemplate<C>& LStringLongTemplate<C>::operator=(const LStringLongTemplate& other) {
  if (this != &other)
    Assign(other);
  return *this;
}

template <typename C>
LStringLongTemplate<C>& LStringLongTemplate<C>::operator=(LStringLongTemplate&& other) noexcept {
  // Without this check a self-move would free the buffer and then put the freed pointer back into
  // data.
  if (this != &other) {
    delete[] data;
    data = std::exchange(other.data, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

template <typename C>
LStringLongTemplate<C>::~LStringLongTemplate() {
  delete[] data;
}

template <typename C>
void LStringLongTemplate<C>::Release() {
  delete[] data;
  data = nullptr;
  length = 0;
  capacity = 0;
}

template <typename C>
void LStringLongTemplate<C>::Assign(const LStringLongTemplate& other) {
  if (this == &other)
    return;
  // Emptiness is judged by the first byte and AssignCString measures the text again, so
  // other.length plays no part: a source filled by PushChar must be terminated first.
  if (!other.data || other.data[0] == 0) {
    Release();
    return;
  }
  AssignCString(other.data);
}

template <typename C>
void LStringLongTemplate<C>::AssignCString(const C* text) {
  if (!text || text[0] == 0) {
    Release();
    return;
  }
  uint64_t n = strlen(text);
  C* copy = GuardedNewArray<C>(n + 1);  // made before the old buffer goes: text may point into it
  if (!copy)
    return;  // refused: the string keeps its old text
  memcpy(copy, text, n + 1);
  delete[] data;
  data = copy;
  length = n;
  capacity = n + 1;
}

template <typename C>
bool LStringLongTemplate<C>::Reserve(uint64_t n) {
  if (capacity >= n)
    return true;
  C* grown = GuardedNewArray<C>(n);
  if (!grown)
    return false;
  if (length)
    memcpy(grown, data, length);
  // length is at most the old capacity, which is below n here, so the index lies inside the new
  // buffer.
  grown[length] = 0;
  delete[] data;
  data = grown;
  capacity = n;
  return true;
}

template <typename C>
void LStringLongTemplate<C>::AppendBytes(const C* bytes, uint64_t count) {
  uint64_t needed = length + count + 1;
  if (needed > capacity) {
    // The bytes may come from this string's own buffer, which growing frees: find them again.
    uintptr_t from = reinterpret_cast<uintptr_t>(bytes);
    uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    bool ownText = data && from >= begin && from < begin + capacity;
    // Adding the old capacity makes growth geometric. Appending 3 bytes to "abc" (capacity 4)
    // needs 7, and 7 + 4 = 11 is raised to 260.
    uint64_t grown = needed + capacity;
    if (!Reserve(grown < kMinimumGrowth ? kMinimumGrowth : grown))
      return;  // refused: nothing is appended
    if (ownText)
      bytes = data + (from - begin);
  }
  if (count)
    memcpy(data + length, bytes, count);
  length += count;
  data[length] = 0;
}

template <typename C>
void LStringLongTemplate<C>::Append(const C* text) {
  // The text is measured before AppendBytes overwrites the NUL, so a string appended to itself is
  // copied once. Null appends nothing, yet a string without a buffer still asks for 260 bytes.
  AppendBytes(text ? text : "", text ? strlen(text) : 0);
}

template <typename C>
void LStringLongTemplate<C>::AppendString(const LStringLongTemplate& other) {
  if (other.length == 0)
    return;
  AppendBytes(other.data, other.length);
}

template <typename C>
void LStringLongTemplate<C>::AppendChar(C c) {
  AppendBytes(&c, 1);
}

template <typename C>
void LStringLongTemplate<C>::PushChar(C c) {
  if ((!data || length >= capacity) && !Reserve(length + kMinimumGrowth))
    return;  // never write through null; refused: the character is dropped
  data[length++] = c;
  // A full buffer grows now and not on the next call, so that length stays below capacity and
  // Terminate has room for the NUL. The 260th character in 260 bytes raises the capacity to 1040.
  if (length < capacity)
    return;
  // The dropped byte stays in the last place but is not counted, so Terminate overwrites it.
  if (capacity > kPushCharLimit || !Reserve(capacity * 4))
    --length;  // stopped growing, or growth refused: drop the character
}

template <typename C>
void LStringLongTemplate<C>::AppendChars(const C* text) {
  if (!text)
    return;
  while (*text)
    PushChar(*text++);
}

template <typename C>
const C* LStringLongTemplate<C>::c_str() const {
  return data ? data : "";
}

namespace {

// Shared by Format and FormatCopy, which therefore behave alike. The old text is emptied first, so
// Reserve has nothing to copy.
template <typename C>
uint64_t ReplaceWithFormatted(LStringLongTemplate<C>& target, const C* format, va_list args) {
  target.Empty();
  if (!target.Reserve(LStringLongTemplate<C>::kMinimumGrowth))
    return 0;  // refused: the empty string
  FormatToStringV(&target, format, args);
  target.Terminate();
  return target.length;
}

}  // namespace

template <typename C>
uint64_t LStringLongTemplate<C>::Format(const C* format, ...) {
  va_list args;
  va_start(args, format);
  uint64_t result = ReplaceWithFormatted(*this, format, args);
  va_end(args);
  return result;
}

template <typename C>
uint64_t LStringLongTemplate<C>::FormatCopy(const C* format, ...) {
  va_list args;
  va_start(args, format);
  uint64_t result = ReplaceWithFormatted(*this, format, args);
  va_end(args);
  return result;
}

template <typename C>
uint64_t LStringLongTemplate<C>::AppendFormat(const C* format, ...) {
  va_list args;
  // At least 260 bytes; beyond that PushChar grows the buffer by four times when it is full, so
  // that appending again and again to a long string stays amortised constant time.
  if (Reserve(kMinimumGrowth)) {
    va_start(args, format);
    FormatToStringV(this, format, args);
    va_end(args);
    Terminate();
  }
  // After a refused Reserve this is the old length, the same result as for a format that adds
  // nothing.
  return length;
}

// The method bodies are in this source, so the char version has to be instantiated here for other
// sources to link against.
template class LStringLongTemplate<char>;
