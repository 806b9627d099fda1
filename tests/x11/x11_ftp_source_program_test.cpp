// An FTP receive source set up as the user sets it up: in the settings' Incoming page, "Add...",
// the FTP method with the address of a real FTP server on loopback, "..." to open the FTP
// explorer in select mode, a double click into a folder, "Select", and OK. Once in this process to
// measure where the windows put their controls (and to photograph the pages), then with real
// clicks in the built `tarvel`.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/preferences/preferences_window.h"
#include "app/transfer/ftp_explorer_window.h"
#include "app/transfer/receive_method_pages.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/store_settings.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/listview/list_view.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/build_paths.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/scripted_ftp_peer_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;
using P = ReceiveMethodPageSet;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kAddSourceButton = 18604;
constexpr int kMethodTab = 0;

// The modal window shown now that is not `other`'s and whose title begins with `title`, once
// drawn and focused; null when none comes.
LWindow* ShownModal(const appkit::Window* other, const std::string& title) {
  appkit::Window* modal = nullptr;
  const bool shown = RunLoopUntil([&] {
    modal = appkit::Application::Shared().ModalWindow();
    return modal && modal != other && modal->Title().rfind(title, 0) == 0 &&
           !modal->DisplayedContent().IsEmpty() && appkit::X11Presenter::Shared()->HoldsFocus();
  });
  if (!shown)
    return nullptr;
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  return static_cast<LWindow*>(WindowOfView(modal->ContentView()));
}

// Runs `during` in the next modal run titled `title` that is not `other`'s.
void DuringNextModal(const appkit::Window* other,
                     const std::string& title,
                     std::function<void(LWindow&)> during) {
  runloop::Main().PostDelayed(50, [other, title, during = std::move(during)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    if (!modal || modal == other || modal->Title().rfind(title, 0) != 0) {
      DuringNextModal(other, title, during);
      return;
    }
    LWindow* window = ShownModal(other, title);
    ASSERT_NE(nullptr, window);
    during(*window);
  });
}

// A control anywhere below `owner`'s view, the option pages embedded in it included.
appkit::View* DeepControl(appkit::View* view, int id) {
  for (const auto& subview : view->Subviews()) {
    if (subview->Tag() == id)
      return subview.get();
    if (appkit::View* found = DeepControl(subview.get(), id))
      return found;
  }
  return nullptr;
}

appkit::View* DeepControl(LWindow& owner, int id) {
  return DeepControl(owner.GetView(), id);
}

// The window object whose view holds `view`.
LMacWindow* OwningWindow(appkit::View* view) {
  for (appkit::View* v = view; v; v = v->Superview()) {
    if (LMacWindow* window = WindowOfView(v))
      return window;
  }
  return nullptr;
}

void ClickRoot(gfx::Point root) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(root.x, root.y));
}

void ClickControl(LWindow& window, LWindow& owner, int id) {
  appkit::View* view = DeepControl(owner, id);
  ASSERT_NE(nullptr, view) << id;
  ClickRoot(tarvel::test::RootCentreOfViewRect(window.window.get(), view, view->Bounds()));
}

