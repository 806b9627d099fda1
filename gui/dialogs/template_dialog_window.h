#pragma once

#include <cstdint>

#include "gui/dialogs/dialog_window.h"

// A dialog made from a template (LDialogGenData) whose factory adds the help button: the button
// shows only when the dialog has a help topic, and it opens that topic. Main thread only.
class LTemplateDialogWindow : public LDialogWindow {
 public:
  // Hides the help button without a help topic, then lays the controls out from (0, 0).
  void ArrangeControls(int x, int y, int width, int height) override;
  // Opens the help topic ("index" when there is none).
  void OnHelp(uint32_t command) override;

  const char* helpTopic = nullptr;  // null: no help button
};
