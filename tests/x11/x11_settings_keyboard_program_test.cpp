// The settings of the built program worked from the keyboard, as on a Linux desktop: Ctrl+, opens
// them, a click picks a page, and then Tab moves through the controls of the page shown, Space
// toggles a check box, Return presses OK. Where to click is learnt from the same settings opened
// in this process first (the same code, fonts and scale), as offsets inside their X window.

#include <gtest/gtest.h>

#include <string>

#include "app/preferences/preferences_page.h"
#include "core/settings/settings_registry.h"
#include "gui/commands/command_ids.h"
#include "gui/hotkeypage/hot_key_list_page.h"
#include "gui/sheets/property_tab_view.h"
#include "platform/appkit/window.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_preferences_sheet.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kPrefixField = 22608;     // the Display page's position prefix

// A point inside the settings' X window, in pixels from its top left corner.
struct Offset {
  int x = 0, y = 0;
};

struct Places {
  Offset displayTab, hotKeysTab, speechTab, prefixField;
  int shiftTabsToCancel = 0;  // from the Display page's prefix field to the Cancel button
};

Offset OffsetIn(const WindowGeometry& window, gfx::Point root) {
  return Offset{static_cast<int>(root.x) - window.x, static_cast<int>(root.y) - window.y};
}

// Opens the settings in this process and notes where the tabs and the prefix field are.
Places LearnPlaces() {
  Places places;
  tarvel::test::RunShownPreferences(kDisplayPreferences, [&](LPropertySheet& sheet) {
    WindowGeometry settings;
    ASSERT_TRUE(FindVisibleWindow(tarvel::test::kPreferencesTitle, &settings));
    LPropertyTabViewImpl* tabs = sheet.tabView();
    auto tabAt = [&](int index) {
      return OffsetIn(settings, tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs,
                                                                   tabs->TabRect(index)));
    };
    places.displayTab = tabAt(kDisplayPreferences);
    places.hotKeysTab = tabAt(kHotKeysPreferences);
    places.speechTab = tabAt(kSpeechToTextPreferences);
    appkit::View* prefix = tabs->PageAtIndex(kDisplayPreferences)->GetControlView(kPrefixField);
    ASSERT_NE(nullptr, prefix);
    places.prefixField = OffsetIn(
        settings, tarvel::test::RootCentreOfViewRect(sheet.window.get(), prefix, prefix->Bounds()));
    appkit::Window& native = *sheet.window;
    const appkit::View* cancel = sheet.GetControlView(static_cast<int>(kCommandCancel));
    ASSERT_NE(nullptr, cancel);
    ASSERT_TRUE(native.MakeFirstResponderFromKeyboard(prefix));
    for (int steps = 1; steps < 100 && places.shiftTabsToCancel == 0; ++steps) {
      ASSERT_TRUE(native.SelectPreviousKeyView());
      if (native.FirstResponder() == cancel)
        places.shiftTabsToCancel = steps;
    }
    ASSERT_GT(places.shiftTabsToCancel, 0) << "Shift+Tab reaches Cancel";
  });
  return places;
}

void Key(const char* keys) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "40", keys}).exitStatus);
}

void ClickIn(const WindowGeometry& window, Offset at) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(window.x + at.x, window.y + at.y));
}

// The program on a short letter, its main window drawn and holding the keyboard.
pid_t StartProgram() {
  const std::string wav = tarvel::test::TempPath("letter.wav");
  EXPECT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), wav});
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kProgramWaitMs))
      << "the main window takes the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the main window drawn";
  return running;
}

// Ctrl+, and a click on the tab at `tab`: the settings on that page, drawn and holding the keys.
WindowGeometry OpenSettingsAt(Offset tab) {
  Key("ctrl+comma");
  WindowGeometry settings;
  EXPECT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(tarvel::test::kPreferencesTitle, &settings); },
                   kProgramWaitMs))
      << "Ctrl+, opens the settings";
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus(tarvel::test::kPreferencesTitle, kProgramWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(settings)) << "the settings drawn";
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshotOf(settings);
  ClickIn(settings, tab);
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(before)) << "the page drawn";
  return settings;
}

