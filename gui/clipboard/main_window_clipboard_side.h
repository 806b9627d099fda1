#pragma once

// What the main window offers the clipboard watch (LCocoaPasteBoard): it is told when the
// clipboard's contents changed. The main window implements it.
class LMainWindowClipboardSide {
 public:
  virtual ~LMainWindowClipboardSide() = default;
  virtual void OnClipboardChanged() = 0;
};
