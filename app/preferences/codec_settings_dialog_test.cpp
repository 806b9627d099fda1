/*
 * Drives the codec dialogs through scripted modal runs and checks both what they show and what
 * they store. Each test queues an action with DuringCodecDialog and then starts a dialog, since
 * the modal run does not return until the action has ended it. SetUp clears both format sections,
 * so tests start from the engine's own defaults. The cases cover rate limits, channel mapping, the
 * restore rows and the effect of OK and Cancel on opening a raw file.
 */
#include "app/preferences/codec_settings_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/preferences/preferences_sheet_for_testing.h"
#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_raw_options.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// Repeat the control numbers of the dialog, whose own constants sit in an unnamed namespace and
// cannot be reached from here.
constexpr int kFormatList = 101;
constexpr int kRateBox = 103;
constexpr int kChannelList = 105;

std::string CodecValue(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString(section, name, "<none>", value))
    return "<none>";
  return value;
}

// Removes all five values of both sections. A leftover from an earlier test would otherwise hide
// the defaults that the first test expects.
void ForgetCodecSettings() {
  for (const char* section : {kRawAudioSection, kVoxAudioSection})
    for (const char* name : {kRawSampleRateKey, kRawChannelsKey, kRawCodecKey, kRawMatchChannelsKey,
                             kRawMatchSampleRateKey})
      SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, name);
}

// What a format dialog shows: title, format, rate text and channel item.
struct ShownCodec {
  std::string title;
  std::string format;
  std::string rate;
  std::string channels;
  bool operator==(const ShownCodec&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ShownCodec& shown) {
  return out << shown.title << " / " << shown.format << " / " << shown.rate << " / "
             << shown.channels;
}

// The rate is read as the combo box's text, so typed rates show up here as well as listed ones.
ShownCodec ReadShownCodec(LMacWindow& dialog) {
  auto& window = static_cast<LWindow&>(dialog);
  char rate[260];
  ComboGetText(&window, kRateBox, rate);
  return {dialog.window->Title(), SelectedPullDownTitle(window, kFormatList), rate,
          SelectedPullDownTitle(window, kChannelList)};
}

// Runs `action` on the next format dialog; the action ends it.
void DuringCodecDialog(std::function<void(LWindow&)> action) {
  DuringNextModal(
      [action = std::move(action)](LMacWindow& dialog) { action(static_cast<LWindow&>(dialog)); });
}

class CodecSettingsDialogTest : public PreferencesTestBase {
 protected:
  void SetUp() override {
    // The base fixture is set up first, so that the deletions act on the settings it has prepared.
    PreferencesTestBase::SetUp();
    ForgetCodecSettings();
  }
};

// The dialog is confirmed without a change, so whatever is stored afterwards comes from the round
// trip through OnInit and CanOK.
TEST_F(CodecSettingsDialogTest, WithNothingStoredTheRawDialogShowsWhatTheEngineUses) {
  ShownCodec shown;
  DuringCodecDialog([&](LWindow& dialog) {
    shown = ReadShownCodec(dialog);
    SendCommandToWindow(&dialog, kCommandOk);
  });
  RawAudioSettings record = LoadCodecSettings(kRawAudioSection);
  EXPECT_TRUE(CodecOptionsEditor(nullptr).RunRawEncoderOptionsDlg(kRawAudioSection, &record));
  EXPECT_EQ((ShownCodec{"Raw Encoder Options", "16 bit PCM (Intel Endian)", "44100 Hz", "Mono"}),
            shown);
  // OK on the untouched dialog stores what the engine already read.
  const RawAudioSettings read = ReadRawAudioSettings(kRawAudioSection);
  EXPECT_EQ(44100, read.sampleRate);
  EXPECT_EQ(kRawCodecSigned16LE, read.codec);
  EXPECT_EQ(1, read.channels);
  EXPECT_EQ(0, read.matchSourceChannels);
  EXPECT_EQ(0, read.matchSourceSampleRate);
  EXPECT_EQ("44100", CodecValue(kRawAudioSection, "SampleRate"));
  EXPECT_EQ("3", CodecValue(kRawAudioSection, "Codec"));
}

// The rows build on each other: each run loads what the last one stored. After 11025 is accepted,
// the refused 200000 must leave "11025" behind, and "Match Source" after 6000 keeps the rate and
// sets the flag.
TEST_F(CodecSettingsDialogTest, TypedRatesAreTakenWithOrWithoutHzWithinTheirRange) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* rate;   // "SampleRate" afterwards
    const char* match;  // "MatchSourceSampleRate" afterwards
  } cases[] = {
      {"11025", true, "11025", "0"},    {"200000", false, "11025", "0"},
      {"196000", true, "196000", "0"},  {"5999", false, "196000", "0"},
      {"6000 Hz", true, "6000", "0"},   {"Match Source", true, "6000", "1"},
      {"22050 Hz", true, "22050", "0"}, {"0", true, "22050", "1"},
  };
  for (const Case& c : cases) {
    std::string bubble;
    bool closed = false;
    RawAudioSettings record = LoadCodecSettings(kRawAudioSection);
    DuringCodecDialog([&](LWindow& dialog) {
      ComboSetText(&dialog, kRateBox, c.typed);
      SendCommandToWindow(&dialog, kCommandOk);
      // Taken straight after OK, because the Cancel further down closes the dialog as well.
      closed = dialog.closing;
      // A refused OK leaves the dialog open with its bubble, so the bubble is read before Cancel
      // ends the run.
      bubble = ShownBubbleTipText(dialog);
      if (!closed)
        SendCommandToWindow(&dialog, kCommandCancel);
    });
    EXPECT_EQ(c.accepted, RunCodecSettingsDialog(nullptr, record, kRawAudioSection, "OK"))
        << c.typed;
    EXPECT_EQ(c.accepted, closed) << c.typed;
    EXPECT_EQ(c.accepted ? "" : "Please select a sample rate between 6000 and 196000.", bubble)
        << c.typed;
    EXPECT_EQ(c.rate, CodecValue(kRawAudioSection, "SampleRate")) << c.typed;
    EXPECT_EQ(c.match, CodecValue(kRawAudioSection, "MatchSourceSampleRate")) << c.typed;
  }
}

