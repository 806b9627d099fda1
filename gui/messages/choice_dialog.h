#pragma once

#include <cstdint>

#include "gui/fonts/gui_font.h"
#include "gui/window/window.h"

class LGUILayoutCell;

// One choice of a choice dialog: an id above 0 (the list ends at the first id of 0 or less), the
// title of its button and an optional note shown below the title.
struct LChoiceRecord {
  int id;
  const char* title;
  const char* note;
};

// Control ids of the choice dialog.
constexpr int kChoiceHeadingId = 101;
constexpr int kChoiceNoteId = 102;
constexpr int kChoiceShowAgainId = 104;
constexpr int kChoiceFirstButtonId = 200;  // + the choice's index
constexpr int kChoiceSeparatorId = 9501;

// A small modal window that offers choices as command-link buttons under a heading and an
// optional note, above an optional "Show this dialog again" check box and a Close or Cancel
// button. Built on the caller's stack, run once, then read (result, showAgain). Main thread only.
class LChoiceDialog : public LWindow {
 public:
  static constexpr size_t kTextSize = 260;

  // `choices` is the caller's array (not copied); `closable` gives the window a close box and
  // the dismiss button the title "Close" instead of "Cancel".
  LChoiceDialog(LWindow* owner,
                const char* title,
                const char* heading,
                const char* note,
                const LChoiceRecord* choices,
                unsigned defaultId,
                bool closable);

  // Runs the dialog modally over the owner (at `position` when both coordinates are non-zero,
  // else centred on the screen); the chosen choice's id, or -1 when it ended otherwise.
  int Run();

  void OnInit() override;
  bool CanOK() override;
  bool CanCancel(uint32_t command) override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void ArrangeControls(int x, int y, int width, int height) override;

  LWindow* owner;
  const char* title;
  const char* heading;
  const char* note;
  float position[2] = {0, 0};
  int choiceCount = 0;
  const LChoiceRecord* choices;
  int result = -1;
  unsigned defaultId;
  LGuiFont headingFont;
  bool cancelAllowed = true;  // false: no dismiss button, and Cancel is refused
  bool showDismiss = true;
  bool showAgainBox = false;
  bool showAgain = true;  // the check box's state, read when the dialog ends
  char showAgainText[kTextSize] = "Show this dialog again";
  LGUILayoutCell* noteCell = nullptr;
  bool closable;

 private:
  // Reads the check box into showAgain while it is shown.
  void ReadShowAgain();
  void BuildResizeLayout(int contentWidth, int checkBoxHeight);
};
