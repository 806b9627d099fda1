#pragma once

#include <cstdint>

#include "app/mainwindow/seams/dispatch_dialogs.h"
#include "gui/dialogs/template_dialog_window.h"
#include "gui/timers/timer_map.h"

class Dictation;
class LWindow;

// "Dispatch": mails the transcript (the notes, which the typist may edit, and the record's
// attachments) to the dictation's sender. Closes only when the message went out. The subject has
// the focus at first; timer 1 gives it to the address field once the dialog runs. Main thread.
class EmailDispatchDialog : public LTemplateDialogWindow, public LTimerMap {
 public:
  explicit EmailDispatchDialog(Dictation* record) : record_(record) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  void OnTimer(int32_t id) override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Checks the address, stores it as the last one used and sends under a progress window.
  bool CanOK() override;

  // Runs the dialog modally over `owner`: whether the message was sent, or handed to the
  // desktop's mail program.
  static DispatchDialogs::Outcome Run(LWindow* owner, Dictation* record);

 private:
  Dictation* record_;
  DispatchDialogs::Outcome outcome_ = DispatchDialogs::Outcome::kNotSent;
};

// "Dispatch to Velmora Server": uploads the notes or one attachment as the transcript of the
// dictation on the server it came from. Closes only when the upload succeeded. Timer 1 gives the
// focus to the chosen radio button. Main thread.
class ServerDispatchDialog : public LTemplateDialogWindow, public LTimerMap {
 public:
  explicit ServerDispatchDialog(Dictation* record) : record_(record) {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);
  void OnInit() override;
  void OnTimer(int32_t id) override;
  // "Attachment" only while the list has a row; the list only while "Attachment" is chosen.
  void UpdateUI() override;
  bool CanOK() override;

  static bool Run(LWindow* owner, Dictation* record);

 private:
  Dictation* record_;
};

// What start-up installs for the main window's Dispatch.
class TransferDispatchDialogs : public DispatchDialogs {
 public:
  bool RunServerDispatch(LWindow* owner, Dictation* record) override {
    return ServerDispatchDialog::Run(owner, record);
  }
  Outcome RunDispatch(LWindow* owner, Dictation* record) override {
    return EmailDispatchDialog::Run(owner, record);
  }
};