// Return presses `button` (OK unless another push button has the focus): the settings close.
void CloseWithReturn(const char* button = "OK") {
  Key("Return");
  WindowGeometry ignored;
  EXPECT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow(tarvel::test::kPreferencesTitle, &ignored); },
                   kProgramWaitMs))
      << "Return pressed " << button << "; " << tarvel::test::KeyboardFocusReport();
}

// The stored setting once the program has written one; empty when it has not by then.
std::string WrittenSetting(const char* section, const char* name) {
  std::string value;
  RunLoopUntil(
      [&] {
        char text[SettingsRegistry::kValueSize] = {};
        SettingsRegistry::GetUserString(section, name, "", text);
        value = text;
        return !value.empty();
      },
      kProgramWaitMs);
  return value;
}

// Tab leaves the Display page's prefix field for the suffix below it, on a page that was not
// shown when the settings opened. The Speech to Text page, shown on the way to OK and left as it
// was, keeps speech recognition switched on. Return on a focused Cancel cancels: a change typed
// before it is not stored.
TEST(X11SettingsKeyboardProgramTest,
     TabMovesOnFromTheDisplayPagesPrefixFieldAndReturnOnCancelCancels) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const Places places = LearnPlaces();
  SettingsRegistry::SetUserString("SpeechToText", "Enable", "1");
  SettingsRegistry::SetUserString("SpeechToText", "Language", "English (United States)");
  const pid_t running = StartProgram();
  const WindowGeometry settings = OpenSettingsAt(places.displayTab);
  ClickIn(settings, places.prefixField);
  Key("End");
  Key("P");
  Key("Tab");
  Key("S");
  const tarvel::test::Screenshot display = tarvel::test::TakeScreenshotOf(settings);
  ClickIn(settings, places.speechTab);
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(display)) << "the speech page drawn";
  tarvel::test::SaveScreenshot("settings-speech-page-left-as-it-was.png");
  CloseWithReturn();
  EXPECT_EQ("P", WrittenSetting(kPreferencesSection, "TimeFormatPositionPrefix"));
  EXPECT_EQ("S", WrittenSetting(kPreferencesSection, "TimeFormatPositionSuffix"));
  char enable[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("SpeechToText", "Enable", "", enable);
  EXPECT_STREQ("1", enable) << "OK on settings left as they were keeps speech recognition on";

  // "Q" added to the prefix, Shift+Tab to Cancel and Return: the settings close.
  WindowGeometry reopened = OpenSettingsAt(places.displayTab);
  ClickIn(reopened, places.prefixField);
  Key("End");
  Key("Q");
  for (int i = 0; i < places.shiftTabsToCancel; ++i)
    Key("shift+Tab");
  CloseWithReturn("Cancel");
  // Then the suffix changed and OK: once the suffix is stored, the prefix shows what Cancel kept.
  reopened = OpenSettingsAt(places.displayTab);
  ClickIn(reopened, places.prefixField);
  Key("Tab");
  Key("T");
  CloseWithReturn();
  EXPECT_TRUE(RunLoopUntil(
      [] {
        char text[SettingsRegistry::kValueSize] = {};
        SettingsRegistry::GetUserString(kPreferencesSection, "TimeFormatPositionSuffix", "", text);
        const std::string suffix = text;
        return !suffix.empty() && suffix.back() == 'T';
      },
      kProgramWaitMs))
      << "the suffix stored";
  EXPECT_EQ("P", WrittenSetting(kPreferencesSection, "TimeFormatPositionPrefix"))
      << "Return on Cancel stored nothing";
  tarvel::test::StopProgram(running);
}

// On the Hot-Keys page, Tab from the tabs reaches the check box that turns the hot keys on, Space
// turns it off, and OK keeps that.
TEST(X11SettingsKeyboardProgramTest, TabAndSpaceTurnACheckBoxOffAndOkKeepsIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const Places places = LearnPlaces();
  const pid_t running = StartProgram();
  const WindowGeometry settings = OpenSettingsAt(places.hotKeysTab);
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshotOf(settings);
  Key("Tab");
  Key("space");
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(before))
      << "the check box drawn off, with the focus round it";
  tarvel::test::SaveScreenshot("settings-check-box-by-keyboard.png");
  CloseWithReturn();
  EXPECT_EQ("0", WrittenSetting("Hotkey", "Enabled"));
  tarvel::test::StopProgram(running);
}

}  // namespace
