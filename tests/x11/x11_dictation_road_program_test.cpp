// One dictation from its arrival to done, through the program's own start-up run in this
// process: a DCT file in a folder source is loaded by the intake thread, the list selects it and
// the desktop is told; the foot pedal plays it at the stored speed on the sound card; the notes
// typed into the notes pane are saved; Done moves it to the old dictations, and the status thread
// reports it back to the source. Every step waits for what it looks for; the screen of each step
// is kept under the build folder.
//
// The seams the road runs through:
// - start-up: CreateProgramWideObjects and StartPlatformServices (the X11 back end on the test's
//   own server), then LAppDelegate's will-finish and did-finish launching with its real
//   ApplicationShell, as RunApplication does; the test installs nothing in the program itself;
// - sound: a virtual sound card installed with InstallHardwareForTesting, one output device that
//   keeps what it plays, paced in real time (what TARVEL_AUDIO_BACKEND=virtual and
//   TARVEL_VIRTUAL_AUDIO_WAV give the running program);
// - pedal: platform/hid's virtual back end with one VEC Infinity pedal, configured under
//   "InputDevice/1" before the start, so that the controller manager opens it during set-up;
// - arrival: the intake thread behind LTransferThreads, and the status thread that
//   MainDialog::WakeStatusThread wakes after the list's status changes;
// - desktop notice: a session bus of the test's own with a notification peer on it.

// The main window's headers name members that Xlib defines as macros: they come first.
#include "app/crash/crash_catching.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/app_delegate.h"
#include "app/shell/entry_point.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/shell/process_setup.h"
#include "audio/stream/sound_time.h"
#include "controllers/device/model_factories.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/threads/lock_object.h"
#include "dictation/dct/dct_file.h"
#include "dictation/dct/dct_io.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/status/status_bar.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/notification_peer_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/support/virtual_controllers_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kRoadWaitMs = 60000;  // a sanitizer build on a busy machine
constexpr uint32_t kSenderId = 4711;
constexpr uint32_t kDictationNumber = 23;
constexpr int kPedalPart = 3;
constexpr int kSyncButtonId = 1021;
constexpr int kDoneButtonId = 1024;
constexpr char kPedalPath[] = "1-2:1.0";
constexpr double kSpeed = 1.5;
constexpr int kBackStepMs = 1000;  // "backstep" by default
// What the card counts as played moves a period at a time (512 frames), and the player's position
// runs ahead of it by what of the queue and the stretch's read-ahead the render has taken.
constexpr int kQueueSlackMs = 250;
constexpr char kNotesTyped[] = "Signed by the typist";

// Where the screens of the steps go: TARVEL_SCREENSHOT_DIR when set, else a folder of the build.
std::string ShotPath(const std::string& name) {
  if (std::getenv("TARVEL_SCREENSHOT_DIR"))
    return tarvel::test::ScreenshotPath(name);
  const std::string folder = std::string(tarvel::test::X11BuildDir()) + "/road-of-one-dictation";
  mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

void KeepScreen(const std::string& name) {
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the server shows what the window drew";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", ShotPath(name)}).exitStatus)
      << name;
}

