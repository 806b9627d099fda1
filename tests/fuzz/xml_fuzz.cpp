// The XML reader over arbitrary bytes: parse, write what was built and parse that again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  char error[XmlDocument::kErrorSize];
  XmlNode root;
  (void)XmlDocument::Parse(&root, nullptr, text.c_str(), error);  // any input, any result
  LLongString written;
  XmlDocument::Write(root, &written);
  XmlNode again;
  (void)XmlDocument::Parse(&again, nullptr, written.c_str(), error);
  XmlNode copy;
  copy.CopyFrom(root);
  return 0;
}
