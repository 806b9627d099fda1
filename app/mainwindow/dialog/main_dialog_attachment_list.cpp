// Command 1036: the attachment list of the selected dictation, run from the main window.

#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/attachments_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/hotkeys/hot_key_registration.h"

void MainDialog::OpenAttachmentList() {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  multiChannel.Close();
  {
    HotKeysPausedForModal pause(this);
    (void)ShowAttachmentsDialog(this, record);
  }
  // Adding or removing an attachment marks the record: its list is saved with the notes.
  if (record->modified)
    SaveNotes();
  ApplyViewSettings(false);
  if (!selectedDictation)
    return;
  const std::vector<int> rows = SelectedDictationRows(this);
  if (Dictation* first = rows.empty() ? nullptr : DictationOfRow(this, rows.front()))
    SetRowIcon(first, rows.front());
}