// A spoken dictation as the recorder would send it: a DCT file from our own writer holding
// espeak-ng's speech, with a sender id and a number.
bool WriteSpokenDct(const std::string& path) {
  const std::string spoken = TempPath("spoken.wav");
  const std::string mono = TempPath("mono.wav");
  if (tarvel::test::RunTool({"espeak-ng", "-v", "en", "-s", "150", "-w", spoken,
                             "Dear Doctor Hale, thank you for seeing Mister Brand in the clinic "
                             "today. He reports that the pain in his left knee has eased since "
                             "the last visit, and he walks two miles each morning. Please "
                             "continue the exercises, and review him again in six weeks."}) != 0)
    return false;
  // Four times over: the pedal stays down while the notes are typed and saved.
  if (!tarvel::test::RunSox(
          {spoken, spoken, spoken, spoken, "-r", "22050", "-c", "1", "-b", "16", mono}))
    return false;
  const std::string wav = tarvel::test::ReadFileText(mono);
  DctFile file;
  file.senderId = kSenderId;
  file.number = kDictationNumber;
  snprintf(file.name, sizeof file.name, "%s", "Knee review");
  DctTask task;
  task.file = &file;
  if (!task.AddChannel(reinterpret_cast<const uint8_t*>(wav.data()), wav.size()))
    return false;
  snprintf(task.path, sizeof task.path, "%s", path.c_str());
  return SaveDctFile(nullptr, task) == kDctDone;
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// A status file's entry: the number, then the status in a 16-byte field.
std::string StatusEntry(uint32_t number, const char* status) {
  std::string entry;
  for (int shift = 0; shift < 32; shift += 8)
    entry.push_back(static_cast<char>((number >> shift) & 0xFF));
  std::string field(status);
  field.resize(16, '\0');
  return entry + field;
}

class RoadOfOneDictation {
 public:
  RoadOfOneDictation() : peer(session.Address()) {}

  // The sound card, the pedal, the bus and the settings, as a typist's machine has them.
  void SetUpMachine() {
    ASSERT_FALSE(session.Address().empty()) << "dbus-daemon";
    ASSERT_TRUE(peer.Ready());
    setenv("DBUS_SESSION_BUS_ADDRESS", session.Address().c_str(), 1);

    device_ = hardware_.AddDevice(tarvel::test::CaptureOutputConfig(capture, 44100, 512));
    sound_ = coreaudio::InstallHardwareForTesting(&hardware_);
    hardware_.Clock().StartRealTimePacing();
    pedal = controllers_.hid.Plug(tarvel::test::VirtualControllers::VecInfinity(kPedalPath));

    mkdir(source.c_str(), 0700);
    SettingsRegistry::SetUserString("Incoming", "Count", "1");
    SettingsRegistry::SetUserString("Incoming0", "Type", "0");
    SettingsRegistry::SetUserString("Incoming0", "Folder", source.c_str());
    SettingsRegistry::SetUserString("Incoming0", "LoadMode", "2");
    SettingsRegistry::SetUserString("Incoming0\\FileTypeList/DCT", "Enabled", "1");
    SettingsRegistry::SetUserString("MainWindow", "PlayBackSpeed", "150");
    // The pedal as the controller set-up leaves it: the model, its path and its default map.
    std::unique_ptr<LInpDevDevice> vec = FindModelByKey("VECInfinityINUSB");
    vec->SetPath(kPedalPath);
    ASSERT_TRUE(ApplyDefaultMap(vec.get()));
    vec->SaveButtonSettings();
  }

  // The program's own start, as its entry point runs it.
  void Launch() {
    tarvel::test::SkipSetupWizardForTesting();
    CreateProgramWideObjects();
    // The program's crash catching stays out of the test process: an abort of the test (a
    // sanitizer's report) would start the test binary again as the crash handler.
    RemoveCrashExceptionPort();
    const char* argv[] = {"tarvel", nullptr};
    ASSERT_TRUE(InitProcess(1, argv));
    StartPlatformServices();
    delegate_ = std::make_unique<LAppDelegate>();
    delegate_->ApplicationWillFinishLaunching();
    ASSERT_FALSE(appkit::Application::Shared().IsTerminating());
    ASSERT_NE(nullptr, delegate_->MainWindow());
    runloop::Main().Post([this] { delegate_->ApplicationDidFinishLaunching(); });
    window = delegate_->MainWindow();
    ASSERT_TRUE(RunLoopUntil(
        [&] { return window->window && !window->window->DisplayedContent().IsEmpty(); },
        kRoadWaitMs));
  }

  ~RoadOfOneDictation() {
    if (delegate_)
      delegate_->ApplicationWillTerminate();
    delegate_.reset();
    hardware_.Clock().StopRealTimePacing();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  int64_t PlayedMs() {
    auto& player = window->playerGlue.player;
    LAutoLock hold(player.mutex);
    return FramesToMs(player.output.GetPlayedPosition(), player.source.GetRate());
  }
  // What the sound card has played, in seconds at the rate it plays (its capture's header).
  double DeviceSeconds() {
    std::ifstream file(capture, std::ios::binary);
    unsigned char header[28] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
      return 0;
    const uint32_t rate =
        header[24] | header[25] << 8 | header[26] << 16 | uint32_t{header[27]} << 24;
    return rate ? static_cast<double>(hardware_.DeviceState(device_)->framesPlayed.load()) / rate
                : 0;
  }
  int RunningUnits() { return hardware_.DeviceState(device_)->runningUnits.load(); }
  bool Playing() { return window->playerGlue.player.playing; }

  // The root pixel of a point `fromTop` points below the top of a control, `fromLeft` from its
  // left.
  gfx::Point ControlPixel(int id, double fromLeft, double fromTop) {
    appkit::View* view = GetControlView(window, id);
    const gfx::Rect bounds = view->Bounds();
    const double y = view->IsFlipped() ? fromTop : bounds.Height() - fromTop;
    return tarvel::test::RootPixelOfViewPoint(window->window.get(), view,
                                              gfx::Point{bounds.X() + fromLeft, bounds.Y() + y});
  }
  gfx::Point ToolbarButtonPixel(int id) {
    const double s = appkit::X11Presenter::Shared()->Screens().Scale();
    const gfx::Rect content = appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(
        window->window->ContentRect());
    const gfx::Rect button = window->largeToolbar.impl->getDropDownItemBounds(id);
    return {content.X() + button.MidX() * s, content.Y() + button.MidY() * s};
  }

  const std::string source = TempPath("recorders");
  const std::string capture = TempPath("heard.wav");
  std::shared_ptr<hid::VirtualHidDevice> pedal;
  MainDialog* window = nullptr;
  tarvel::test::DBusSessionForTesting session;
  tarvel::test::NotificationPeerForTesting peer;

 private:
  coreaudio::VirtualHardware hardware_;
  coreaudio::AudioObjectId device_ = 0;
  ScopedRestore sound_;
  tarvel::test::VirtualControllers controllers_;
  std::unique_ptr<LAppDelegate> delegate_;
};

TEST(X11DictationRoadTest, OneDictationFromArrivalToDone) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // 1. The machine and the settings (the folder source, the speed, the pedal), then the start.
  RoadOfOneDictation road;
  road.SetUpMachine();
  if (testing::Test::HasFatalFailure())
    return;
  road.Launch();
  if (testing::Test::HasFatalFailure())
    return;
  MainDialog& window = *road.window;
  KeepScreen("road-1-started.png");

  // 2. The recorder drops its file into the shown window's source; a click on Sync (1021) has the
  // intake thread's pass queue it now, not at the next automatic check. The load worker makes the
  // record (message 19 lists it, 20 ends its load and fills its duration); the list selects the
  // new row by itself, the desktop is told, and the source file is gone.
  ASSERT_TRUE(WriteSpokenDct(road.source + "/knee.dct"));
  const gfx::Point sync = road.ToolbarButtonPixel(kSyncButtonId);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(sync.x, sync.y));
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        std::string duration;
        return ListGetRowCount(&window, kDictationListId) == 1 &&
               !std::string(
                    ListGetItemTextAt(&window, kDictationListId, 0, kDurationColumn, &duration))
                    .empty();
      },
      kRoadWaitMs))
      << "the dictation is listed and loaded";
  ASSERT_TRUE(RunLoopUntil([&] { return window.selectedDictation != nullptr; }, kRoadWaitMs));
  EXPECT_EQ(0u, ListGetFirstSelected(&window, kDictationListId));
  EXPECT_EQ(DictationOfRow(&window, 0), window.selectedDictation);
  const std::string record = window.selectedDictation->path;
  const std::string base = record.substr(0, record.size() - 4);
  EXPECT_EQ(kDictationNumber,
            IniFile::GetInt64(record.c_str(), Dictation::kFileSection, "number", 0));
  EXPECT_TRUE(Exists(base + ".wav"));
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        for (const auto& notice : road.peer.Notified()) {
          if (notice.body == "You have a new dictation")
            return true;
        }
        return false;
      },
      kRoadWaitMs))
      << "the desktop notice";
  EXPECT_TRUE(RunLoopUntil([&] { return !Exists(road.source + "/knee.dct"); }, kRoadWaitMs));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kRoadWaitMs));
  KeepScreen("road-2-loaded.png");

  // 3. The configured pedal is open.
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return std::string(window.statusBar.parts[kPedalPart].text) == "Foot pedal status: OK";
      },
      kRoadWaitMs))
      << window.statusBar.parts[kPedalPart].text;
  KeepScreen("road-3-pedal.png");

  // 4. The middle pedal plays at the stored speed: the dictation moves half as fast again as the
  // sound card's clock, and what the card plays is not silent.
  ASSERT_TRUE(RunLoopUntil([&] { return window.length > 0; }, kRoadWaitMs)) << "in the player";
  const size_t silentUpTo = tarvel::test::ReadFileText(road.capture).size();
  road.pedal->Feed({0x02});
  ASSERT_TRUE(RunLoopUntil([&] { return road.Playing(); }, kRoadWaitMs)) << "Play pressed";
  ASSERT_TRUE(RunLoopUntil([&] { return road.PlayedMs() > 300; }, kRoadWaitMs));
  const double device0 = road.DeviceSeconds();
  const int64_t played0 = road.PlayedMs();
  constexpr double kMeasuredSeconds = 2;
  ASSERT_TRUE(RunLoopUntil([&] { return road.DeviceSeconds() >= device0 + kMeasuredSeconds; },
                           kRoadWaitMs));
  const int64_t played1 = road.PlayedMs();
  const double device1 = road.DeviceSeconds();
  EXPECT_NEAR(static_cast<double>(played1 - played0), (device1 - device0) * kSpeed * 1000,
              kQueueSlackMs)
      << "device " << device1 - device0 << " s";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::LoudestCaptured(road.capture, silentUpTo) > 0.05; }, kRoadWaitMs))
      << "the speech is heard";
  KeepScreen("road-4-playing.png");

  // 5. A click on the notes pane's first line, then keys: they go into the notes (not to the
  // list's type-ahead), and the save timer writes them into the record's notes file.
  const gfx::Point notes = road.ControlPixel(kNotesPaneId, 30, 8);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(notes.x, notes.y));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "20", kNotesTyped}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        std::string text;
        GetTextInputText(&window, kNotesPaneId, &text);
        return text == kNotesTyped;
      },
      kRoadWaitMs));
  EXPECT_EQ(DictationOfRow(&window, 0), window.selectedDictation);
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::ReadFileText(base + ".txt") == kNotesTyped; },
                           kRoadWaitMs))
      << tarvel::test::ReadFileText(base + ".txt");
  KeepScreen("road-5-notes.png");

  // 6. The pedal's release stops with the back-step, and the card plays silence from then on.
  const int64_t heard = road.PlayedMs();
  const double releasedAt = road.DeviceSeconds();
  road.pedal->Feed({0x00});
  ASSERT_TRUE(RunLoopUntil([&] { return !road.Playing(); }, kRoadWaitMs)) << "Play released";
  const double stoppedAt = road.DeviceSeconds();
  const int64_t stoppedAfter =
      heard + static_cast<int64_t>((stoppedAt - releasedAt) * kSpeed * 1000);
  EXPECT_GE(window.position, heard - kBackStepMs - kQueueSlackMs);
  EXPECT_LE(window.position, stoppedAfter - kBackStepMs + kQueueSlackMs);
  const size_t stoppedBytes = tarvel::test::ReadFileText(road.capture).size();
  EXPECT_TRUE(RunLoopUntil(
      [&] { return road.RunningUnits() == 0 || road.DeviceSeconds() > stoppedAt + 0.5; },
      kRoadWaitMs));
  EXPECT_EQ(0.0, tarvel::test::LoudestCaptured(road.capture, stoppedBytes))
      << "silence after the stop";
  KeepScreen("road-6-stopped.png");

  // 7. A click on Done moves the record's files to the old dictations with the status "Done".
  const gfx::Point done = road.ToolbarButtonPixel(kDoneButtonId);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(done.x, done.y));
  const std::string old = StoreSettings::Instance().oldFolder;
  const std::string name = record.substr(record.rfind('/'));
  const std::string oldRecord = old + name;
  EXPECT_TRUE(RunLoopUntil([&] { return Exists(oldRecord) && !Exists(record); }, kRoadWaitMs));
  EXPECT_TRUE(
      RunLoopUntil([&] { return ListGetRowCount(&window, kDictationListId) == 0; }, kRoadWaitMs));
  const std::string oldBase = oldRecord.substr(0, oldRecord.size() - 4);
  EXPECT_TRUE(Exists(oldBase + ".wav"));
  EXPECT_FALSE(Exists(base + ".wav"));
  EXPECT_EQ(kNotesTyped, tarvel::test::ReadFileText(oldBase + ".txt"));
  char status[IniFile::kValueSize] = {};
  IniFile::GetString(oldRecord.c_str(), Dictation::kFileSection, "status", "", status);
  EXPECT_STREQ("Done", status);
  KeepScreen("road-7-done.png");

  // 8. The status thread writes the sender's status file with the dictation's number and "Done",
  // and its copy into the source folder.
  const std::string entry = StatusEntry(kDictationNumber, "Done");
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  char fileName[32];
  snprintf(fileName, sizeof fileName, "s%.7u", kSenderId);
  const std::string statusFile =
      std::string(StoreSettings::Instance().otherFolder) + "/" + fileName + ".sta";
  const std::string copy = road.source + "/" + fileName + "-" + host + ".sta";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::ReadFileText(statusFile).find(entry) != std::string::npos; },
      kRoadWaitMs))
      << statusFile;
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::ReadFileText(copy).find(entry) != std::string::npos; },
      kRoadWaitMs))
      << copy;
  KeepScreen("road-8-reported.png");
}

}  // namespace
