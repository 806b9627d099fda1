/*
 * Implements the two modal dialogs that send a finished transcript away, one by e-mail and one to
 * the dictation server. Each Run builds the controls from a template, OnInit fills them from the
 * record, and CanOK does the real work: it checks the input, runs a progress task modally and
 * returns true only when that task is done, so after a failure the user can correct and try again.
 * The tasks borrow their strings and the record from CanOK, which must keep them alive until
 * RunModal returns.
 */
#include "app/transfer/dispatch_dialogs.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/attachments_dialog.h"
#include "app/transfer/email_settings_dialog.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/text/long_string.h"
#include "core/threads/progress_task.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/bubble_tips.h"
#include "gui/messages/message_box.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "transfer/dispatch/send_failure_log.h"
#include "transfer/dispatch/server_dispatch.h"
#include "transfer/mail/dictation_send.h"
#include "transfer/mail/email_address.h"
#include "transfer/mail/mail_tools.h"
#include "transfer/mail/smtp_request.h"

namespace {

// E-mail dispatch.
constexpr int kDispatchNameId = 102;
// Control numbers are unique within one dialog only: 105 is the address field here and the "Notes"
// button in the server dialog. A lookup must therefore go to the right window.
constexpr int kDispatchAddressId = 105;
constexpr int kDispatchSubjectId = 107;
constexpr int kDispatchMessageId = 109;
constexpr int kDispatchEmailSettingsId = 110;
constexpr int kDispatchAttachmentListId = 111;

// Server dispatch.
constexpr int kServerNotesId = 105;
constexpr int kServerAttachmentId = 106;
constexpr int kServerListId = 107;

// Gives an empty string when the record has no name.
std::string RecordName(const Dictation& record) {
  char name[kPathSize] = {};
  record.GetString(Dictation::kFileSection, "name", "", name);
  return name;
}

// Line ends as a message body carries them: CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks at the previous character of the input, not of the output, so an existing pair is not
    // doubled: "a\nb\r\n" becomes "a\r\nb\r\n". A carriage return on its own is left as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

// A failure of the mail program that comes after its dialog closed reaches the main window, as
// the failures of the program's other background work do.
void ReportLateMailProgramFailure(const char* text) {
  // The text is copied because the posted task runs later, when the caller's pointer may no longer
  // be valid. The target is looked up when the task runs, not when it is posted; if there is no
  // main window by then, the message is dropped.
  runloop::Main().Post([copy = std::string(text)] {
    if (LQueuedNotifyDataHandler* target = *MainDialog::ThreadMessageTarget())
      static_cast<MainDialog*>(target)->ReportMessage(copy.c_str());
  });
}

// Sends one message under a progress window and keeps, for the dialog, whether the user was
// already told of a failure and the words to use if not. The message and the record are held by
// reference, so both must outlive the task.
class SendEmailTask : public LProgressTask {
 public:
  SendEmailTask(const EmailMessage& message, const Dictation& record)
      : LProgressTask("Sending Email"), message_(message), record_(record) {}
  int Operation() override {
    // The log wraps this task as the send's progress reporter, which is how it knows whether a
    // failure was reported on the way.
    SendFailureLog log(this, "Dispatching", record_);
    std::string cause;
    const int result = EmailDictation(&log, message_, &cause);
    // Read before Finish, so it covers just what was reported during the send.
    reported = log.Reported();
    // A failure the send did not tell is told by the dialog, in these words.
    notSent = EmailNotSentText(cause);
    return log.Finish(result, message_.To, "", notSent.c_str());
  }
  // Whether the send told the user of a failure itself.
  bool reported = false;
  // What the dialog tells of a failure the send did not: the failure, and what happened.
  std::string notSent;

 private:
  const EmailMessage& message_;
  const Dictation& record_;
};

// Uploads one file under a progress window. Path and name are plain pointers into the caller's
// strings, which must stay unchanged until RunModal returns.
class UploadTask : public LProgressTask {
 public:
  UploadTask(Dictation* record, const char* path, const char* name)
      : LProgressTask("Dispatch"), record_(record), path_(path), name_(name) {}
  int Operation() override { return ServerDispatch::UploadTranscript(this, record_, path_, name_); }

