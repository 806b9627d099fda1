#include "core/text/platform_string.h"

#include <cstring>
#include <utility>

#include "core/text/containers.h"
#include "core/text/mac_roman.h"
#include "core/text/utf.h"

bool PlatformString::FromUtf8(const char* text, PlatformString* out) {
  if (!text)
    text = "";
  const uint64_t length = strlen(text);
  // A UTF-8 text of n bytes has at most n code points and at most n UTF-16 units.
  LArray<uint32_t> codePoints(length + 1);
  if (!codePoints.data || Utf8ToUtf32(codePoints.data, text, length + 1) != kUtfOk)
    return false;
  LWideString units;
  if (!units.Reserve(length + 1))
    return false;
  Utf32ToUtf16(units.data, codePoints.data, length + 1);
  units.length = 0;
  while (units.data[units.length])
    ++units.length;
  out->units_ = std::move(units);
  return true;
}

PlatformString PlatformString::FromMacRoman(const char* text) {
  PlatformString result;
  MacRomanToWideString(&result.units_, text);
  return result;
}

PlatformString PlatformString::FromUnits(const uint16_t* units, uint64_t count) {
  PlatformString result;
  result.units_.Assign(units, count);
  return result;
}

bool PlatformString::GetUtf8(char* buffer, uint64_t size) const {
  if (!buffer || size == 0)
    return false;
  buffer[0] = 0;
  // A unit takes at most three bytes; a pair, two units, takes four.
  const uint64_t needed = Length() * 3 + 1;
  if (needed <= size) {
    Utf16ToUtf8(buffer, Units(), size);
    return true;
  }
  LArray<char> whole(needed);
  Utf16ToUtf8(whole.data, Units(), needed);
  const uint64_t textLength = strlen(whole.data);
  if (textLength >= size)
    return false;
  memcpy(buffer, whole.data, textLength + 1);
  return true;
}
