/*
 * Runs the CD tracks dialog on simulated disc drives and checks its rows, the state of "Load" and
 * the jobs it queues. The fixture installs the simulated hardware, and a test adds its drives
 * before opening the dialog, because the scan happens while the dialog starts. An action set for
 * the next modal run then works the window through control ids and commands. The shared load queue
 * is emptied afterwards, which yields the results and leaves nothing for the next test.
 */
#include "app/mainwindow/dialogs/cd_tracks_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/keys/key_handler.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/disc/disc_virtual.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

std::string CdTrackCell(LMacWindow& window, int row, int column) {
  std::string text;
  ListGetItemTextAt(&window, CdTracksDlg::kTrackListId, row, column, &text);
  return text;
}

bool CdLoadEnabled(LMacWindow& window) {
  appkit::View* view = GetControlView(&window, static_cast<int>(kCommandOk));
  // A missing button reads as disabled.
  return view && view->IsEnabled();
}

void SelectTrackRows(LMacWindow& window, std::initializer_list<int> rows) {
  // Selecting row -1 clears the selection, so a call does not add to the rows of the call before.
  ListSelectOnly(&window, CdTracksDlg::kTrackListId, -1);
  for (int row : rows)
    ListSelectRow(&window, CdTracksDlg::kTrackListId, row, true);
  // The rows were selected from code, so the command is sent by hand to have "Load" worked out
  // again.
  window.OnCommand(CdTracksDlg::kTrackSelectionCommand, 0);
}

class CdTracksDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the data folder at the temporary home, away from the user's own data.
    snprintf(StoreSettings::Instance().dataRoot, kPathSize, "%s", TempHome().c_str());
    appkit::ScriptedAnswers::Get().Clear();
    disc::InstallDiscHardwareForTesting(&hardware);
  }
  void TearDown() override {
    // The hardware is a member of the fixture, so it is uninstalled before it is destroyed.
    disc::InstallDiscHardwareForTesting(nullptr);
    appkit::ScriptedAnswers::Get().Clear();
  }
  // Drive 1 without a disc; drive 2 with twelve tracks of 3:25, the second one data.
  void AddTwoDrives() {
    // An empty drive still appears in the pull-down but has no tracks.
    hardware.AddDrive()->hasMedium = false;
    auto second = hardware.AddDrive();
    second->bsdName = "sr1";
    std::vector<uint32_t> starts;
    // Twelve tracks need thirteen positions, the last one being the end of the disc. A CD has 75
    // frames per second, so 205 * 75 = 15375 frames make a track of 205 seconds, or 3:25.
    for (uint32_t track = 0; track <= 12; ++track)
      starts.push_back(track * 205 * 75);
    std::vector<bool> data(12, false);
    // Index 1 is the second track, shown in row 1.
    data[1] = true;
    second->tocAnswer = disc::MakeTocAnswer(starts, data);
  }
  static std::vector<std::string> TakeQueuedCdJobs() {
    std::vector<std::string> jobs;
    LoadJob job;
    // Each job becomes one line of path, rip flag, drive and track, so a single comparison covers
    // all four.
    while (LoadQueue::Instance().PopNext(job))
      jobs.push_back(std::string(job.filePath) + " " + std::to_string(job.ripFromAudioCd) + " " +
                     std::to_string(job.cdDrive) + " " + std::to_string(job.cdTrack));
    return jobs;
  }

  disc::VirtualDiscHardware hardware;
};

TEST_F(CdTracksDialogTest, NoDriveSaysSoAndCancels) {
  // No action is set for this run: the dialog ends itself during its start and reports a cancel.
  EXPECT_FALSE(RunCdTracksDialog(nullptr));
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Tarvel");
  // Searching backwards from position 0 can match only at the start, so this compares just the
  // beginning of the text.
  EXPECT_EQ(alerts[0].informativeText.rfind("No CD-ROM drives have been detected. If you do", 0),
            0u);
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(TakeQueuedCdJobs(), std::vector<std::string>{});
}

