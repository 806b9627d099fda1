// Finishing the selected dictations: Done moves them to the old-dictations folder, Dispatch sends
// them on through the transfer subsystem's dialogs first; and the information dialog of the
// selected rows.
#include <cstdio>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/dictation_info_dialog.h"
#include "app/mainwindow/seams/dispatch_dialogs.h"
#include "core/settings/settings_registry.h"
#include "core/text/server_id.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/list_access.h"
#include "gui/cursors/program_cursor.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/images/cursor_resource.h"
#include "gui/messages/message_box.h"

namespace {

constexpr char kSpeechBusyText[] = "Please wait until Speech To Text has finished processing";
constexpr char kMessagesCaption[] = "Tarvel Transcription";

// A record whose files could not be moved to the old-dictations folder stays current and keeps its
// status; the user is told why it is still listed.
void ShowNotMovedMessage(MainDialog& window, const Dictation& record, bool dispatch) {
  char name[kPathSize];
  record.GetString(Dictation::kFileSection, "name", "", name);
  char text[kPathSize + 160];
  std::snprintf(text, sizeof text,
                "The dictation \"%s\" could not be %s: its files could not be moved to the old "
                "dictations folder. Another program may be using them.",
                name, dispatch ? "dispatched" : "marked as done");
  ShowMessage(&window, text, kMessagesCaption);
}

bool CameFromServer(const Dictation& record) {
  char text[kPathSize];
  record.GetString("Velmora", "RecordingID", "", text);
  ServerId id;
  id.Assign(text);
  return id.IsValid();
}

// The dispatch of one record (already in the old-dictations folder); true when it was sent.
bool DispatchRecord(MainDialog& window, Dictation& record) {
  window.multiChannel.Close();
  DispatchDialogs* dialogs = DispatchDialogs::Installed();
  const bool fromServer = CameFromServer(record);
  if (!dialogs)
    return false;
  if (fromServer) {
    const bool sent = dialogs->RunServerDispatch(&window, &record);
    window.ApplyViewSettings(false);
    return sent;
  }
  const DispatchDialogs::Outcome outcome = dialogs->RunDispatch(&window, &record);
  window.ApplyViewSettings(false);
  if (outcome == DispatchDialogs::Outcome::kNotSent)
    return false;
  record.WriteString(
      Dictation::kFileSection, "status",
      outcome == DispatchDialogs::Outcome::kSent ? "Dispatched" : "Handed to the mail program");
  return true;
}

}  // namespace

MainDialog::FinishOutcome MainDialog::DoneOrDispatch(bool dispatch) {
  const std::vector<int> rows = SelectedDictationRows(this);
  if (rows.empty())
    return FinishOutcome::kNotFinished;
  if (IsSpeechToTextBusy()) {
    infoBar.Show(kSpeechBusyText, nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
    return FinishOutcome::kNotFinished;
  }
  LHotKeys::Unregister(this);
  playerGlue.Stop();
  SaveNotes();
  const int firstRow = rows.front();
  LoadWaitCursor();
  AutoDeleteOldDictations();
  RestoreArrowCursor();

  FinishOutcome outcome = FinishOutcome::kFinished;
  for (int row : rows) {
    Dictation* record = DictationOfRow(this, row);
    // A row without its record ends the finishing; the list is refreshed below all the same, so
    // that the hot keys come back.
    if (!record) {
      outcome = FinishOutcome::kNotFinished;
      break;
    }
    LoadWaitCursor();
    record->Save();
    const bool moved = record->MoveToFolder(kOldFolderMode);
    RestoreArrowCursor();
    // A record that stays current is neither sent nor given a finished status, so that its
    // status always says where it is.
    if (!moved) {
      ShowNotMovedMessage(*this, *record, dispatch);
      outcome = FinishOutcome::kNotFinished;
      continue;
    }
    if (!dispatch) {
      record->WriteString(Dictation::kFileSection, "status", "Done");
      record->Save();
      continue;
    }
    if (!DispatchRecord(*this, *record)) {
      (void)record->MoveToFolder(kCurrentFolderMode);
      outcome = FinishOutcome::kNotDispatched;
      break;
    }
    record->Save();
  }

  RefreshDictationList(firstRow);
  LoadSelectedDictation(true);
  RegisterHotKeysWhenEnabled();
  return outcome;
}

MainDialog::FinishOutcome MainDialog::DoneSelected() {
  if (SelectedDictationRows(this).empty() || HasServerDictationSelected())
    return FinishOutcome::kNotFinished;
  return DoneOrDispatch(false);
}

void MainDialog::ShowSelectedDictationInfo() {
  std::vector<Dictation*> records;
  for (int row : SelectedDictationRows(this)) {
    if (Dictation* record = DictationOfRow(this, row))
      records.push_back(record);
  }
  if (records.empty())
    return;
  if (ShowDictationInfoDialog(this, records.data(), records.size()))
    RefreshPositionDisplay();
}
