#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace appkit {
class View;
class Window;
}  // namespace appkit
class LMacWindow;

// A question or notice to the user: filled by the caller on its stack and run once as a modal
// alert (appkit::Alert) attached above the owner's window: a bold heading, a body text, one to
// three buttons and an optional suppression check box. Texts longer than 259 bytes are cut (at a
// character boundary). Main thread only.
class LMessageBox {
 public:
  static constexpr size_t kTextSize = 260;

  // Style 1 (informational), first button "OK", no second or third button, no check box.
  LMessageBox(appkit::View* owner, const char* body, const char* heading);
  ~LMessageBox();
  LMessageBox(const LMessageBox&) = delete;
  LMessageBox& operator=(const LMessageBox&) = delete;
  void Init(appkit::View* owner, const char* body, const char* heading);

  // Shows the alert until a button is pressed: 1 for the first (default) button, 3 for the third,
  // 2 otherwise (the second). Reads the check box back into `suppressed`.
  int Run();
  // Whether `window` is a box standing now that only tells (one button: nothing to choose), which
  // a quit may close.
  static bool OnlyTells(const appkit::Window* window);

  // First (default) button textB, second textA; true when textA was chosen.
  static bool ShowYesNo(appkit::View* owner,
                        const char* body,
                        const char* heading,
                        const char* textA,
                        const char* textB);
  // First (default) button textA, second textB; true when textA was chosen.
  static bool ShowWithButtons(appkit::View* owner,
                              const char* body,
                              const char* heading,
                              const char* textA,
                              const char* textB);

  // A question about something that cannot be undone (deleting, replacing a file, leaving the
  // set-up): `action` and the safe answer `cancel`, which is the default button, has the focus as
  // the box opens and answers Return and Escape; true when `action` was chosen.
  static bool ConfirmIrreversible(appkit::View* owner,
                                  const char* body,
                                  const char* heading,
                                  const char* action,
                                  const char* cancel = "Cancel");

  appkit::View* owner = nullptr;  // the owner window's view; null: no parent window
  uint64_t style = 1;             // the alert style
  bool showSuppression = false;   // show the suppression check box
  char suppressionText[kTextSize] = {};
  bool suppressed = false;       // in: the box's initial state; out: its state at the end
  std::unique_ptr<char[]> body;  // the informative text (owned copy); null shows ""
  char heading[kTextSize] = {};
  char button1[kTextSize] = {};  // the first (default) button
  char button2[kTextSize] = {};  // empty: none
  char button3[kTextSize] = {};  // empty: none
  // The button (1-3) that Escape presses; 0: a "Cancel" button, or the only button of a box that
  // only tells.
  int escapeButton = 0;
};

// Copies text into one of the record's fields, cut at 259 bytes on a character boundary.
void CopyMessageBoxText(char (&field)[LMessageBox::kTextSize], const char* text);

// First (default) button textA (1), second textC (2), third textB (3); returns Run's result.
int ShowThreeButtonsMessage(appkit::View* owner,
                            const char* body,
                            const char* heading,
                            const char* textA,
                            const char* textB,
                            const char* textC);

// A one-button ("OK") message owned by the window's view, with the caption as heading; returns
// when dismissed.
void ShowMessage(LMacWindow* window, const char* text, const char* caption);

// Opens `text` (a file's path or an address) with the desktop's program for it
// (OpenUrlOrPathOrTell). When the desktop has none, the user is told in a message (and the log)
// that `what` could not be opened, with the path or address to open by hand. Main thread.
void OpenOrTellWhereItIs(const std::string& text, const std::string& what);