void Screenshot(const std::string& name) {
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

// A point's offset from the top-left corner of its window's frame, in root pixels.
struct FrameOffset {
  int x = 0, y = 0;
  int frameHeight = 0;
};

FrameOffset OffsetInFrame(LWindow& window, appkit::View* view, const gfx::Rect& rect) {
  const gfx::Rect frame =
      appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(window.window->Frame());
  const gfx::Point centre = tarvel::test::RootCentreOfViewRect(window.window.get(), view, rect);
  return {static_cast<int>(centre.x - frame.X()), static_cast<int>(centre.y - frame.Y()),
          static_cast<int>(frame.Height())};
}

FrameOffset ControlOffset(LWindow& window, LWindow& owner, int id) {
  appkit::View* view = DeepControl(owner, id);
  EXPECT_NE(nullptr, view) << id;
  return view ? OffsetInFrame(window, view, view->Bounds()) : FrameOffset{};
}

struct Offsets {
  FrameOffset incomingTab, addButton, sheetOk;
  FrameOffset ftpChoice, address, user, password, browse, test, sourceOk;
  FrameOffset firstRow, select;
};

Offsets Measure(const std::string& hostPort) {
  Offsets at;
  bool measured = false;
  runloop::Main().Post([&] {
    LWindow* shown = ShownModal(nullptr, "Tarvel Settings");
    ASSERT_NE(nullptr, shown);
    auto& sheet = static_cast<LPropertySheet&>(*shown);
    LPropertyTabViewImpl* tabs = sheet.tabView();
    at.incomingTab = OffsetInFrame(sheet, tabs, tabs->TabRect(kIncomingPreferences));
    ClickRoot(tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs,
                                                 tabs->TabRect(kIncomingPreferences)));
    ASSERT_TRUE(RunLoopUntil([&] { return tabs->getCurrentTab() == kIncomingPreferences; }));
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
    LPropertyPage& incoming = *tabs->PageAtIndex(kIncomingPreferences);
    at.addButton = ControlOffset(sheet, incoming, kAddSourceButton);
    at.sheetOk = ControlOffset(sheet, sheet, static_cast<int>(kCommandOk));

    DuringNextModal(sheet.window.get(), "Incoming Source Properties", [&](LWindow& dialog) {
      auto& source = static_cast<LPropertySheet&>(dialog);
      LPropertyPage& method = *source.tabView()->PageAtIndex(kMethodTab);
      // The three option pages, each shown by a click on its method.
      for (const auto& [choice, name] : {std::pair{P::kServerChoiceId, "receive-server-page.png"},
                                         std::pair{P::kFolderChoiceId, "receive-folder-page.png"},
                                         std::pair{P::kFtpChoiceId, "receive-ftp-page.png"}}) {
        ClickControl(source, method, choice);
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp())
            << "the chosen method's page shown on the server";
        if (choice == P::kFtpChoiceId) {
          LMacWindow* ftp = OwningWindow(DeepControl(method, P::kFtpAddressId));
          ASSERT_NE(nullptr, ftp);
          SetControlText(ftp, P::kFtpAddressId, hostPort.c_str());
          SetControlText(ftp, P::kFtpUserId, "user");
          SetControlText(ftp, P::kFtpPasswordId, "secret");
        }
        Screenshot(name);
      }
      at.ftpChoice = ControlOffset(source, method, P::kFtpChoiceId);
      at.address = ControlOffset(source, method, P::kFtpAddressId);
      at.user = ControlOffset(source, method, P::kFtpUserId);
      at.password = ControlOffset(source, method, P::kFtpPasswordId);
      at.browse = ControlOffset(source, method, P::kFtpBrowseId);
      at.test = ControlOffset(source, method, P::kFtpTestId);
      at.sourceOk = ControlOffset(source, source, static_cast<int>(kCommandOk));
      bool explored = false;
      DuringNextModal(source.window.get(), "FTP Explorer - ", [&](LWindow& window) {
        auto& explorer = static_cast<FtpExplorerWindow&>(window);
        EXPECT_TRUE(
            RunLoopUntil([&] { return ListGetRowCount(&explorer, FtpExplorerWindow::kListId) > 0; },
                         kProgramWaitMs))
            << "the explorer never listed the server's root";
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the rows shown on the server";
        LCocoaListViewImpl* list = GetListViewOfControl(&explorer, FtpExplorerWindow::kListId);
        EXPECT_NE(nullptr, list);
        if (list)
          at.firstRow = OffsetInFrame(explorer, list, list->RectOfRow(0));
        at.select = ControlOffset(explorer, explorer, FtpExplorerWindow::kSelectId);
        Screenshot("ftp-explorer.png");
        SendCommandToWindow(&explorer, kCommandCancel);
        explored = true;
      });
      ClickControl(source, method, P::kFtpBrowseId);
      EXPECT_TRUE(RunLoopUntil([&] { return explored; }, 30000));
      RunLoopUntil(
          [&] { return appkit::Application::Shared().ModalWindow() == source.window.get(); });
      SendCommandToWindow(&source, kCommandCancel);
      measured = true;
    });
    ClickControl(sheet, incoming, kAddSourceButton);
    EXPECT_TRUE(RunLoopUntil([&] { return measured; }, 60000));
    RunLoopUntil([&] { return appkit::Application::Shared().ModalWindow() == sheet.window.get(); });
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  (void)ShowPreferences(nullptr, nullptr, kPlaybackPreferences, false);  // as Ctrl+, opens it
  EXPECT_TRUE(measured);
  return at;
}

bool ClickInWindow(const WindowGeometry& window, const FrameOffset& at, bool twice = false) {
  const int strip = window.height - at.frameHeight;  // a menu strip above the frame, if any
  RunProgram({"xdotool", "mousemove", "1", "1"});
  if (!twice)
    return tarvel::test::ClickAtRootPixel(window.x + at.x, window.y + strip + at.y);
  return RunProgram({"xdotool", "mousemove", std::to_string(window.x + at.x),
                     std::to_string(window.y + strip + at.y), "click", "--repeat", "2", "--delay",
                     "80", "1"})
             .exitStatus == 0;
}

bool WaitForWindow(const std::string& name, WindowGeometry* window) {
  return RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(name, window); },
                      kProgramWaitMs);
}

