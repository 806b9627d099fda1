#pragma once

#include <cstdint>

#include "audio/cd/cd_track_list.h"
#include "gui/dialogs/template_dialog_window.h"
#include "gui/keys/key_handler.h"

// The "Load Audio CD Track(s)" dialog: the optical drives, the tracks of the chosen drive's disc,
// and one load job per selected audio track (the load worker rips it into a new dictation). Made
// on the stack by RunCdTracksDialog; main thread only.
class CdTracksDlg : public LTemplateDialogWindow {
 public:
  static constexpr int kDriveGroupId = 101;
  static constexpr int kDriveListId = 102;
  static constexpr int kRefreshId = 103;
  static constexpr int kTrackGroupId = 104;
  static constexpr int kTrackListId = 105;
  static constexpr uint32_t kTrackSelectionCommand = 1000;
  static constexpr uint32_t kTrackDoubleClickCommand = 1001;
  static constexpr uint32_t kSelectAllCommand = 2000;
  static constexpr uint32_t kDriveChangedCommand = 2001;

  // The template's control factory.
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  CdTracksDlg();
  ~CdTracksDlg() override;

  void OnInit() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Queues the selected tracks; true.
  bool CanOK() override;

  // Scans the drives again; without one, says so and ends the dialog as cancelled.
  void ScanDrives();
  // The rows of the chosen drive's tracks.
  void FillTracks();
  const CdTrackList& Table() const { return table_; }

 private:
  class Keys;

  int DriveIndex();
  // The table's slot of the chosen drive: a drive past the last slot shares it.
  int TableSlot();

  CdTrackList table_;
  Keys* keys_ = nullptr;
};

// Runs the dialog over `owner`; true when "Load" was chosen.
bool RunCdTracksDialog(LWindow* owner);
