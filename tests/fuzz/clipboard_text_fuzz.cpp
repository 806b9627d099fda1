// The clipboard's Latin-1 text (STRING) as other programs offer it, and the UTF-8 text the
// program offers in that form, over arbitrary bytes. Latin-1 read as UTF-8 and written back is
// the same text (less its NULs); UTF-8 written as Latin-1 never grows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/appkit/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string withoutNuls;
  for (char c : input) {
    if (c != 0)
      withoutNuls += c;
  }
  const std::string utf8 = appkit::Latin1ToUtf8(input);
  if (appkit::Utf8ToLatin1(utf8) != withoutNuls)
    abort();
  if (appkit::Utf8ToLatin1(input).size() > size)
    abort();
  return 0;
}