// The keys reach the program after the click that put the field's editor up, in the order sent,
// and the next click comes after them: nothing is waited for in between.
void TypeText(const char* text) {
  EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", text}).exitStatus);
}

// The section of the first source whose "Type" is `type`; "" when none.
std::string SourceOfType(const char* type) {
  for (int i = 0; i < 8; ++i) {
    const std::string section = "Incoming" + std::to_string(i);
    char value[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString(section.c_str(), "Type", "", value);
    if (std::string(value) == type)
      return section;
  }
  return "";
}

// Milliseconds on the monotonic clock.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// From the running program's main window: Settings > Automatic Incoming, Add, the FTP method,
// and the server, user "user" and password "secret" typed in. `window` is then the source's
// properties.
void OpenNewFtpSource(const Offsets& at, const std::string& hostPort, WindowGeometry* window) {
  ASSERT_TRUE(WaitForWindow("Tarvel Transcription", window));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kProgramWaitMs))
      << "the main window takes the keyboard";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  ASSERT_TRUE(WaitForWindow("Tarvel Settings", window));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(*window)) << "the settings drawn";
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshotOf(*window);
  ASSERT_TRUE(ClickInWindow(*window, at.incomingTab));
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(before))
      << "the settings drawn at the page's size";
  ASSERT_TRUE(WaitForWindow("Tarvel Settings", window));
  ASSERT_TRUE(ClickInWindow(*window, at.addButton));
  ASSERT_TRUE(WaitForWindow("Incoming Source Properties", window));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Incoming Source Properties", kProgramWaitMs))
      << "the source's properties take the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(*window)) << "the source's properties drawn";
  ASSERT_TRUE(ClickInWindow(*window, at.ftpChoice));
  ASSERT_TRUE(ClickInWindow(*window, at.address));
  TypeText(hostPort.c_str());
  ASSERT_TRUE(ClickInWindow(*window, at.user));
  TypeText("user");
  ASSERT_TRUE(ClickInWindow(*window, at.password));
  TypeText("secret");
}

TEST(X11FtpSourceProgramTest, TheProgramSetsUpAnFtpSourceWithTheExplorersFolder) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  StoreSettings::Instance().BuildFileTypes();
  InstallReceiveMethodOptions();
  const std::string root = tarvel::test::TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  mkdir((root + "/incoming").c_str(), 0700);
  mkdir((root + "/incoming/deeper").c_str(), 0700);
  mkdir((root + "/zz_other").c_str(), 0700);
  tarvel::test::PyFtpPeerForTesting peer(tarvel::test::TempPath("peer"), root);
  ASSERT_NE(0, peer.Port());
  const Offsets at = Measure(peer.HostPort());
  ReceiveMethodOptions::Install(nullptr);
  ASSERT_EQ("", SourceOfType("1")) << "measuring stored no FTP source";

  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() {
      kill(pid, SIGTERM);
      (void)tarvel::test::WaitForProgramExit(pid, kProgramWaitMs);
    }
  } stopper{running};
  WindowGeometry window;
  ASSERT_NO_FATAL_FAILURE(OpenNewFtpSource(at, peer.HostPort(), &window));
  ASSERT_TRUE(ClickInWindow(window, at.browse));

  WindowGeometry explorer;
  ASSERT_TRUE(
      WaitForWindow("FTP Explorer - 127\\.0\\.0\\.1:" + std::to_string(peer.Port()), &explorer))
      << "\"...\" opens the explorer on the page's server";
  ASSERT_TRUE(
      RunLoopUntil([&] { return peer.Received("MLSD") || peer.Received("LIST"); }, kProgramWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(explorer)) << "the explorer's rows drawn";
  // The first row is "incoming": a double click enters it.
  ASSERT_TRUE(ClickInWindow(explorer, at.firstRow, true));
  EXPECT_TRUE(RunLoopUntil([&] { return peer.Received("CWD incoming"); }, kProgramWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(explorer)) << "the folder's rows drawn";
  Screenshot("ftp-explorer-program.png");
  ASSERT_TRUE(ClickInWindow(explorer, at.select));
  EXPECT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::FindVisibleWindow("FTP Explorer - ", &explorer); },
                   kProgramWaitMs))
      << "Select closes the explorer";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(window))
      << "the source's properties drawn without the explorer";
  Screenshot("receive-ftp-page-program.png");
  ASSERT_TRUE(ClickInWindow(window, at.sourceOk));
  ASSERT_TRUE(RunLoopUntil(
      [&] { return !tarvel::test::FindVisibleWindow("Incoming Source Properties", &window); },
      kProgramWaitMs))
      << "OK closes the source's dialog";
  ASSERT_TRUE(WaitForWindow("Tarvel Settings", &window));
  ASSERT_TRUE(ClickInWindow(window, at.sheetOk));
  EXPECT_TRUE(RunLoopUntil([] { return !SourceOfType("1").empty(); }, kProgramWaitMs));
  const std::string section = SourceOfType("1");
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(section.c_str(), "Dir", "", value);
  EXPECT_STREQ("/incoming", value);
  SettingsRegistry::GetUserString(section.c_str(), "FTPServer", "", value);
  EXPECT_EQ(peer.HostPort(), value);
}

