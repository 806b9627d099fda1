#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/message_handlers.h"
#include "platform/appkit/button.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr uint32_t kF9 = 0x65000000;
constexpr int kPositionSlider = 1005;
constexpr int kPlayButton = 1054;

// Play is on F9 in the hot-key store; the main window lists a 60 s tone dictation (long enough
// not to end under a loaded machine before the drag), selected, and plays on a virtual device in
// real time; xlogo, another client, has the keyboard focus.
TEST(X11HotKeyPlaybackTest, F9WhileAnotherClientHasTheFocusPlaysAndASliderDragMovesThePosition) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  coreaudio::VirtualHardware hardware;
  coreaudio::VirtualDeviceConfig config;
  config.uid = "out";
  config.name = "Out";
  config.outputStreams = {2};
  hardware.AddDevice(config);
  hardware.Clock().StartRealTimePacing();
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "1");
  SettingsRegistry::SetUserString("Hotkey/0", "Command", "2");
  SettingsRegistry::SetUserString("Hotkey/0", "Key", std::to_string(kF9).c_str());
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  {
    tarvel::test::DictationListWindow w;
    MainDialog& dialog = *w.dialog;
    LWindow::SetFrameFullScreenAware(&dialog, static_cast<int>(720 * s), static_cast<int>(400 * s),
                                     false);
    const std::string dat = w.AddRecord(1, {{"name", "Tone letter"}});
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16",
                                      dat.substr(0, dat.size() - 4) + ".wav", "synth", "60", "sine",
                                      "440", "vol", "0.3"}));
    dialog.RefreshDictationList(0);
    ASSERT_NE(nullptr, dialog.selectedDictation);
    ASSERT_EQ(60000, dialog.length);
    // The player controls with their standard images in a row below the list (the window's
    // layout places them and sets their images otherwise).
    const int top = static_cast<int>(300 * s);
    int x = static_cast<int>(10 * s);
    const char* const kGlyphs[] = {"polygon 8,5 22,14 8,23",   "rectangle 8,8 20,20",
                                   "polygon 20,5 8,14 20,23",  "polygon 14,5 4,14 14,23",
                                   "polygon 14,5 24,14 14,23", "polygon 8,5 20,14 8,23"};
    int glyph = 0;
    for (int id : {1054, 1059, 1060, 1061, 1062, 1063}) {
      const std::string png = tarvel::test::TempPath("glyph" + std::to_string(id) + ".png");
      ASSERT_EQ(0, RunProgram({"convert", "-size", "28x28", "xc:none", "-fill", "black", "-draw",
                               kGlyphs[glyph++], png})
                       .exitStatus);
      static_cast<appkit::Button*>(GetControlView(&dialog, id))
          ->SetImage(std::make_shared<const gfx::Image>(gfx::Image::LoadPng(png)));
      SetControlFrame(&dialog, GetControlView(&dialog, id), x, top, static_cast<int>(40 * s),
                      static_cast<int>(30 * s));
      x += static_cast<int>(44 * s);
    }
    appkit::View* slider = GetControlView(&dialog, kPositionSlider);
    ASSERT_NE(nullptr, slider);
    SetControlFrame(&dialog, slider, x, top + static_cast<int>(5 * s), static_cast<int>(214 * s),
                    static_cast<int>(20 * s));
    ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));

    const pid_t xlogo = tarvel::test::StartProgram({"xlogo"});
    std::string id;
    ASSERT_TRUE(RunLoopUntil([&] {
      id = RunProgram({"xdotool", "search", "--class", "xlogo"}).output;
      return !id.empty();
    }));
    id = id.substr(0, id.find('\n'));
    ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync", id}).exitStatus);

    ASSERT_EQ(0, RunProgram({"xdotool", "key", "F9"}).exitStatus);
    ASSERT_TRUE(RunLoopUntil([&] { return dialog.playerGlue.player.playing; }));
    EXPECT_EQ(1, dialog.transportState);
    EXPECT_TRUE(IsButtonControlDown(&dialog, kPlayButton));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the playing state shown on the server";
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("i56-playing.png")})
                     .exitStatus);

    // The knob of the 214-point slider (travel 200 for 0..100) from 10 % to 75 %, as root pixels.
    auto knob = [&](int value) {
      const gfx::Point at = dialog.window->ConvertPointToScreen(
          slider->ConvertPointToView(gfx::Point{7.0 + 2 * value, 10}, nullptr));
      const gfx::Rect pixel =
          appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(gfx::Rect(at, {0, 0}));
      return std::vector<std::string>{std::to_string(static_cast<int>(pixel.X())),
                                      std::to_string(static_cast<int>(pixel.Y()))};
    };
    // A first click only brings the window in front of xlogo; the drag then reaches the slider.
    const std::vector<std::string> blank = knob(120);
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(std::stod(blank[0]), std::stod(blank[1])));
    ASSERT_TRUE(RunLoopUntil([&] { return dialog.window->IsKeyWindow(); }));
    // The sound card's clock stands still from here: the knob stays where playing has brought it,
    // and the position the release leaves stays until the test looks, however late a loaded
    // machine lets it. The press lands on the track well away from the knob, which moves the knob
    // under the pointer (a press on the knob would hold it off its centre and end the drag
    // short of 75 %).
    hardware.Clock().StopRealTimePacing();
    const int pressAt = GetTrackBarValue(&dialog, kPositionSlider) < 50 ? 90 : 10;
    std::vector<std::string> drag = {"xdotool", "mousemove", "--sync"};
    for (const std::vector<std::string>& part : {knob(pressAt),
                                                 {"mousedown", "1", "mousemove"},
                                                 knob(40),
                                                 {"mousemove"},
                                                 knob(75),
                                                 {"mouseup", "1"}})
      drag.insert(drag.end(), part.begin(), part.end());
    ASSERT_EQ(0, RunProgram(drag).exitStatus);
    // 75 % of 60 s, in whole seconds, and playing again from there once the clock runs.
    EXPECT_TRUE(RunLoopUntil([&] {
      return !dialog.sliderDragging && dialog.playerGlue.player.playing && dialog.position == 45000;
    })) << "dragging "
        << dialog.sliderDragging << " at " << dialog.position;
    hardware.Clock().StartRealTimePacing();
    EXPECT_TRUE(RunLoopUntil([&] { return dialog.position > 45000; }))
        << "the position stays at " << dialog.position;
    tarvel::test::StopProgram(xlogo);
  }
  installed.Restore();
}

}  // namespace