 private:
  Dictation* record_;
  const char* path_;
  const char* name_;
};

// Both dialogs start this timer with delay 0 in OnInit and stop it at its first tick, so it moves
// the focus once.
constexpr int32_t kFocusTimer = 1;

void FocusControl(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  // Does nothing when the control does not exist or its view is not in a window yet.
  if (appkit::Window* native = view ? view->GetWindow() : nullptr)
    (void)native->MakeFirstResponder(view);
}

void SetToolTip(LMacWindow* window, int id, const char* text) {
  if (appkit::View* view = GetControlView(window, id))
    view->SetToolTip(text);
}

void ShowBox(LMacWindow* window, const char* text, const char* caption, uint64_t style) {
  LMessageBox box(window->GetView(), text, caption);
  box.style = style;
  (void)box.Run();
}

}  // namespace

// Lays out the controls under the numbers that OnInit, OnCommand and CanOK look up later, so a
// number changed here must change there too. The "Dispatch" button ends at 366 + 100 = 466, in
// line with the group boxes at 14 + 452. New rows at the bottom also need a greater height in Run.
void EmailDispatchDialog::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 101, "Dictation details", 0, 14, 10, 452, 60);
  CreateStaticText(window, 103, "Name:", LStaticTextFormat{}, 30, 36, 70, 21);
  CreateTextInput(window, kDispatchNameId, LEditFlags::TextInput(false, false, true), 104, 34, 340);
  CreateGroupBox(window, 104, "Email", 0, 14, 80, 452, 330);
  CreateStaticText(window, 106, "To:", LStaticTextFormat{}, 30, 106, 70, 21);
  CreateTextInput(window, kDispatchAddressId, LEditFlags{}, 104, 104, 340);
  CreateStaticText(window, 108, "Subject:", LStaticTextFormat{}, 30, 136, 70, 21);
  CreateTextInput(window, kDispatchSubjectId, LEditFlags{}, 104, 134, 340);
  LEditFlags text;
  text.vertScroll = true;
  text.border = true;
  CreateEditView(window, kDispatchMessageId, text, 30, 166, 414, 232);
  CreatePushButton(window, kDispatchEmailSettingsId, "Email settings...", 14, 420, 150, 24);
  CreatePushButton(window, kDispatchAttachmentListId, "Open Attachment List...", 14, 450, 190, 24);
  CreateCancelButton(window, 252, 450, 100);
  CreateOkButton(window, 366, 450, 100, "Dispatch");
}

void EmailDispatchDialog::OnInit() {
  SetControlText(this, kDispatchNameId, RecordName(*record_).c_str());
  char address[SettingsRegistry::kValueSize] = {};
  record_->GetString(Dictation::kFileSection, "senderemail", "", address);
  // The sender's address stored in the record comes first; without one, the address last used in
  // this dialog is offered.
  if (!address[0])
    SettingsRegistry::GetUserString("Settings", "LastEmail", "", address);
  SetControlText(this, kDispatchAddressId, address);
  // The fixed text "Dictation ()" takes 12 characters and the terminator one more, so the 16 extra
  // bytes hold it even with the longest name RecordName can give.
  char subject[kPathSize + 16];
  snprintf(subject, sizeof subject, "Dictation (%s)", RecordName(*record_).c_str());
  SetControlText(this, kDispatchSubjectId, subject);
  LLongString notes;
  (void)record_->LoadNotes(notes);
  SetControlText(this, kDispatchMessageId, notes.c_str());
  FitToVisibleFrame();
  FocusControl(this, kDispatchSubjectId);
  SetTimer(kFocusTimer, 0);
}

void EmailDispatchDialog::OnTimer(int32_t id) {
  // Stopping the timer first makes it fire once; otherwise it would keep pulling the focus back
  // while the user types.
  KillTimer(id);
  if (id == kFocusTimer)
    FocusControl(this, kDispatchAddressId);
}

// Handles the two extra buttons, which open further dialogs over this one and leave it open. All
// other commands go on to the base class.
void EmailDispatchDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kDispatchEmailSettingsId) {
    (void)EmailSettingsDialog::Run(this);
    return;
  }
  if (command == kDispatchAttachmentListId) {
    (void)ShowAttachmentsDialog(this, record_);
    return;
  }
  LTemplateDialogWindow::OnCommand(command, extraDetail);
}

