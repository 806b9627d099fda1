#include "core/text/string_bridge.h"

#include <cstring>
#include <utility>

#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "core/text/utf.h"

namespace {

// The room of the cut copy that CStringToNSString tries when a text is not well-formed.
constexpr size_t kCutCopySize = 260;
// UTF-8 bytes per UTF-16 unit at most, as the platform reserves them when it converts.
constexpr uint64_t kUtf8BytesPerUnit = 6;

// Cuts `text` after its last byte below 0x80 that precedes a run of bytes 0x80 and above at the
// end, or after its last-but-one byte when it does not end in such a run.
void CutTrailingPartialCharacter(char* text) {
  size_t end = strlen(text);
  if (end == 0)
    return;
  const size_t length = end;
  while (end > 0 && static_cast<uint8_t>(text[end - 1]) >= 0x80)
    --end;
  if (end == length) {
    text[end - 1] = 0;  // no high run: the last byte goes
    return;
  }
  text[end > 0 ? end - 1 : 0] = 0;  // the run and the byte before it go
}

}  // namespace

void CFStringHolder::SetUtf8(const char* text) {
  string_.Reset();
  if (!text)
    text = "";
  PlatformString made;
  if (!PlatformString::FromUtf8(text, &made)) {
    // Keep the valid beginning of the text: the conversion stops at the first bad sequence.
    const uint64_t count = strlen(text) + 1;
    LArray<uint16_t> units(count);
    Utf8ToUtf16(units.data, text, count);
    uint64_t length = 0;
    while (units[length])
      ++length;
    made = PlatformString::FromUnits(units.data, length);
  }
  string_.Reset(new PlatformString(std::move(made)));
}

void CFStringHolder::CopyToBuffer(char* buffer, size_t size) const {
  if (!buffer || size == 0)
    return;
  buffer[0] = 0;
  if (!string_)
    return;
  LLongString text;
  CFStringToCString(*this, &text);
  CopyUtf8Truncated(buffer, text.c_str(), size);
}

PlatformString CStringToNSString(const char* text) {
  PlatformString result;
  if (!text)
    return result;
  if (PlatformString::FromUtf8(text, &result))
    return result;
  char cut[kCutCopySize];
  CopyBounded(cut, text, sizeof cut);
  CutTrailingPartialCharacter(cut);
  if (cut[0] && PlatformString::FromUtf8(cut, &result))
    return result;
  // Every byte is a character of Mac OS Roman, so this reading always succeeds.
  return PlatformString::FromMacRoman(text);
}

void CFStringToCString(const CFStringHolder& holder, LLongString* out) {
  out->Empty();
  const PlatformString* string = holder.Get();
  if (!string)
    return;
  const uint64_t size = kUtf8BytesPerUnit * string->Length() + 1;
  if (!out->Reserve(size) || !string->GetUtf8(out->data, size)) {
    out->Empty();
    return;
  }
  out->length = strlen(out->data);
}

void Utf8ToWideString(LWideString* out, const LLongString& text) {
  const uint64_t count = text.length + 1;
  out->length = 0;
  if (!out->Reserve(count)) {
    out->Empty();
    return;
  }
  Utf8ToUtf16(out->data, text.c_str(), count);
  uint64_t length = 0;
  while (out->data[length])
    ++length;
  out->length = length;
}
