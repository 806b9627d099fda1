// A folder source set up in the built program as a new user would: Ctrl+, opens the settings,
// "Add..." on the Incoming page opens the source's properties, and only the folder's path is
// typed before OK; the Loading Mode and File Types pages are never shown. A .wav dropped into the
// folder then arrives by itself, and one dropped after it arrives at once on a click on Sync.
// Where to click is learnt from the same windows opened in this process first.

// The main window's headers name members that Xlib defines as macros: they come first.
#include "app/mainwindow/dialog/main_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/preferences/preferences_window.h"
#include "app/transfer/receive_method_pages.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/store_settings.h"
#include "gui/commands/message_handlers.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_tab_view.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_preferences_sheet.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kSourceProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kAddSourceId = 18604;
constexpr int kSyncToolbarButton = 1021;
constexpr char kSettingsTitle[] = "Tarvel Settings";
constexpr char kSourceTitle[] = "Incoming Source Properties";

struct SourceOffset {
  int x = 0, y = 0;
};

// Where the test clicks, learnt in this process, as offsets inside the X windows.
struct SourcePlaces {
  SourceOffset incomingTab, add, settingsOk;  // the settings window
  SourceOffset folderPath, ok;                // the source's properties
};

SourceOffset OffsetIn(const WindowGeometry& window, gfx::Point root) {
  return {static_cast<int>(root.x) - window.x, static_cast<int>(root.y) - window.y};
}

WindowGeometry WaitForSourceWindow(const std::string& name) {
  WindowGeometry geometry;
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(name, &geometry); },
                           kSourceProgramWaitMs))
      << "no window " << name << " shows";
  return geometry;
}

SourceOffset CentreOfView(const WindowGeometry& geometry, LMacWindow& window, appkit::View* view) {
  EXPECT_NE(nullptr, view);
  return view ? OffsetIn(geometry, tarvel::test::RootCentreOfViewRect(window.window.get(), view,
                                                                      view->Bounds()))
              : SourceOffset{};
}

SourceOffset CentreOfTab(const WindowGeometry& geometry, LPropertySheet& sheet, int index) {
  LPropertyTabViewImpl* tabs = sheet.tabView();
  return OffsetIn(
      geometry, tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs, tabs->TabRect(index)));
}

SourcePlaces LearnSourcePlaces() {
  InstallReceiveMethodOptions();
  StoreSettings::Instance().BuildFileTypes();
  SourcePlaces places;
  tarvel::test::RunShownPreferences(kIncomingPreferences, [&](LPropertySheet& sheet) {
    const WindowGeometry settings = WaitForSourceWindow(kSettingsTitle);
    places.incomingTab = CentreOfTab(settings, sheet, kIncomingPreferences);
    auto& page = *static_cast<LWindow*>(sheet.tabView()->PageAtIndex(kIncomingPreferences));
    places.add = CentreOfView(settings, sheet, page.GetControlView(kAddSourceId));
    places.settingsOk =
        CentreOfView(settings, sheet, sheet.GetControlView(static_cast<int>(kCommandOk)));
    tarvel::test::DuringNextModalDialog([&](LMacWindow& dialog) {
      auto& source = static_cast<LPropertySheet&>(dialog);
      const WindowGeometry shown = WaitForSourceWindow(kSourceTitle);
      places.folderPath = CentreOfView(
          shown, source,
          source.window->ContentView()->ViewWithTag(ReceiveMethodPageSet::kFolderPathId));
      places.ok = CentreOfView(shown, source, source.GetControlView(static_cast<int>(kCommandOk)));
      SendCommandToWindow(&source, kCommandCancel);
    });
    SendCommandToWindow(&page, kAddSourceId);
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  return places;
}

void ClickInWindow(const WindowGeometry& window, SourceOffset at) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(window.x + at.x, window.y + at.y));
  RunLoopFor(400);
}

bool RecordNamesFile(const std::string& name) {
  return !RunProgram({"grep", "-rl", "--include=*.dat", "-F", name, TempHome()}).output.empty();
}

bool MakeSourceWav(const std::string& path) {
  return tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth", "1", "sine", "440"});
}

std::string SourceSetting(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "<none>", value);
  return value;
}

TEST(X11IncomingSourceProgramTest, AFolderSourceGivenOnlyItsPathReceivesAndSyncs) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const SourcePlaces places = LearnSourcePlaces();
  const gfx::Rect screen = appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(
      appkit::Screen::Primary()->Frame());

  const std::string folder = TempPath("recorders");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() { tarvel::test::StopProgram(pid); }
  } stopper{running};
  WindowGeometry program = WaitForSourceWindow("Tarvel Transcription");
  RunLoopFor(1500);  // let it draw
  // The first start's window takes at least 60 % of the screen each way.
  EXPECT_GE(program.width, 0.6 * screen.Width()) << program.width;
  EXPECT_GE(program.height, 0.6 * screen.Height()) << program.height;

  // Settings, Incoming, "Add...".
  const std::string id =
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription"}).output;
  ASSERT_EQ(
      0, RunProgram({"xdotool", "windowfocus", "--sync", id.substr(0, id.find('\n'))}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  const WindowGeometry settings = WaitForSourceWindow(kSettingsTitle);
  RunLoopFor(1000);
  ClickInWindow(settings, places.incomingTab);
  ClickInWindow(settings, places.add);
  WindowGeometry source = WaitForSourceWindow(kSourceTitle);
  RunLoopFor(500);

  // Only the folder's path, then OK.
  RunLoopFor(500);
  ClickInWindow(source, places.folderPath);
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", folder}).exitStatus);
  ClickInWindow(source, places.ok);
  EXPECT_TRUE(RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow(kSourceTitle, &source); },
                           kSourceProgramWaitMs))
      << "OK closes the source's properties";
  RunLoopFor(500);
  tarvel::test::SaveScreenshot("incoming-source-after-ok.png");
  ClickInWindow(settings, places.settingsOk);
  EXPECT_TRUE(RunLoopUntil([&] {
    return !tarvel::test::FindVisibleWindow(kSettingsTitle, &program) &&
           SourceSetting("Incoming", "Count") == "1";
  }));
  EXPECT_EQ(folder, SourceSetting("Incoming0", "Folder"));
  EXPECT_EQ("<none>", SourceSetting("Incoming0", "LoadMode")) << "the page was never shown";

  // A dropped file arrives by itself at the source's first check.
  ASSERT_TRUE(MakeSourceWav(folder + "/first.wav"));
  EXPECT_TRUE(RunLoopUntil([] { return RecordNamesFile("first.wav"); }, kSourceProgramWaitMs))
      << "the source never received";

  // The next check is 30 minutes on: Sync fetches a file dropped now at once.
  ASSERT_TRUE(MakeSourceWav(folder + "/second.wav"));
  ASSERT_TRUE(tarvel::test::FindVisibleWindow("Tarvel Transcription", &program));
  const gfx::Point sync = tarvel::test::ToolbarButtonOffset(program.width, kSyncToolbarButton);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + sync.x, program.y + sync.y));
  EXPECT_TRUE(RunLoopUntil([] { return RecordNamesFile("second.wav"); }, kSourceProgramWaitMs))
      << "Sync did not fetch";
  EXPECT_FALSE(tarvel::test::FindVisibleWindow(kSettingsTitle, &program))
      << "Sync opened the settings instead";
}

}  // namespace