// Validates, builds the message, sends it and sets outcome_. Returning false keeps the dialog open
// with the user's edits, which happens for a missing or invalid address, a failed send and a
// cancelled one.
bool EmailDispatchDialog::CanOK() {
  std::string address;
  GetTextInputText(this, kDispatchAddressId, &address);
  if (address.empty()) {
    ShowBox(this, "Please enter an email address.", "To Email Required",
            appkit::kAlertStyleWarning);
    return false;
  }
  if (!IsValidEmailAddress(address.c_str())) {
    ::ShowBubbleTip(this, &bubbleTip, kDispatchAddressId, "Invalid email address");
    return false;
  }
  // Stored before sending, so the address is remembered even if the send fails or is cancelled.
  SettingsRegistry::SetUserString("Settings", "LastEmail", address.c_str());
  // Must come before the reply address and the choice of mail program are read below, so that both
  // see the settings as this call leaves them.
  ApplyEmailFirstUseDefaults();
  std::string subject;
  std::string body;
  GetTextInputText(this, kDispatchSubjectId, &subject);
  GetTextInputText(this, kDispatchMessageId, &body);
  // Has to happen before body.c_str() is taken for the message, since assigning a new string can
  // move its buffer.
  body = WithCrLf(body);
  char from[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Email", "ReplyToEmail", "", from);
  // Holds the path pointers of the record's own nodes, so the attachment list must not change
  // while the message is being sent.
  std::vector<const char*> attachments;
  for (const AttachmentNode* node = record_->attachments.head(); node; node = node->next)
    attachments.push_back(node->path);
  // The message owns nothing: its fields point into the locals above. They are declared before the
  // task and so live longer than it does.
  EmailMessage message;
  message.To = address.c_str();
  message.From = from;
  message.Subject = subject.c_str();
  message.Body = body.c_str();
  // No attachments are passed as a null pointer with a count of 0.
  message.Attachments = attachments.empty() ? nullptr : attachments.data();
  message.AttachmentCount = int(attachments.size());
  SendEmailTask task(message, *record_);
  // Asked once before the send, so that the failure sink and the wording of the confirmation
  // follow the same answer.
  const bool toMailProgram = EmailGoesToMailProgram();
  // Installed before the send starts, because the mail program may fail after this dialog has
  // closed and can then no longer show anything itself.
  if (toMailProgram)
    SetMailProgramFailureSink(&ReportLateMailProgramFailure);
  const int result = task.RunModal(this);
  if (result == kResultDone && toMailProgram) {
    // Handing over is not sending: the user still has to send from the mail program, so both the
    // text and the outcome differ from a real send.
    ShowBox(this, "The message was handed to your mail program; send it from there.",
            "Email Handed Over", appkit::kAlertStyleInformational);
    outcome_ = DispatchDialogs::Outcome::kHandedToMailProgram;
    return true;
  }
  if (result == kResultDone) {
    ShowBox(this, "The email sent successfully.", "Email Send Success",
            appkit::kAlertStyleInformational);
    outcome_ = DispatchDialogs::Outcome::kSent;
    return true;
  }
  // A failure the send reported already is told once.
  if (result == kResultFailed && !task.reported)
    ShowBox(this, task.notSent.c_str(), "Email Send Failed", appkit::kAlertStyleCritical);
  return false;
}

// The outcome is read only when the dialog was closed with success; cancelling gives kNotSent. A
// null owner is allowed and gives a dialog without a parent view.
DispatchDialogs::Outcome EmailDispatchDialog::Run(LWindow* owner, Dictation* record) {
  EmailDispatchDialog dialog(record);
  LDialogGenData data;
  data.Set("Dispatch", 480, 487, &EmailDispatchDialog::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data)
             ? dialog.outcome_
             : DispatchDialogs::Outcome::kNotSent;
}

void ServerDispatchDialog::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 101, "Dictation details", 0, 14, 10, 452, 60);
  CreateStaticText(window, 103, "Name:", LStaticTextFormat{}, 30, 36, 70, 21);
  CreateTextInput(window, kDispatchNameId, LEditFlags::TextInput(false, false, true), 104, 34, 340);
  CreateGroupBox(window, 104, "Select where to upload the transcript from", 0, 14, 80, 452, 120);
  CreateRadioGroup(window);
  CreateRadioButton(window, kServerNotesId, "Notes", 30, 104, 120, 21);
  CreateRadioButton(window, kServerAttachmentId, "Attachment", 30, 130, 120, 21);
  CreateListView(window, kServerListId, LListFlags{}, 160, 104, 284, 86);
  CreateCancelButton(window, 252, 210, 100);
  CreateOkButton(window, 366, 210, 100, "Dispatch");
}

