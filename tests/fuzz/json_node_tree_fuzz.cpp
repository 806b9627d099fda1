// The JSON node-tree parser over arbitrary bytes, with path queries into what it built.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/json/json_node_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  JsonNodeReader reader;
  reader.cursor = text.c_str();
  JsonNodeObject root;
  JsonNodeTree::ParseObject(&reader, &root);
  char buffer[16];
  for (const char* path : {"a", "a/b", "a[0]/b", "a[1]", "access_token", "error/message"}) {
    LLongString out;
    (void)ParseBracketPath(&root, path, &out);
    BoundedText bounded{buffer, 0, sizeof buffer - 1};
    (void)ParseBracketPathVariant(&root, path, &bounded);
  }
  return 0;
}
