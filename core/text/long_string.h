#pragma once

#include <cstddef>
#include <cstdint>

// A growable, owned text. `data` is null until the string first holds text; readers treat null as
// the empty string. Copies always allocate: a string is never shared. Not thread-safe.
//
// Growth: Append and its kin grow to max(capacity + needed, 260); PushChar (the formatters' and
// escapers' character pump, AppendFormat's too) grows by four times and silently drops characters
// once the capacity has passed 0x20000000 bytes. Both are geometric, so appending is amortised
// constant time. PushChar leaves the string without its NUL: its caller terminates once when done
// (Terminate).
//
// Out of memory: every growth passes the allocation guard (core/memory/guarded_new.h). A refused
// growth leaves the text as it was: Reserve returns false, Append and its kin append nothing,
// PushChar drops the character, a copy leaves the old text.
template <typename C>
class LStringLongTemplate {
 public:
  C* data = nullptr;
  uint64_t length = 0;
  uint64_t capacity = 0;

  static constexpr uint64_t kMinimumGrowth = 260;
  static constexpr uint64_t kPushCharLimit = 0x20000000;

  LStringLongTemplate() = default;
  explicit LStringLongTemplate(const C* text);
  LStringLongTemplate(const LStringLongTemplate& other) { Assign(other); }
  LStringLongTemplate(LStringLongTemplate&& other) noexcept;
  LStringLongTemplate& operator=(const LStringLongTemplate& other);
  LStringLongTemplate& operator=(LStringLongTemplate&& other) noexcept;
  ~LStringLongTemplate();

  // Exact-size copy; an empty source releases the buffer (data null).
  void Assign(const LStringLongTemplate& other);
  // Exact-size copy; safe when `text` points into this string.
  void AssignCString(const C* text);
  // Grows to at least n bytes; never shrinks. False (the string unchanged) when refused.
  [[nodiscard]] bool Reserve(uint64_t n);
  void Append(const C* text);
  void AppendBytes(const C* bytes, uint64_t count);
  void AppendString(const LStringLongTemplate& other);
  void AppendChar(C c);
  // Stores c at `length` without a NUL. The buffer must exist with length < capacity.
  void PushChar(C c);
  void AppendChars(const C* text);

  // printf-style formatting in the system's grammar (core/text/format.h). Format and FormatCopy
  // replace the text, AppendFormat appends; each returns the new length.
  uint64_t Format(const C* format, ...);
  uint64_t FormatCopy(const C* format, ...);
  uint64_t AppendFormat(const C* format, ...);
  // Writes the NUL after a run of PushChar calls.
  void Terminate() {
    if (data)
      data[length] = 0;
  }
  // Empties the text, keeping the buffer.
  void Empty() {
    length = 0;
    if (data)
      data[0] = 0;
  }
  // Frees the buffer.
  void Release();

  const C* c_str() const;
  bool IsEmpty() const { return length == 0; }
  uint64_t Length() const { return length; }
};

using LLongString = LStringLongTemplate<char>;

extern template class LStringLongTemplate<char>;
