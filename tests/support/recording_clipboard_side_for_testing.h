#pragma once

#include "gui/clipboard/main_window_clipboard_side.h"

namespace tarvel::test {

// The main window's clipboard side for tests: counts the changes it was told of.
class RecordingClipboardSide : public LMainWindowClipboardSide {
 public:
  void OnClipboardChanged() override { ++changes; }
  int changes = 0;
};

}  // namespace tarvel::test
