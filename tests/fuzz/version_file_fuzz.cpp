// The version file reader over arbitrary text: a file it accepts has an info and a download value
// within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/maker/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  VersionInfo info;
  if (ParseVersionInfo(text.c_str(), info) == 0 &&
      (!info.info[0] || !info.download[0] ||
       strnlen(info.info, sizeof info.info) >= sizeof info.info))
    abort();
  return 0;
}
