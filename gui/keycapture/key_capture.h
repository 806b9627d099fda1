#pragma once

#include <cstdint>

#include "gui/dialogs/dialog_window.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "platform/appkit/application.h"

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

// A dialog window with a key-capture handler: the dialog that the hot-key settings run. While it
// is up, every key-down of its window goes to the capture before anything else sees it: the
// menus' key equivalents (Close Window and Quit work in modal runs) and the focused control (Space
// and Tab) never take a key meant to be captured. What the capture passes on (Escape) goes the
// usual way.
class KeyedDialogWindow : public LDialogWindow {
 public:
  KeyedDialogWindow(LKey* result, bool withHelp) : capture_(this, result), withHelp_(withHelp) {}
  ~KeyedDialogWindow() override;
  void OnInit() override;
  void OnDestroy() override;
  // Opens the help article in the browser.
  void OnHelp(uint32_t command) override;

 private:
  void StopTakingKeys();

  KeyCapture capture_;
  bool withHelp_;
  appkit::MonitorId keyMonitor_ = 0;
};
