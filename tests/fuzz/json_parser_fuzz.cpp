// The JSON value parser over arbitrary bytes, then every element taken out again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/json/json_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  JsonParser parser;
  JsonValue root;
  if (parser.Parse(nullptr, &root, text.c_str()) == kResultDone) {
    while (root.elementCount > 0)
      root.TakeElement(int64_t(root.elementCount) - 1);
  }
  return 0;
}
