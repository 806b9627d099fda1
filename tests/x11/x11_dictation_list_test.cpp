#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/commands/message_handlers.h"
#include "gui/listview/list_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::DictationListWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The main window of the three letters (their notes `notes`), its list above its notes pane,
// shown on the test's server with the first row selected; the letters' key files in `paths`.
void ShowLetters(DictationListWindow& w,
                 const std::vector<std::string>& notes,
                 std::vector<std::string>* paths) {
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  LCommandHandlerList::Install();
  MainDialog& dialog = *w.dialog;
  LWindow::SetFrameFullScreenAware(&dialog, static_cast<int>(720 * s), static_cast<int>(400 * s),
                                   false);
  // The list above the notes, below the toolbar, until the window lays its panes out itself.
  auto px = [s](int points) { return static_cast<int>(points * s); };
  MoveControl(&dialog, kDictationListId, 0, px(70), px(720), px(140));
  MoveControl(&dialog, kNotesPaneId, 0, px(215), px(720), px(120));
  for (int i = 0; i < 3; ++i)
    paths->push_back(w.AddRecord(i + 1,
                                 {{"name", "Letter " + std::to_string(i + 1)},
                                  {"sendername", "Sender " + std::to_string(i + 1)},
                                  {"loadfiledate", "1765000000"}},
                                 &notes[i]));
  ListSetSelectionCommand(&dialog, kDictationListId, 305);
  dialog.RefreshDictationList(0);
  ASSERT_EQ(w.NotesPane(), notes[0]);
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
}

// A click near the start of the list's row, as the typist's.
bool ClickRow(MainDialog& dialog, int row) {
  LCocoaListViewImpl* list = GetListViewOfControl(&dialog, kDictationListId);
  if (!list)
    return false;
  // Near the start of the row: the row is as wide as all columns, wider than the window.
  const gfx::Rect rect = list->RectOfRow(row);
  const gfx::Point at = tarvel::test::RootPixelOfViewPoint(dialog.window.get(), list,
                                                           gfx::Point{rect.X() + 60, rect.MidY()});
  return ClickAtRootPixel(at.x, at.y);
}

// Clicking a row of the main window's dictation list shows its notes; notes typed there are
// saved into that record's notes file when another row is clicked.
TEST(X11DictationListTest, ClickingRowsShowsTheirNotesAndSavesWhatWasTyped) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SetUpStoreFoldersForTesting();
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  const std::vector<std::string> notes = {
      "Notes of the first letter.", "Notes of the second letter.", "Notes of the third letter."};
  std::vector<std::string> paths;
  ASSERT_NO_FATAL_FAILURE(ShowLetters(w, notes, &paths));
  const auto clickRow = [&](int row) { return ClickRow(dialog, row); };
  const int second = w.RowNamed("Letter 2");
  ASSERT_TRUE(clickRow(second));
  ASSERT_TRUE(RunLoopUntil([&] { return w.NotesPane() == notes[1]; }));
  EXPECT_EQ(dialog.selectedDictation, DictationOfRow(&dialog, second));

  // Typing at the end of the notes, then a click on the first row.
  appkit::View* pane = GetControlView(&dialog, kNotesPaneId);
  ASSERT_NE(pane, nullptr);
  // Below the middle of the pane, well below the one line of text: the text view fills the pane,
  // the caret goes to the end, and the typing (letters the list would take for its type-ahead)
  // goes into the notes while the list's selection stays.
  const gfx::Point notesAt = tarvel::test::RootPixelOfViewPoint(
      dialog.window.get(), pane, gfx::Point{pane->Bounds().MidX(), pane->Bounds().MidY() + 20});
  ASSERT_TRUE(ClickAtRootPixel(notesAt.x, notesAt.y));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", " Letter"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "ctrl+End"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "ctrl+BackSpace"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", "Signed."}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return w.NotesPane() == notes[1] + " Signed."; }))
      << w.NotesPane();
  EXPECT_EQ(dialog.selectedDictation, DictationOfRow(&dialog, second));
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i54-main.png")})
                   .exitStatus);
  ASSERT_TRUE(clickRow(w.RowNamed("Letter 1")));
  ASSERT_TRUE(RunLoopUntil([&] { return w.NotesPane() == notes[0]; }));
  const std::string& path = paths[1];
  EXPECT_EQ(tarvel::test::ReadFileText(path.substr(0, path.size() - 4) + ".txt"),
            notes[1] + " Signed.");
  EXPECT_EQ(tarvel::test::ReadFileText(paths[0].substr(0, paths[0].size() - 4) + ".txt"), notes[0]);
}

// A dictation arrives in the idle window and takes the selection; the typist's key or click in
// the list within the arrival's second acts on what the typist saw: Down moves from the row
// selected before the arrival, and a click on the arrival's own row (which changes no selection)
// chooses the arrival, so that Done then finishes it.
TEST(X11DictationListTest, AKeyOrClickInTheListRightAfterAnArrivalActsOnWhatTheTypistSaw) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SetUpStoreFoldersForTesting();
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  std::vector<std::string> paths;
  ASSERT_NO_FATAL_FAILURE(ShowLetters(w, {"1", "2", "3"}, &paths));
  // The typist's keys and clicks here never make the window busy (an arrival takes the selection
  // right after them), and the arrival's second lasts a minute: a loaded machine may take a
  // second to bring a key to the window.
  const ScopedRestore times = MainDialog::SetArrivalTimesForTesting(0, 60000);
  const auto selected = [&] {
    return dialog.selectedDictation ? dialog.selectedDictation->path : std::string();
  };
  // "Arrival <n>" sorts above the letters.
  const auto arrive = [&](int n) {
    const std::string path = w.AddRecord(n, {{"name", "Arrival " + std::to_string(n)}});
    dialog.OnThreadMessage(kLoadMsgRecordChanged, path.c_str(), path.size() + 1);
    runloop::Main().RunUntilIdle();
    return path;
  };

  ASSERT_TRUE(ClickRow(dialog, w.RowNamed("Letter 1")));
  ASSERT_TRUE(RunLoopUntil([&] { return selected() == paths[0]; })) << "Letter 1 clicked";
  const std::string first = arrive(11);
  ASSERT_EQ(first, selected()) << "the idle window selected the arrival";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Down"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return selected() != first; })) << "Down moved the selection";
  EXPECT_EQ(paths[1], selected()) << "Down moved from Letter 1, the row seen, to Letter 2";

  const std::string second = arrive(12);
  ASSERT_EQ(second, selected()) << "the idle window selected the arrival";
  ASSERT_TRUE(ClickRow(dialog, w.RowNamed("Arrival 12")));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the click reached the window";
  dialog.OnCommand(1024, 0);  // Done, as its menu item gives it
  EXPECT_NE(0, access(second.c_str(), F_OK)) << "Done finished the arrival clicked";
  EXPECT_EQ(0, access(paths[1].c_str(), F_OK)) << "Letter 2, selected before it, stays";
}

}  // namespace
