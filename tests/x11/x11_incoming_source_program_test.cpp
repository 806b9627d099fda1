// A folder source set up in the built program as a new user would: Ctrl+, opens the settings,
// "Add..." on the Incoming page opens the source's properties, and only the folder's path is
// typed before OK; the Loading Mode and File Types pages are never shown. A .wav dropped into the
// folder then arrives by itself, and one dropped after it arrives at once on a click on Sync.
// OK on one tab while another page refuses brings that page forward with its message on screen.
// Where to click is learnt from the same windows opened in this process first.

// The main window's headers name members that Xlib defines as macros: they come first.
#include "app/mainwindow/dialog/main_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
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
#include "tests/support/build_paths.h"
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
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kSourceProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kAddSourceId = 18604;
constexpr int kSyncToolbarButton = 1021;
constexpr int kFileTypesTab = 2;
constexpr int kUncheckAllTypesId = 29605;
constexpr char kSettingsTitle[] = "Tarvel Settings";
constexpr char kSourceTitle[] = "Incoming Source Properties";

struct SourceOffset {
  int x = 0, y = 0;
};

// Where the test clicks, learnt in this process, as offsets inside the X windows.
struct SourcePlaces {
  SourceOffset incomingTab, add, settingsOk;  // the settings window
  SourceOffset folderPath, ok;                // the source's properties
  SourceOffset fileTypesTab, uncheckAll;      // the source's File Types page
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

// Runs `action` once the source's properties are the modal window; until they start, the
// settings sheet is.
void DuringSourceProperties(const std::function<void(LPropertySheet&)>& action) {
  tarvel::test::DuringNextModalDialog([action](LMacWindow& dialog) {
    if (dialog.window->Title() == kSourceTitle)
      action(static_cast<LPropertySheet&>(dialog));
    else
      DuringSourceProperties(action);
  });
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
    DuringSourceProperties([&](LPropertySheet& source) {
      const WindowGeometry shown = WaitForSourceWindow(kSourceTitle);
      places.folderPath = CentreOfView(
          shown, source,
          source.window->ContentView()->ViewWithTag(ReceiveMethodPageSet::kFolderPathId));
      places.ok = CentreOfView(shown, source, source.GetControlView(static_cast<int>(kCommandOk)));
      places.fileTypesTab = CentreOfTab(shown, source, kFileTypesTab);
      source.tabView()->selectTab(kFileTypesTab);
      auto& types = *static_cast<LWindow*>(source.tabView()->PageAtIndex(kFileTypesTab));
      places.uncheckAll = CentreOfView(shown, source, types.GetControlView(kUncheckAllTypesId));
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
  return !tarvel::test::KeyFilesHolding(name).empty();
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

// The built program on its own X server, with the places to click learnt in this process.
class X11IncomingSourceProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    LCommandHandlerList::Install();
    tarvel::test::SetUpStoreFoldersForTesting();
    places = LearnSourcePlaces();
    screen = appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(
        appkit::Screen::Primary()->Frame());
  }
  void TearDown() override {
    if (running_ > 0)
      tarvel::test::StopProgram(running_);
  }

  // Starts the program past its set-up wizard; its main window once drawn.
  WindowGeometry StartTarvel() {
    tarvel::test::SkipSetupWizardForTesting();
    running_ = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
    EXPECT_GT(running_, 0);
    const WindowGeometry program = WaitForSourceWindow("Tarvel Transcription");
    EXPECT_TRUE(tarvel::test::WaitForStillPicture(program)) << "the main window drawn";
    return program;
  }
  // Settings (Ctrl+,), the Incoming page, "Add...": the new source's properties.
  WindowGeometry AddSource() {
    const std::string id =
        RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription"}).output;
    EXPECT_EQ(
        0,
        RunProgram({"xdotool", "windowfocus", "--sync", id.substr(0, id.find('\n'))}).exitStatus);
    EXPECT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
    settings = WaitForSourceWindow(kSettingsTitle);
    EXPECT_TRUE(tarvel::test::WaitForStillPicture(settings)) << "the settings drawn";
    ClickInWindow(settings, places.incomingTab);
    ClickInWindow(settings, places.add);
    const WindowGeometry source = WaitForSourceWindow(kSourceTitle);
    EXPECT_TRUE(tarvel::test::WaitForStillPicture(source)) << "the source's properties drawn";
    return source;
  }

  // A new source given only `folder`: Add, the path typed, OK, then the settings' OK. `program`
  // is the main window's place once the settings are gone.
  void SaveFolderSource(const std::string& folder, WindowGeometry* program) {
    WindowGeometry source = AddSource();
    ClickInWindow(source, places.folderPath);
    ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", folder}).exitStatus);
    ClickInWindow(source, places.ok);
    ASSERT_TRUE(
        RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow(kSourceTitle, &source); },
                     kSourceProgramWaitMs))
        << "OK closes the source's properties";
    EXPECT_TRUE(tarvel::test::WaitForStillPicture(settings))
        << "the settings drawn without the source's properties";
    tarvel::test::SaveScreenshot("incoming-source-after-ok.png");
    ClickInWindow(settings, places.settingsOk);
    ASSERT_TRUE(RunLoopUntil([&] {
      return !tarvel::test::FindVisibleWindow(kSettingsTitle, program) &&
             SourceSetting("Incoming", "Count") == "1";
    }));
  }

