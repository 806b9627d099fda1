// The RTF reader over arbitrary bytes: what it reads is written again, and that reads back to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/appkit/text/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfx::Font base = gfx::Font::SystemFont(13);
  gfx::AttributedString text;
  if (!appkit::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size), base, &text))
    return 0;
  gfx::AttributedString again;
  if (!appkit::ReadRtf(appkit::WriteRtf(text, base), base, &again) || again.Text() != text.Text())
    std::abort();
  return 0;
}
