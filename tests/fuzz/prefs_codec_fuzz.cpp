// The preferences file decoder over arbitrary bytes. What it reads is written back and read again,
// which must give the same entries: any key and value survive the file form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/prefs/prefs_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const prefs::Entries entries = prefs::DecodeEntries(text);
  if (prefs::DecodeEntries(prefs::EncodeEntries(entries)) != entries)
    abort();
  return 0;
}
