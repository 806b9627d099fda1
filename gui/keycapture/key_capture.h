#pragma once

#include <cstdint>

#include "gui/dialogs/dialog_window.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"

// Controls of the key-capture dialog.
constexpr int kKeyCapturePromptId = 101;
constexpr int kKeyCaptureSeparatorId = 9501;
constexpr char kKeyCapturePrompt[] = "Press a key or a key combination.";
// The help article about hot keys.
constexpr char kKeyCaptureHelpUrl[] = "https://www.orvanto.com/tarvel/hot-keys";
// The content size the controls need, in points.
constexpr int kKeyCaptureWidth = 480;
constexpr int kKeyCaptureHeight = 91;

// The key handler of the key-capture dialog: it takes the first key combination the user presses
// into the caller's result and ends the dialog with 'ok  '. The dialog's one button is labelled
// "Cancel" but also sends 'ok  ', so the caller tells a capture by a result that is not 0. Escape
// is left to the dialog (it cancels); Return, Enter and modifiers pressed alone are ignored. Main
// thread only.
class KeyCapture : public LKeyHandler {
 public:
  KeyCapture(LWindow* dialog, LKey* result) : LKeyHandler(dialog), result_(result) {}

  // Lays out the prompt, a separator, the help button (when asked) and the 'ok  ' button
  // labelled "Cancel" at (x, y) of the dialog, in points.
  static void Create(LWindow* dialog, int x, int y, bool withHelp);
  // Makes this handler the key handler of the dialog's view.
  void AttachKeyHandler();
  bool OnKeyDown(const LKey& key) override;

 private:
  LKey* result_;
};

// A dialog window with a key-capture handler: the dialog that the hot-key settings run.
class KeyedDialogWindow : public LDialogWindow {
 public:
  KeyedDialogWindow(LKey* result, bool withHelp) : capture_(this, result), withHelp_(withHelp) {}
  void OnInit() override;
  // Opens the help article in the browser.
  void OnHelp(uint32_t command) override;

 private:
  KeyCapture capture_;
  bool withHelp_;
};
