/*
 * Runs the playback page inside a preferences sheet and checks how stored values are shown, which
 * inputs are refused, which controls are enabled and what the sound chooser stores. The larger
 * tests are tables of cases, each opening a fresh sheet on the settings left by the case before.
 * Controls are found by the page's numeric ids; an up-down answers to its own id, and its text
 * field to the next one. Functions in the tables let a case read or change any kind of control
 * through the same loop.
 */
#include "app/preferences/playback_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/preferences/preferences_sheet_for_testing.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

using PlaybackPageTest = PreferencesTestBase;

// Opens the page on a stored value, reads the control, presses OK and reads the setting again.
// Values that do not fit must be corrected on loading, and the corrected value is what gets saved.
TEST_F(PlaybackPageTest, StoredValuesAreShownClampedAndWrittenBackAsShown) {
  struct Case {
    const char* name;
    const char* stored;
    std::function<std::string(LWindow&)> shown;
    const char* expectedShown;
    const char* written;
  };
  // Builds a reader for one control. The id is captured by value, because the reader is called
  // long after this parameter has gone.
  const auto upDown = [](int id) {
    return [id](LWindow& page) { return std::to_string(GetUpDownValue(&page, id)); };
  };
  const auto text = [](int id) {
    return [id](LWindow& page) { return tarvel::test::ControlText(page, id); };
  };
  const auto pullDown = [](int id) {
    return [id](LWindow& page) { return SelectedPullDownTitle(page, id); };
  };
  // Covers the different corrections: the slow speed 10 rises to its minimum 25, the volume 300
  // drops to 127, but the strength 7 goes back to row 1 and not to the last row. The slow speed is
  // read both as a number and as text, since the two parts of an up-down could disagree. The
  // in-range values 1 and 505 must come through unchanged.
  const Case cases[] = {
      {"slowspeed", "10", upDown(16610), "25", "25"},
      {"slowspeed", "10", text(16611), "25", "25"},
      {"backstep", "-5", upDown(16616), "0", "0"},
      {"RangeCompressStrength", "7", pullDown(16606), "Weak", "1"},
      {"rwdfwdmode", "2", pullDown(16620), "Increasing speed", "0"},
      {"PlayDevice", "[Default Sound Out]", pullDown(16601), "Default Playback Device",
       "Default Playback Device"},
      {"soundoutvolume", "300",
       [](LWindow& page) { return std::to_string(GetTrackBarValue(&page, 16603)); }, "127", "127"},
      {"highpass", "1", pullDown(16608), "High bass 500 Hz ", "1"},
      {"rwdstep", "505", upDown(16629), "505", "505"},
  };
  for (const Case& c : cases) {
    SetPreferencesSetting(c.name, c.stored);
    std::string shown;
    EXPECT_TRUE(RunPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
      // Read before OK, while the page still exists.
      shown = c.shown(PreferencesPageAt<LWindow>(sheet, kPlaybackPreferences));
      EXPECT_TRUE(PressOk(sheet));
    })) << c.name;
    EXPECT_EQ(c.expectedShown, shown) << c.name;
    EXPECT_EQ(c.written, PreferencesSetting(c.name)) << c.name;
  }
}