// Each row stores a count, checks the item shown for it, picks another item and checks the count
// written. With "6" the dialog shows "5.1", and picking item 4 writes "8".
TEST_F(CodecSettingsDialogTest, ChannelCountsMapToTheirItemsAndBack) {
  struct Case {
    const char* stored;
    const char* shown;
    int chosenItem;
    const char* written;
  } cases[] = {
      {"6", "5.1", 4, "8"},    {"8", "7.1", 3, "6"},      {"2", "Stereo", 1, "1"},
      {"3", "Stereo", 2, "2"}, {"12", "Stereo", 0, "12"}, {"0", "Mono", 2, "2"},
  };
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString(kVoxAudioSection, "Channels", c.stored);
    // With the match flag on, the dialog would show "Match Source" whatever the count, and the
    // mapping would go untested.
    SettingsRegistry::SetUserString(kVoxAudioSection, "MatchSourceChannels", "0");
    std::string shown;
    DuringCodecDialog([&](LWindow& dialog) {
      shown = SelectedPullDownTitle(dialog, kChannelList);
      // Item 0 sets the match flag and leaves the count alone, which is why "12" is expected back
      // unchanged.
      SelectPullDownItem(&dialog, kChannelList, c.chosenItem);
      SendCommandToWindow(&dialog, kCommandOk);
    });
    RawAudioSettings record = LoadCodecSettings(kVoxAudioSection);
    EXPECT_TRUE(RunCodecSettingsDialog(nullptr, record, kVoxAudioSection, "OK"));
    EXPECT_EQ(c.shown, shown) << c.stored;
    EXPECT_EQ(c.written, CodecValue(kVoxAudioSection, "Channels")) << c.stored;
    EXPECT_EQ(c.chosenItem == 0 ? "1" : "0", CodecValue(kVoxAudioSection, "MatchSourceChannels"))
        << c.stored;
  }
}

