/*
 * Lets the user pick tracks from the discs found by a drive scan and turns them into load jobs.
 * ScanDrives fills `table_` under a progress window, the drive pull-down selects a slot in it, and
 * FillTracks makes one row per track with the zero-based track number as item data. UpdateUI
 * enables "Load" only while the selection is made up of audio tracks, and CanOK relies on that
 * button state before it queues anything. Code that changes the drive or the selection therefore
 * has to run UpdateUI before OK is handled.
 */
#include "app/mainwindow/dialogs/cd_tracks_dialog.h"

#include <cstdio>
#include <string>

#include "app/mainwindow/common/time_formats.h"
#include "core/threads/progress_task.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/messages/message_box.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"

namespace {

constexpr uint32_t kCdDialogWidth = 480;
constexpr uint32_t kCdDialogHeight = 458;
// These numbers must match the order of the columns that OnInit creates; column 0 is the track
// name.
constexpr int kCdDurationColumn = 1;
constexpr int kCdTypeColumn = 2;
constexpr char kNoDrivesText[] =
    "No CD-ROM drives have been detected. If you do have a CD-ROM drive installed but see this "
    "message please read the Help topic relating to Loading CD Tracks.";

// The drive scan under its progress window.
class CdDriveScan : public LProgressTask {
 public:
  // The table is borrowed, not owned, so it has to outlive the scan. ScanDrives passes its own
  // member.
  explicit CdDriveScan(CdTrackList* table) : LProgressTask("Load CD Drives"), table_(table) {}
  int Operation() override { return static_cast<int>(LoadCdTrackList(this, table_)); }

 private:
  CdTrackList* table_;
};

// The dialog's key table: the select-all key selects every track.
const LKeyToCommandMap kCdTrackKeys[] = {
    {LKey{'A' | kKeyCommandBit}, CdTracksDlg::kSelectAllCommand},
};

}  // namespace

// Hands the dialog's keys to its key table.
class CdTracksDlg::Keys : public LKeyHandler {
 public:
  explicit Keys(CdTracksDlg* dialog) : LKeyHandler(dialog), dialog_(dialog) {}
  bool OnKeyDown(const LKey& key) override {
    // The count comes from the array itself, so a new key entry is picked up without another
    // change.
    return LKeyToCommandMap::Translate(dialog_, key, kCdTrackKeys,
                                       sizeof kCdTrackKeys / sizeof kCdTrackKeys[0]);
  }

 private:
  CdTracksDlg* dialog_;
};

void CdTracksDlg::CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  CreateGroupBox(window, kDriveGroupId, "CD-ROM Drive", 0, left + 18, top + 14, 444, 92);
  CreatePullDownList(window, kDriveListId, left + 30, top + 40, 418, 21);
  CreatePushButton(window, kRefreshId, "Refresh", left + 30, top + 70, 418, 21);
  CreateGroupBox(window, kTrackGroupId, "Select Track(s)", 0, left + 18, top + 116, 444, 295);
  CreateListView(window, kTrackListId, LListFlags{}, left + 30, top + 142, 418, 255);
  // The help button appears only when `withHelp` is not zero.
  if (withHelp)
    CreateHelpButton(window, left + 18, top + 421);
  CreateCancelButton(window, left + 248, top + 421, 100);
  CreateOkButton(window, left + 362, top + 421, 100, "Load");
}

CdTracksDlg::CdTracksDlg() {
  helpTopic = "cd";
}

CdTracksDlg::~CdTracksDlg() {
  // The pointer is still null if OnInit never ran, and deleting null does nothing.
  delete keys_;
}

void CdTracksDlg::OnInit() {
  // A change of drive arrives in OnCommand as a command, like the list's selection and double
  // click below.
  SetPullDownCommand(this, kDriveListId, kDriveChangedCommand);
  const LVColDynamicGlobal columns[] = {{"Track", 12, 0, false},
                                        {"Duration", 12, 0, false},
                                        {"Type", 0, 0, true},
                                        {nullptr, -1, 0, false}};
  CreateListWithColumns(this, kTrackListId, columns, nullptr, nullptr, nullptr);
  ListSetSelectionCommand(this, kTrackListId, kTrackSelectionCommand);
  ListSetDoubleClickCommand(this, kTrackListId, kTrackDoubleClickCommand);
  keys_ = new Keys(this);
  (void)keys_->Attach(GetView());
  // Comes last because it needs the finished columns for its rows and can already end the dialog
  // when no drive is found.
  ScanDrives();
}

int CdTracksDlg::DriveIndex() {
  const int index = GetPullDownSelection(kDriveListId);
  // No selection counts as the first drive, so the result is never negative.
  return index < 0 ? 0 : index;
}

int CdTracksDlg::TableSlot() {
  const int drive = DriveIndex();
  // Keeps the index inside the per-drive arrays even when the pull-down holds more drives than the
  // table has slots.
  return drive < CdTrackList::kMaxDrives ? drive : CdTrackList::kMaxDrives - 1;
}

