#pragma once

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "core/xml/xml_node.h"

// Loading an XML file or text into a document root, and writing a root back as text. Stateless;
// the root and the wait interface belong to the caller's thread.
class XmlDocument {
 public:
  // Size of the error texts these operations fill.
  static constexpr size_t kErrorSize = 260;
  // The memory a load needs, as a multiple of the file's size.
  static constexpr int64_t kMemoryPerFileByte = 20;

  // Parses the file at `path` into `root` (appending to its children). Returns 0 when it was
  // parsed; a syntax error then stands in `error` as "Ln %d, Col %d: %s", and `error` is empty
  // when there was none. Returns 2 when the file is missing, too large for the available memory
  // or unreadable, with the reason in `error`, and 1 when `wait` said cancel (`wait` may be null).
  // `error` holds kErrorSize bytes.
  [[nodiscard]] static int LoadFile(XmlNode* root,
                                    LWaitInterface* wait,
                                    const char* path,
                                    char* error);

  // Parses the NUL-terminated `text` into `root` as LoadFile parses a file's text: 0, or 1 when
  // cancelled; syntax errors in `error` (kErrorSize bytes).
  [[nodiscard]] static int Parse(XmlNode* root,
                                 LWaitInterface* wait,
                                 const char* text,
                                 char* error);

  // Appends every top-level node of `root` to `out` (level 0: tab indentation, one node a line)
  // and terminates it.
  static void Write(const XmlNode& root, LLongString* out);
};