// Fills the list from the record's attachments and picks a starting choice that can be dispatched
// at once where possible: the first attachment if there is one, otherwise the notes.
void ServerDispatchDialog::OnInit() {
  SetControlText(this, kDispatchNameId, RecordName(*record_).c_str());
  const LVColDynamicGlobal columns[] = {{"Name", 100, 0, true}, {nullptr, -1, 1, false}};
  CreateListWithColumns(this, kServerListId, columns, nullptr, nullptr, nullptr);
  // Each row carries the address of its node, which CanOK casts back. The record's attachment list
  // must therefore stay as it is while the dialog is open.
  for (const AttachmentNode* node = record_->attachments.head(); node; node = node->next)
    (void)ListAddRow(this, kServerListId, node->name, -1, reinterpret_cast<uint64_t>(node));
  const bool any = ListGetRowCount(this, kServerListId) > 0;
  SetButtonCheck(this, any ? kServerAttachmentId : kServerNotesId, true);
  if (any)
    ListSelectOnly(this, kServerListId, 0);
  SetToolTip(this, kServerNotesId, "Upload the dictation notes as the transcript");
  SetToolTip(this, kServerAttachmentId, "Upload an attachment as the transcript");
  // Comes after the rows are added and a button is checked, because it enables controls according
  // to both.
  UpdateUI();
  FitToVisibleFrame();
  SetTimer(kFocusTimer, 0);
}

void ServerDispatchDialog::OnTimer(int32_t id) {
  KillTimer(id);
  if (id == kFocusTimer)
    FocusControl(this,
                 IsButtonChecked(this, kServerAttachmentId) ? kServerAttachmentId : kServerNotesId);
}

// With no attachments the "Attachment" button is disabled, and as OnInit then checks "Notes", the
// list is disabled as well.
void ServerDispatchDialog::UpdateUI() {
  EnableControl(this, kServerAttachmentId, ListGetRowCount(this, kServerListId) > 0);
  EnableControl(this, kServerListId, IsButtonChecked(this, kServerAttachmentId));
  LTemplateDialogWindow::UpdateUI();
}

// Settles on one file and the name it gets on the server, then uploads it. A missing choice or
// missing notes show a bubble at the control concerned and keep the dialog open.
bool ServerDispatchDialog::CanOK() {
  std::string path;
  std::string name;
  if (IsButtonChecked(this, kServerAttachmentId)) {
    // With no row selected, -1 leads to a null node and so to the bubble below, without asking the
    // list for the data of a row that does not exist.
    const int row = GetListSelectedCount(this, kServerListId) > 0
                        ? GetListFirstSelectedRow(this, kServerListId)
                        : -1;
    const auto* node =
        row >= 0
            ? reinterpret_cast<const AttachmentNode*>(ListGetItemData(this, kServerListId, row))
            : nullptr;
    if (!node) {
      ::ShowBubbleTip(this, &bubbleTip, kServerListId, "Attachment not found");
      return false;
    }
    path = node->path;
    name = node->name;
  } else {
    char notes[kPathSize] = {};
    struct stat info {};
    // The notes are the file beside the recording with the extension .txt, so "a.wav" leads to
    // "a.txt". An empty file counts as no notes, just like one that does not exist.
    if (!PathChangeExtension(notes, record_->path, ".txt") || stat(notes, &info) != 0 ||
        info.st_size <= 0) {
      ::ShowBubbleTip(this, &bubbleTip, kServerNotesId, "This dictation has no notes");
      return false;
    }
    path = notes;
    // Notes are uploaded under this fixed name, whereas an attachment keeps its own.
    name = "Transcript.txt";
  }
  UploadTask task(record_, path.c_str(), name.c_str());
  // A failed or cancelled upload returns false without a message box here; what the user is told
  // has to come from the upload itself.
  return task.RunModal(this) == kResultDone;
}

// Returns true only if CanOK accepted, that is after a completed upload; cancelling gives false.
bool ServerDispatchDialog::Run(LWindow* owner, Dictation* record) {
  ServerDispatchDialog dialog(record);
  LDialogGenData data;
  data.Set("Dispatch to Velmora Server", 480, 245, &ServerDispatchDialog::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
