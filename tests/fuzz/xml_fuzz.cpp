// The XML reader over arbitrary bytes: parse, write what was built and parse that again. A tree
// nested deeper than kWrittenDepth is parsed only: the writer indents each level by one more tab,
// so its text grows with the square of the depth, and writing the parser's deepest trees (512
// levels) cost more than ten times the rest of the work; the depth limit itself is the parser's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/xml/xml_document.h"

namespace {

constexpr int kWrittenDepth = 64;

int Depth(const XmlNode& node, int limit) {
  int deepest = 0;
  for (const XmlNode* child = node.firstChild; child && deepest < limit; child = child->next) {
    const int depth = Depth(*child, limit - 1);
    deepest = depth > deepest ? depth : deepest;
  }
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  char error[XmlDocument::kErrorSize];
  XmlNode root;
  (void)XmlDocument::Parse(&root, nullptr, text.c_str(), error);  // any input, any result
  if (Depth(root, kWrittenDepth + 1) > kWrittenDepth)
    return 0;
  LLongString written;
  XmlDocument::Write(root, &written);
  XmlNode again;
  (void)XmlDocument::Parse(&again, nullptr, written.c_str(), error);
  XmlNode copy;
  copy.CopyFrom(root);
  return 0;
}