// A refusal must keep the sheet open and put the right message at the right control; an accepted
// case must show no bubble.
TEST_F(PlaybackPageTest, RefusalsShowTheirBubbleAtTheControlAndValidValuesPass) {
  const std::string mp3 = TempPath("end.mp3");
  const std::string wav = TempPath("End.WAV");
  WriteFileText(mp3, "ID3", 0600);
  WriteFileText(wav, "RIFF", 0600);
  struct Case {
    const char* what;
    std::function<void(LWindow&)> change;
    PageBubble bubble;  // empty: accepted
  };
  const auto playSound = [](std::string path) {
    return [path](LWindow& page) {
      SetButtonCheck(&page, 16645, true);
      SetControlText(&page, 16646, path.c_str());
    };
  };
  // Makes the maximum 100 slower than the starting speed 150. The same numbers are refused with
  // mode 0 and accepted with mode 1.
  const auto slowerMaximum = [](int mode) {
    return [mode](LWindow& page) {
      SelectPullDownItem(&page, 16620, mode);
      SetUpDownValue(&page, 16631, 150);
      SetUpDownValue(&page, 16633, 100);
    };
  };
  // The order matters, since settings carry over. The constant-speed case leaves mode 1 stored, so
  // its maximum of 100 does not get in the way of the end-sound cases after it. The accepted WAV
  // case comes last, and its values are the ones checked at the end.
  const Case cases[] = {
      {"fast 400", [](LWindow& p) { SetControlText(&p, 16614, "400"); }, {"Invalid speed", 16614}},
      {"fast 12a", [](LWindow& p) { SetControlText(&p, 16614, "12a"); }, {"Invalid speed", 16614}},
      {"back-step x",
       [](LWindow& p) { SetControlText(&p, 16617, "x"); },
       {"Invalid back-step", 16617}},
      {"step 70000",
       [](LWindow& p) { SetControlText(&p, 16638, "70000"); },
       {"Invalid step", 16638}},
      {"increasing, slower maximum",
       slowerMaximum(0),
       {"Maximum speed cannot be slower than default speed", 16633}},
      {"constant, slower maximum", slowerMaximum(1), {}},
      {"mp3 end sound", playSound(mp3), {"This file type is not supported", 16646}},
      {"empty end sound", playSound(""), {"Invalid file", 16646}},
      {"missing end sound", playSound(TempPath("missing.wav")), {"Invalid file", 16646}},
      {"wav end sound", playSound(wav), {}},
  };
  for (const Case& c : cases) {
    PageBubble bubble;
    bool ok = false;
    RunPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kPlaybackPreferences);
      c.change(page);
      ok = PressOk(sheet);
      bubble = ShownPageBubble(page);
      // A refused OK leaves the sheet open, so it has to be cancelled for RunPreferences to
      // return.
      if (!ok)
        PressCancel(sheet);
    });
    EXPECT_EQ(c.bubble.text.empty(), ok) << c.what;
    EXPECT_EQ(c.bubble, bubble) << c.what;
  }
  // The accepted cases wrote what they passed; the refused speed left the earlier values written.
  EXPECT_EQ("1", PreferencesSetting("rwdfwdmode"));
  // The slower maximum is stored as entered, since constant speed does not compare it with the
  // starting speed.
  EXPECT_EQ("100", PreferencesSetting("rwdspeedmax"));
  EXPECT_EQ("1", PreferencesSetting("DictationEndplaysnd"));
  EXPECT_EQ(wav, PreferencesSetting("DictationEndplaysndwav"));
}

// Takes two snapshots with opposite choices: increasing speed with no sound, then constant speed
// with a sound. Each holds six states, for both parts of the two maximum speeds and for the path
// field and its button.
TEST_F(PlaybackPageTest, EnablingFollowsTheModeAndThePlaySoundBox) {
  std::vector<bool> states;
  RunPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kPlaybackPreferences);
    const auto record = [&] {
      for (int id : {16633, 16634, 16641, 16642, 16646, 16647}) {
        appkit::View* control = GetControlView(&page, id);
        // A control that cannot be found is recorded as disabled, which fails the comparison
        // wherever true is expected.
        states.push_back(control && control->IsEnabled());
      }
    };
    SetButtonCheck(&page, 16645, false);
    // The box was changed by code, so its command is sent explicitly to have the page update its
    // controls.
    SendCommandToWindow(&page, 16645);
    record();
    SelectPullDownItem(&page, 16620, 1);
    SendCommandToWindow(&page, 1190);
    SetButtonCheck(&page, 16645, true);
    SendCommandToWindow(&page, 16645);
    record();
    PressCancel(sheet);
  });
  EXPECT_EQ(states, (std::vector<bool>{true, true, true, true, false, false,  //
                                       false, false, false, false, true, true}));
}

// Cancelling the sheet at the end separates what is stored at once from what waits for OK: the
// folder must be kept all the same.
TEST_F(PlaybackPageTest, TheChooserStartsInTheStoredFolderAndKeepsTheChosenOne) {
  const std::string chosen = TempPath("sounds/chime.aiff");
  appkit::FilePanelAnswer answer;
  answer.ok = true;
  answer.paths = {chosen};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
  SetPreferencesSetting("DictationEndSoundDir", TempHome().c_str());
  std::string path;
  RunPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kPlaybackPreferences);
    SetButtonCheck(&page, 16645, true);
    // The browse button's command; the queued panel answer is used up while it runs.
    SendCommandToWindow(&page, 16647);
    path = tarvel::test::ControlText(page, 16646);
    PressCancel(sheet);
  });
  ASSERT_EQ(1u, appkit::ScriptedAnswers::Get().FilePanels().size());
  const appkit::FilePanelRecord& panel = appkit::ScriptedAnswers::Get().FilePanels()[0];
  EXPECT_EQ("Locate Audio File", panel.title);
  EXPECT_EQ(TempHome(), panel.directory);
  // The page's filter "*.aiff" has to reach the panel as the bare extension.
  EXPECT_EQ(std::vector<std::string>{"aiff"}, panel.allowedFileTypes);
  EXPECT_EQ(chosen, path);
  // The chosen file's folder replaces the home folder stored before the sheet was opened.
  EXPECT_EQ(TempPath("sounds"), PreferencesSetting("DictationEndSoundDir"));
}

}  // namespace
