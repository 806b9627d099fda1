/*
 * Runs the save, open and folder panels as real modal windows on an X server and works them with
 * xdotool keys and clicks. A panel call blocks until the panel ends, so each test first queues its
 * actions with WhilePanelShown; they run inside the panel's own modal loop once ShownFilePanel
 * sees it drawn and focused. The tests then check the returned response and paths, and what the
 * list showed. MakePanelFolder supplies the same small folder to every test, so the expected
 * listings depend on its files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/menu_holder.h"
#include "gui/panels/file_panels.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/file_panel_view.h"
#include "platform/appkit/open_panel.h"
#include "platform/appkit/save_panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kPanelCloseWaitMs = 30000;  // a sanitizer build on a busy machine

// A folder with a sound, a text file, a hidden file and a sub-folder holding another sound.
std::string MakePanelFolder() {
  const std::string folder = tarvel::test::TempPath("Recordings");
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/Sub").c_str(), 0700);
  // "Sub" has to exist before its file can be created. The upper-case ending of c.WAV checks that
  // a "wav" filter ignores case, and .hidden.wav has a matching type so that only its leading dot
  // can keep it out of a list.
  for (const char* name : {"a.wav", "b.txt", ".hidden.wav", "Sub/c.WAV"})
    std::ofstream(folder + "/" + name) << "x";
  return folder;
}

// The content of the running modal panel once it is drawn, shown and focused; null if it never is.
appkit::FilePanelView* ShownFilePanel() {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  appkit::Window* modal = nullptr;
  EXPECT_TRUE(RunLoopUntil([&] {
    // Looked up afresh on each pass, since the modal window may not exist yet when the wait
    // begins. The class name is checked because the content view is cast to FilePanelView below.
    modal = appkit::Application::Shared().ModalWindow();
    return modal && std::string(modal->ContentView()->ClassName()) == "FilePanelView" &&
           !modal->DisplayedContent().IsEmpty() && presenter.HoldsFocus();
  }));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the panel shown on the server";
  return modal ? static_cast<appkit::FilePanelView*>(modal->ContentView()) : nullptr;
}

// The root pixel of a point of a view (flipped) of the panel.
gfx::Point PanelRootPixel(appkit::View* view, double x, double y) {
  appkit::Window* window = view->GetWindow();
  // The content view's y already runs downwards like root pixels, so the point is only scaled and
  // added to the content's top-left corner.
  const gfx::Point inContent = view->ConvertPointToView(gfx::Point{x, y}, window->ContentView());
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(window->ContentRect());
  return gfx::Point{content.X() + inContent.x * s, content.Y() + inContent.y * s};
}

// With `clicks` at 2 the presses come 50 ms apart, close enough to count as a double click. A
// failed ASSERT returns from this function only, and the caller goes on.
void ClickRootPixel(gfx::Point root, int clicks) {
  ASSERT_EQ(0,
            RunProgram({"xdotool", "mousemove", "--sync", std::to_string(static_cast<int>(root.x)),
                        std::to_string(static_cast<int>(root.y))})
                .exitStatus);
  ASSERT_EQ(
      0, RunProgram({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "50", "1"})
             .exitStatus);
}

// Double-clicks the list's row named `name`.
void DoubleClickRow(appkit::FilePanelView* panel, const std::string& name) {
  const auto& entries = panel->List().Entries();
  int row = -1;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].name == name)
      row = static_cast<int>(i);
  // A name that is not listed stops here instead of clicking at a row of -1.
  ASSERT_GE(row, 0) << name;
  // The click lands 60 points from the left edge and half a row below the row's top, so in the
  // middle of its height. No scrolling is done, so the row must already be in view.
  ClickRootPixel(PanelRootPixel(&panel->List(), 60,
                                panel->List().RowTop(row) + appkit::FileListView::kRowHeight / 2),
                 2);
}

// Folders get a trailing slash so that one comparison covers names, kinds and order.
std::vector<std::string> EntryNames(appkit::FilePanelView* panel) {
  std::vector<std::string> names;
  for (const auto& entry : panel->List().Entries())
    names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  return names;
}

// Call this before the call that runs the panel, which does not return until the panel ends.
// `during` is copied into the posted task, but what it captures by reference must live until the
// panel call has returned.
void WhilePanelShown(std::function<void(appkit::FilePanelView*)> during) {
  runloop::Main().Post([during] {
    appkit::FilePanelView* panel = ShownFilePanel();
    ASSERT_NE(nullptr, panel);
    during(panel);
  });
}

TEST(X11FilePanelsTest, AnUnscriptedSavePanelRendersAndTakesATypedNameAndReturn) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string folder = MakePanelFolder();
  std::vector<std::string> listed;
  WhilePanelShown([&](appkit::FilePanelView* panel) {
    // The names are copied while the panel is up and compared after it has closed.
    listed = EntryNames(panel);
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("i42-save-panel.png")})
                     .exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", "Interview 12.wav"}).exitStatus);
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "Return"}).exitStatus);
  });
  char path[kPathSize] = "";
  char start[kPathSize] = {};
  // Strictly less leaves room for the terminating zero: copy() writes none, and the zero-filled
  // array supplies it.
  ASSERT_LT(folder.size(), sizeof start);
  folder.copy(start, folder.size());
  int group = 1;
  // The filter is pairs of a description and its patterns, each ended by a zero character, with an
  // empty string closing the list. Patterns within a pair are split by semicolons.
  ASSERT_TRUE(SaveFilePanel(nullptr, path, "Save Recording", start,
                            "Audio\0*.wav;*.mp3\0All Files\0*.*\0\0", "wav", &group));
  EXPECT_EQ(folder + "/Interview 12.wav", std::string(path));
  // The start folder's buffer still names the folder the file was saved in.
  EXPECT_EQ(folder, std::string(start));
  // b.txt is left out by the audio filter and .hidden.wav as a hidden file, while the folder is
  // listed whatever the filter says.
  EXPECT_EQ((std::vector<std::string>{"a.wav", "Sub/"}), listed);
  // Shows that the panel was really run and answered by the typed keys, not by a prepared answer.
  EXPECT_FALSE(appkit::ScriptedAnswers::Get().FilePanels().back().scripted);
}

TEST(X11FilePanelsTest, AnOpenPanelListsItsTypesOpensFoldersAndTakesADoubleClickedFile) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string folder = MakePanelFolder();
  appkit::OpenPanel panel;
  panel.SetDirectory(folder);
  panel.SetAllowedFileTypes({"wav"});
  std::vector<std::string> top, inSub;
  WhilePanelShown([&](appkit::FilePanelView* view) {
    top = EntryNames(view);
    DoubleClickRow(view, "Sub");
    // Opening the folder happens only after the click's events are handled; reading the entries
    // sooner would give the parent's list again.
    EXPECT_TRUE(RunLoopUntil([&] { return view->Folder() == folder + "/Sub"; }));
    inSub = EntryNames(view);
    // Double-clicking a file accepts the panel, which lets RunModal below return OK.
    DoubleClickRow(view, "c.WAV");
  });
  ASSERT_EQ(appkit::kModalResponseOK, panel.RunModal());
  EXPECT_EQ((std::vector<std::string>{"a.wav", "Sub/"}), top);
  EXPECT_EQ((std::vector<std::string>{"c.WAV"}), inSub);
  EXPECT_EQ(std::vector<std::string>{folder + "/Sub/c.WAV"}, panel.Paths());
  // The panel's directory follows the user into the sub-folder and no longer is the one set at the
  // start.
  EXPECT_EQ(folder + "/Sub", panel.Directory());
}

TEST(X11FilePanelsTest, CancelAndEscapeReturnTheCancelResponse) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string folder = MakePanelFolder();
  appkit::SavePanel panel;
  panel.SetDirectory(folder);
  panel.SetNameFieldStringValue("Untitled.wav");
  const std::vector<std::function<void(appkit::FilePanelView*)>> cancels = {
      [](appkit::FilePanelView* view) {
        // With a.wav selected, Escape must still give the cancel response and an empty path.
        view->List().SelectRow(0);
        ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
      },
      [](appkit::FilePanelView* view) {
        appkit::Button* cancel = nullptr;
        // The button is found by its text, so the test does not depend on the order or place of
        // the panel's views.
        for (const auto& sub : view->Subviews())
          if (sub->InspectionText() == "Cancel")
            cancel = static_cast<appkit::Button*>(sub.get());
        ASSERT_NE(nullptr, cancel);
        ClickRootPixel(
            PanelRootPixel(cancel, cancel->Frame().Width() / 2, cancel->Frame().Height() / 2), 1);
      },
  };
  // The same panel object is run twice, so this also checks that a cancelled panel can be shown
  // again.
  for (const auto& cancel : cancels) {
    WhilePanelShown(cancel);
    EXPECT_EQ(appkit::kModalResponseCancel, panel.RunModal());
    EXPECT_TRUE(panel.Path().empty());
  }
}

// Every kind of file panel (a save panel, an open panel, a folder chooser) is cancelled by the
// window manager's close (WM_DELETE_WINDOW, as a window manager sends it for its close button and
// its Alt+F4) and by Ctrl+W ("Close Window" of the main window's menu), as by its Cancel button;
// the main window stays and is not closed.
TEST(X11FilePanelsTest, TheWindowManagersCloseAndCtrlWCancelEveryPanel) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(static_cast<int>(420 * s), static_cast<int>(240 * s),
                            appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                            nullptr);
  window.SetTitle("Owner");
  LMenu main;
  main.Create(&window, "");
  appkit::Application::Shared().SetMainMenu(main.menu);
  appkit::Application::Shared().SetMenuBarWindow(window.window.get());
  // Binds the W key with the command modifier, pressed below as ctrl+w, to the close command. The
  // main window is thus a possible receiver of Ctrl+W while a panel is up, which the command count
  // at the end of each case rules out.
  const LKeyToCommandMap keys[] = {{{'W' | kKeyCommandBit}, kCommandClose}};
  const LMenuTableRow rows[] = {
      {-1, "File", 0}, {static_cast<int32_t>(kCommandClose), "Close", 0}, {-1, nullptr, 0}};
  main.BuildFromTable(&window, rows, std::size(rows), keys, std::size(keys));
  ASSERT_TRUE(window.ShowAsChild(nullptr, 2, true));
  ASSERT_TRUE(RunLoopUntil([&] { return presenter.HoldsFocus(); }));

  const std::string folder = MakePanelFolder();
  struct Way {
    const char* name;
    std::function<void(appkit::Window&)> close;
  };
  const Way ways[] = {
      {"the window manager's close",
       [&](appkit::Window& panel) {
         // The close message is addressed to an X window, so the panel must already have one; zero
         // means none.
         const ::Window xid = presenter.XWindowOf(panel);
         ASSERT_NE(0u, xid);
         ASSERT_TRUE(tarvel::test::SendWindowManagerClose(xid));
       }},
      {"Ctrl+W",
       [](appkit::Window&) {
         ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+w"}).exitStatus);
       }},
  };
  struct Kind {
    const char* name;
    std::function<bool()> run;  // true when a path was chosen
  };
  appkit::View* owner = window.GetView();
  const Kind kinds[] = {
      {"a save panel",
       [&] {
         char path[kPathSize] = "Untitled.wav";
         char start[kPathSize] = {};
         folder.copy(start, folder.size());
         return SaveFilePanel(owner, path, "Save Recording", start, nullptr, "wav", nullptr);
       }},
      {"an open panel",
       [&] {
         std::vector<std::string> paths;
         char start[kPathSize] = {};
         folder.copy(start, folder.size());
         return OpenFilePanel(owner, paths, "Load Dictation File(s)", start, nullptr, nullptr,
                              nullptr, nullptr);
       }},
      {"a folder chooser",
       [&] {
         char chosen[kPathSize] = {};
         folder.copy(chosen, folder.size());
         return ChooseFolderPanel(owner, chosen, "Source Folder", true, nullptr, nullptr);
       }},
  };
  // Three kinds and two ways give six cases, each with a fresh panel; the trace names the pair in
  // a failure message.
  for (const Kind& kind : kinds) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(kind.name) + " closed by " + way.name);
      // The posted task and the timer write to these by reference, so they belong to one case and
      // must outlive both.
      bool closed = false, stayed = false;
      appkit::Window* shown = nullptr;
      runloop::TimerId limit = 0;
      WhilePanelShown([&](appkit::FilePanelView* view) {
        shown = view->GetWindow();
        way.close(*shown);
        closed = true;
        // A panel that the close leaves open is ended here, so that the next case runs.
        limit = runloop::Main().AddTimer(kPanelCloseWaitMs, [&](runloop::TimerId) {
          appkit::Application& app = appkit::Application::Shared();
          // Only this case's panel is ended. If the close worked, the modal window is no longer
          // `shown` and the timer changes nothing.
          stayed = app.ModalWindow() == shown;
          if (stayed)
            app.StopModalWithCode(appkit::kModalResponseCancel);
        });
      });
      // Blocks until the panel ends, by the close or, failing that, by the timer. Both give a
      // cancel, so `stayed` is needed to tell them apart.
      EXPECT_FALSE(kind.run()) << "the panel chose a path";
      // The timer refers to this iteration's variables, so it is removed before they go out of
      // scope. Otherwise it could also fire during a later case.
      runloop::Main().RemoveTimer(limit);
      EXPECT_TRUE(closed) << "the panel ended before it was closed";
      EXPECT_FALSE(stayed) << "the panel was still open " << kPanelCloseWaitMs
                           << " ms after it was closed";
      EXPECT_FALSE(window.window->IsClosed());
      // Counts the close commands that reached the main window; one here would mean that the key
      // or the message went past the panel.
      EXPECT_EQ(0, std::count(window.commands.begin(), window.commands.end(), kCommandClose))
          << "the main window was closed";
    }
  }
  // The application was given this menu and window, both local to the test, so the menu is
  // detached before they are destroyed.
  appkit::Application::Shared().SetMainMenu(nullptr);
  window.Destroy();
}

}  // namespace