TEST_F(CodecSettingsDialogTest, RestoreDefaultsSetsTheRowOfEachDialog) {
  // Each runs its dialog with `answer` acting on it.
  using DialogAction = std::function<void(LWindow&)>;
  // The Raw and Vox runners call the editor as the engine does, while fromPage goes through the
  // preferences sheet. All of them take the same action, so one loop can check the four dialogs.
  const std::function<void(const DialogAction&)> runRaw = [](const DialogAction& answer) {
    DuringCodecDialog(answer);
    RawAudioSettings record = LoadCodecSettings(kRawAudioSection);
    (void)CodecOptionsEditor(nullptr).RunRawEncoderOptionsDlg(kRawAudioSection, &record);
  };
  const std::function<void(const DialogAction&)> runVox = [](const DialogAction& answer) {
    DuringCodecDialog(answer);
    RawAudioSettings record = LoadCodecSettings(kVoxAudioSection);
    (void)CodecOptionsEditor(nullptr).RunVoxEncoderOptionsDlg(kVoxAudioSection, &record);
  };
  // The File Types page opens the two defaults dialogs.
  const auto fromPage = [](int button) {
    return [button](const DialogAction& answer) {
      RunPreferences(kFileTypesPreferences, [&](LPropertySheet& sheet) {
        // Queued inside the sheet's own action, after the sheet has started, so that it meets the
        // nested codec dialog and not the sheet.
        DuringCodecDialog(answer);
        SendCommandToWindow(&PreferencesPageAt<LWindow>(sheet, kFileTypesPreferences), button);
        // The nested dialog has ended by now; the sheet still needs its own answer.
        PressCancel(sheet);
      });
    };
  };
  struct Case {
    std::function<void(const DialogAction&)> run;
    ShownCodec restored;
  } cases[] = {
      {runRaw,
       {"Raw Encoder Options", "16 bit PCM (Intel Endian)", "Match Source", "Match Source"}},
      {runVox, {"Vox Encoder Options", "Dialogic ADPCM", "Match Source", "Stereo"}},
      {fromPage(19601), {"Codec Settings", "Dialogic ADPCM", "6000 Hz", "Match Source"}},
      {fromPage(19602), {"VOX Encoder Options", "Dialogic ADPCM", "6000 Hz", "Match Source"}},
  };
  for (const Case& c : cases) {
    // Stored values that differ from every row.
    for (const char* section : {kRawAudioSection, kVoxAudioSection}) {
      // Codec 7 is "32 bit float (Intel Endian)", a format no row restores. A restore that did
      // nothing would therefore be noticed.
      SettingsRegistry::SetUserString(section, "Codec", "7");
      SettingsRegistry::SetUserString(section, "SampleRate", "48000");
      SettingsRegistry::SetUserString(section, "Channels", "8");
    }
    ShownCodec restored;
    c.run([&](LWindow& dialog) {
      SendCommandToWindow(&dialog, 107);
      // The controls have to be read before Cancel closes the dialog.
      restored = ReadShownCodec(dialog);
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    EXPECT_EQ(c.restored, restored);
  }
  // Cancelling stored nothing.
  EXPECT_EQ("7", CodecValue(kRawAudioSection, "Codec"));
  EXPECT_EQ("7", CodecValue(kVoxAudioSection, "Codec"));
}

// Cancel runs first and OK second on the same file, so the second pass also shows that a cancelled
// open does not stop a later one.
TEST_F(CodecSettingsDialogTest, OpeningARawFileRunsTheDialogAndItsCancelCancelsTheOpen) {
  const std::string raw = TempPath("tone.raw");
  WriteFileText(raw, std::string(4000, '\x10'), 0600);
  CodecOptionsEditor editor(nullptr);
  OpenSoundServices services = DefaultOpenSoundServices();
  // The services hold a pointer to the local editor, which must stay alive through both opens.
  services.optionsEditor = &editor;
  for (bool ok : {false, true}) {
    std::string title;
    DuringCodecDialog([&](LWindow& dialog) {
      title = dialog.window->Title();
      ComboSetText(&dialog, kRateBox, "16000");
      // Item 2 is "Stereo", so the opened source must report 2 channels.
      SelectPullDownItem(&dialog, kChannelList, 2);
      SendCommandToWindow(&dialog, ok ? kCommandOk : kCommandCancel);
    });
    LSoundSource source;
    const int result = OpenSoundFileWith(services, &source, raw.c_str(), nullptr, true, "");
    EXPECT_EQ("Raw Encoder Options", title);
    // The open reports 0 for success and 1 when the dialog was cancelled.
    EXPECT_EQ(ok ? 0 : 1, result);
    if (ok) {
      EXPECT_EQ(16000, source.GetRate());
      EXPECT_EQ(2, source.GetChannels());
    }
  }
}

}  // namespace