void CdTracksDlg::ScanDrives() {
  PullDownDeleteAllItems(kDriveListId);
  // Starts from an empty table, so a refresh keeps nothing of a drive or disc that has since gone.
  table_ = CdTrackList{};
  CdDriveScan scan(&table_);
  (void)scan.RunModal(this);
  // The result of the scan task is ignored, and the drive count alone decides. The early return
  // matters: the dialog is already ending, so no drive is selected and no tracks are filled in.
  if (table_.driveCount == 0) {
    LMessageBox box(GetView(), kNoDrivesText, "Tarvel");
    box.Run();
    EndDialog(static_cast<int>(kCommandCancel));
    return;
  }
  for (unsigned long drive = 1; drive <= table_.driveCount; ++drive) {
    char name[32];
    // Names count from 1 while pull-down positions count from 0, so "CD-ROM 2" is at position 1.
    snprintf(name, sizeof name, "CD-ROM %lu", drive);
    (void)PullDownAddItem(kDriveListId, name);
  }
  SelectPullDownItem(kDriveListId, 0);
  // Called directly, so the first drive's tracks appear without waiting for a drive-changed
  // command.
  FillTracks();
}

void CdTracksDlg::FillTracks() {
  ListDeleteAllRows(this, kTrackListId);
  const int drive = TableSlot();
  for (int track = 0; track < table_.trackCount[drive]; ++track) {
    char name[32];
    snprintf(name, sizeof name, "Track %d", track + 1);
    // The row keeps the zero-based number: "Track 3" carries 2, which indexes the table directly.
    const int row = ListAddRow(this, kTrackListId, name, -1, static_cast<uint64_t>(track));
    char duration[kTimeTextSize];
    // The table holds seconds and the formatter gets milliseconds. The cast comes before the
    // multiplication so that it is done in 64 bits; 205 seconds become 205000 and show as 3:25.
    FormatTimePosition(duration, DurationTimeFormat(),
                       static_cast<int64_t>(table_.seconds[drive][track]) * 1000, kTimeColumn);
    ListSetItemText(this, kTrackListId, row, kCdDurationColumn, duration);
    ListSetItemText(this, kTrackListId, row, kCdTypeColumn,
                    table_.audio[drive][track] ? "Audio" : "Data");
  }
  // The rows are new and the old selection is gone, so the state of "Load" is worked out again.
  UpdateUI();
}

void CdTracksDlg::UpdateUI() {
  const int drive = TableSlot();
  // An empty selection is not loadable, and the loop ends at the first selected track that is not
  // audio. With an audio and a data track selected together, "Load" stays off.
  bool loadable = GetListSelectedCount(this, kTrackListId) > 0;
  for (int row = 0; loadable && row < ListGetRowCount(this, kTrackListId); ++row) {
    if (!ListIsRowSelected(this, kTrackListId, row))
      continue;
    const auto track = ListGetItemData(this, kTrackListId, row);
    // The range test stands first so that an item value outside the table is never used as an
    // index.
    loadable = track < CdTrackList::kMaxTracks && table_.audio[drive][track] != 0;
  }
  EnableControl(this, static_cast<int>(kCommandOk), loadable);
}

void CdTracksDlg::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kRefreshId:
      ScanDrives();
      break;
    case kTrackSelectionCommand:
      UpdateUI();
      break;
    case kTrackDoubleClickCommand:
      // Takes the same way as the "Load" button, so CanOK makes the same checks.
      SendCommandToWindow(this, kCommandOk);
      break;
    case kSelectAllCommand:
      ListSelectAll(this, kTrackListId);
      // Gives the list the keyboard focus, provided it is already in a window.
      if (appkit::View* list = GetControlView(kTrackListId); list && list->GetWindow())
        (void)list->GetWindow()->MakeFirstResponder(list);
      UpdateUI();
      break;
    case kDriveChangedCommand:
      FillTracks();
      break;
    default:
      LTemplateDialogWindow::OnCommand(command, extraDetail);
      break;
  }
}

bool CdTracksDlg::CanOK() {
  // The raw selection is used here and not DriveIndex, so that no selection queues nothing instead
  // of counting as the first drive.
  const int drive = GetPullDownSelection(kDriveListId);
  appkit::View* load = GetControlView(static_cast<int>(kCommandOk));
  // True without a single job is intended: the dialog still closes as accepted, for example when
  // the chosen drive lies past the loadable ones.
  if (!load || !load->IsEnabled() || drive < 0 || drive >= CdTrackList::kLoadableDrives)
    return true;
  for (int row = 0; row < ListGetRowCount(this, kTrackListId); ++row) {
    if (!ListIsRowSelected(this, kTrackListId, row))
      continue;
    std::string duration;
    // The duration comes from the cell text, so the file name carries it exactly as shown, padding
    // included.
    ListGetItemTextAt(this, kTrackListId, row, kCdDurationColumn, &duration);
    const auto track = static_cast<int>(ListGetItemData(this, kTrackListId, row));
    LoadJob job;
    // The name counts from 1 and the job fields below from 0. Drive 1 and track 2 with a length of
    // 3:25 give "CD02Track03_Dur  3:25.aiff".
    snprintf(job.filePath, sizeof job.filePath, "CD%.2dTrack%.2d_Dur%s.aiff", drive + 1, track + 1,
             duration.c_str());
    job.ripFromAudioCd = true;
    job.cdDrive = static_cast<uint8_t>(drive);
    job.cdTrack = static_cast<uint8_t>(track);
    LoadQueue::Instance().Add(job);
  }
  return true;
}

bool RunCdTracksDialog(LWindow* owner) {
  CdTracksDlg dialog;
  LDialogGenData data;
  data.Set("Load Audio CD Track(s)", kCdDialogWidth, kCdDialogHeight, &CdTracksDlg::CreateControls,
           0);
  // A null owner is allowed; the dialog then runs without a parent view.
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