// "Test connection" against a server that accepts and never answers: the progress window's
// Escape ends the test at once (the figure is printed), without a report; a second test's window
// over the source's properties refuses Ctrl+Q, which would throw the properties' entries away.
TEST(X11FtpSourceProgramTest, TheConnectionTestOfASilentServerEndsAtEscapeAndCtrlQKeepsTheSource) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  StoreSettings::Instance().BuildFileTypes();
  InstallReceiveMethodOptions();
  const std::string root = tarvel::test::TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  mkdir((root + "/incoming").c_str(), 0700);  // a row for the explorer that measuring opens
  tarvel::test::PyFtpPeerForTesting measuring(tarvel::test::TempPath("peer"), root);
  ASSERT_NE(0, measuring.Port());
  const Offsets at = Measure(measuring.HostPort());
  ReceiveMethodOptions::Install(nullptr);
  tarvel::test::ScriptedFtpPeerForTesting silent;

  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper stopper{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(stopper.pid, 0);
  WindowGeometry window;
  ASSERT_NO_FATAL_FAILURE(OpenNewFtpSource(at, silent.HostPort(), &window));

  // The test waits on the silent server's greeting; Escape ends it, and no report follows.
  ASSERT_TRUE(ClickInWindow(window, at.test));
  WindowGeometry testing;
  ASSERT_TRUE(WaitForWindow("^FTP Connection Test$", &testing));
  ASSERT_TRUE(RunLoopUntil([&] { return silent.Accepted(); }, kProgramWaitMs))
      << "the test never connected";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^FTP Connection Test$", kProgramWaitMs));
  const int64_t escapedMs = NowMs();
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  const bool ended = RunLoopUntil(
      [&] { return !tarvel::test::FindVisibleWindow("^FTP Connection Test$", &testing); },
      kProgramWaitMs);
  const int64_t cancelMs = NowMs() - escapedMs;
  ASSERT_TRUE(ended) << "Escape did not end the connection test";
  RecordProperty("cancel_ms", std::to_string(cancelMs));
  std::printf("connection test ended after Escape: %lld ms\n", static_cast<long long>(cancelMs));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Incoming Source Properties", kProgramWaitMs))
      << "the source's properties hold the keyboard again";
  EXPECT_FALSE(tarvel::test::FindVisibleWindow("FTP Connection Test Results", &testing))
      << "a cancelled test shows no report";

  // A second test, and Ctrl+Q over its window: the source's properties stand beneath it with
  // entries not yet taken, so the quit is refused and nothing is lost; the Escape after it (taken
  // in order) ends the test and the properties hold the keyboard again.
  ASSERT_TRUE(ClickInWindow(window, at.test));
  ASSERT_TRUE(WaitForWindow("^FTP Connection Test$", &testing));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("^FTP Connection Test$", kProgramWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil(
      [&] { return !tarvel::test::FindVisibleWindow("^FTP Connection Test$", &testing); },
      kProgramWaitMs))
      << "Escape after the refused Ctrl+Q did not end the connection test";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Incoming Source Properties", kProgramWaitMs))
      << "the source's properties were lost to the Ctrl+Q";
  int status = -1;
  EXPECT_EQ(0, waitpid(stopper.pid, &status, WNOHANG)) << "Ctrl+Q ended the program";
}

}  // namespace