  SourcePlaces places;
  gfx::Rect screen;
  WindowGeometry settings;

 private:
  pid_t running_ = 0;
};

TEST_F(X11IncomingSourceProgramTest, AFolderSourceGivenOnlyItsPathReceivesAndSyncs) {
  const std::string folder = TempPath("recorders");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  WindowGeometry program = StartTarvel();
  // The first start's window takes at least 60 % of the screen each way.
  EXPECT_GE(program.width, 0.6 * screen.Width()) << program.width;
  EXPECT_GE(program.height, 0.6 * screen.Height()) << program.height;
  ASSERT_NO_FATAL_FAILURE(SaveFolderSource(folder, &program));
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

// A folder is watched from the moment its source is saved: a file copied in right after the
// settings' OK arrives by itself. The section keeps a check stored just before ("LastCheck"), so
// the source's next automatic check lies 30 minutes on and only the watch of its folder can bring
// the file in.
TEST_F(X11IncomingSourceProgramTest, AFolderIsWatchedFromTheMomentItsSourceIsSaved) {
  const std::string folder = TempPath("recorders");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  SettingsRegistry::SetUserString("Incoming0", "LastCheck", std::to_string(time(nullptr)).c_str());
  WindowGeometry program = StartTarvel();
  ASSERT_NO_FATAL_FAILURE(SaveFolderSource(folder, &program));
  ASSERT_EQ(folder, SourceSetting("Incoming0", "Folder"));
  ASSERT_NE("<none>", SourceSetting("Incoming0", "LastCheck")) << "the source keeps its check";

  ASSERT_TRUE(MakeSourceWav(folder + "/copied.wav"));
  EXPECT_TRUE(RunLoopUntil([] { return RecordNamesFile("copied.wav"); }, kSourceProgramWaitMs))
      << "the file copied into the new source's folder never arrived";
}

// A refusal's tip: its window, named by the message, shows inside the screen.
void ExpectRefusalOnScreen(const std::string& message, const gfx::Rect& screen) {
  WindowGeometry tip;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(message, &tip); },
                           kSourceProgramWaitMs))
      << "no tip \"" << message << "\" shows; " << tarvel::test::KeyboardFocusReport();
  EXPECT_GE(tip.x, screen.X()) << message;
  EXPECT_GE(tip.y, screen.Y()) << message;
  EXPECT_LE(tip.x + tip.width, screen.MaxX()) << message;
  EXPECT_LE(tip.y + tip.height, screen.MaxY()) << message;
}

// OK refuses from a page other than the one shown: that page comes forward with its message.
TEST_F(X11IncomingSourceProgramTest, ARefusalShowsItsMessageOnTheScreenOnItsPage) {
  StartTarvel();
  WindowGeometry source = AddSource();

  // Every type unchecked on the File Types tab, and OK there with the folder still empty.
  ClickInWindow(source, places.fileTypesTab);
  ClickInWindow(source, places.uncheckAll);
  ClickInWindow(source, places.ok);
  ExpectRefusalOnScreen("Folder must not be empty", screen);

  // The folder typed, and OK on the Receive Method tab: no type is checked.
  const std::string folder = TempPath("recorders");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ClickInWindow(source, places.folderPath);
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", folder}).exitStatus);
  ClickInWindow(source, places.ok);
  ExpectRefusalOnScreen("At least one file type must be enabled", screen);
  tarvel::test::SaveScreenshot("incoming-source-refusal.png");
  EXPECT_TRUE(tarvel::test::FindVisibleWindow(kSourceTitle, &source))
      << "a refusal keeps the properties open";
}

}  // namespace
