#pragma once

#include <string>

// Plain text on the general pasteboard (the shared clipboard under X11) in three flavours: UTF-8,
// UTF-16 (host byte order) and traditional plain text, each ending in its NUL. Main thread.
class LClipboard {
 public:
  // Whether any of the three text flavours is there.
  static bool HasText();
  // The text of the first flavour present, in the order UTF-8, traditional, UTF-16; empty when
  // none is.
  static void GetText(std::string& out);
  // Clears the clipboard and writes the text in all three flavours (an empty text too).
  static void PutText(const std::string& text);
};