TEST_F(CdTracksDialogTest, TracksOfTheChosenDriveAndLoadingAnAudioTrack) {
  AddTwoDrives();
  DuringNextModal([](LMacWindow& window) {
    char drive[260];
    GetPullDownItemTitle(&window, CdTracksDlg::kDriveListId, 1, drive);
    EXPECT_STREQ(drive, "CD-ROM 2");
    EXPECT_EQ(ListGetRowCount(&window, CdTracksDlg::kTrackListId), 0);  // drive 1 has no disc
    SelectPullDownItem(&window, CdTracksDlg::kDriveListId, 1);
    // The new drive was selected from code, so its command is sent by hand to load the tracks.
    window.OnCommand(CdTracksDlg::kDriveChangedCommand, 0);
    ASSERT_EQ(ListGetRowCount(&window, CdTracksDlg::kTrackListId), 12);
    EXPECT_EQ(CdTrackCell(window, 11, 0), "Track 12");
    // The leading blanks belong to the padded time column.
    EXPECT_EQ(CdTrackCell(window, 2, 1), "  3:25");
    EXPECT_EQ(CdTrackCell(window, 1, 2), "Data");
    EXPECT_EQ(CdTrackCell(window, 2, 2), "Audio");

    EXPECT_FALSE(CdLoadEnabled(window));
    SelectTrackRows(window, {2});
    EXPECT_TRUE(CdLoadEnabled(window));
    SelectTrackRows(window, {1, 2});  // an audio and a data track
    EXPECT_FALSE(CdLoadEnabled(window));
    // The select-all key goes through the dialog's key table.
    LKeyHandler* keys = window.GetView()->keyHandler();
    ASSERT_NE(keys, nullptr);
    // All twelve rows are selected, the data track among them, which is why "Load" goes off again.
    EXPECT_TRUE(keys->OnKeyDown(LKey('A' | kKeyCommandBit)));
    EXPECT_EQ(GetListSelectedCount(&window, CdTracksDlg::kTrackListId), 12);
    EXPECT_FALSE(CdLoadEnabled(window));

    // Back to a single audio track, since a double click queues nothing while "Load" is disabled.
    SelectTrackRows(window, {2});
    window.OnCommand(CdTracksDlg::kTrackDoubleClickCommand, 0);  // acts as "Load"
  });
  EXPECT_TRUE(RunCdTracksDialog(nullptr));
  // The file name counts drive and track from 1, while the numbers at the end are the rip flag and
  // the zero-based drive and track.
  EXPECT_EQ(TakeQueuedCdJobs(), std::vector<std::string>{"CD02Track03_Dur  3:25.aiff 1 1 2"});
}

// The ninth drive has a slot of its own: its tracks are listed, but only the first eight drives
// load tracks, so "Load" on it queues nothing.
TEST_F(CdTracksDialogTest, TheNinthDriveListsItsOwnTracksAndLoadsNone) {
  // One minute is 75 * 60 frames, so the drives get one track of 1, 2 and up to 9 minutes. The
  // different lengths would reveal two drives sharing a slot.
  for (uint32_t drive = 0; drive < 9; ++drive)
    hardware.AddDrive()->tocAnswer = disc::MakeTocAnswer({0, 75u * 60 * (drive + 1)});
  DuringNextModal([](LMacWindow& window) {
    // Position 7 is the eighth drive, with 8:00; position 8 below is the ninth and has to show
    // 9:00.
    SelectPullDownItem(&window, CdTracksDlg::kDriveListId, 7);
    window.OnCommand(CdTracksDlg::kDriveChangedCommand, 0);
    ASSERT_EQ(ListGetRowCount(&window, CdTracksDlg::kTrackListId), 1);
    EXPECT_EQ(CdTrackCell(window, 0, 1), "  8:00");
    SelectPullDownItem(&window, CdTracksDlg::kDriveListId, 8);
    window.OnCommand(CdTracksDlg::kDriveChangedCommand, 0);
    ASSERT_EQ(ListGetRowCount(&window, CdTracksDlg::kTrackListId), 1);
    EXPECT_EQ(CdTrackCell(window, 0, 1), "  9:00");
    SelectTrackRows(window, {0});
    // "Load" looks only at the kind of track. The limit on drives applies later, in CanOK.
    EXPECT_TRUE(CdLoadEnabled(window));
    window.OnCommand(CdTracksDlg::kTrackDoubleClickCommand, 0);
  });
  // The dialog counts as accepted although no job was queued.
  EXPECT_TRUE(RunCdTracksDialog(nullptr));
  EXPECT_EQ(TakeQueuedCdJobs(), std::vector<std::string>{});
}

}  // namespace
