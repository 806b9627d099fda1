// The date and time text parsers over arbitrary text: typed positions ("h:mm:ss.mmm") and
// calendar dates and times. A parsed position written as text reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/time/date_time.h"
#include "core/time/time_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int64_t ms = ParseTimeText(text.c_str());
  LShortString written;
  FormatTimeMs(ms, written);
  if (ms > INT64_MIN && ParseTimeText(written) != ms)
    abort();
  time_t value = 0;
  ParseDateTime(value, text.c_str());
  const size_t half = text.size() / 2;
  ParseDate(value, text.substr(0, half).c_str(), text.c_str() + half);
  (void)GetBuildDateFromText(text.c_str());
  return 0;
}
