/*
 * Shows the modal dialog that picks format, sample rate and channel count for headerless sound,
 * and stores the answer. The functions that open it and CodecOptionsEditor all go through
 * RunCodecDialog, which joins a settings record and a section to one CodecDialogKind row. OnInit
 * fills the controls from the record, and CanOK reads them back, checks the rate, then updates the
 * section and the record together. A cancelled or refused dialog changes neither. List positions
 * stand for stored numbers, so the item lists, the channel tables and the rows must change
 * together.
 */
#include "app/preferences/codec_settings_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "audio/open/open_sound_file_raw_options.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/dialogs/dialog_window.h"
#include "gui/help/maker_kb_article.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr int kCodecFormatId = 101;
constexpr int kCodecRateId = 103;
constexpr int kCodecChannelsId = 105;
constexpr int kCodecRestoreId = 107;
constexpr int kCodecSeparatorId = 9501;
constexpr int kCodecHelpArticle = 10259;

// Both limits are themselves accepted: 6000 and 196000 pass, 5999 and 200000 are refused. The
// refusal text spells the numbers out again, so a new limit has to be changed there too.
constexpr int kLowestSampleRate = 6000;
constexpr int kHighestSampleRate = 196000;
constexpr char kCodecRateRefusal[] = "Please select a sample rate between 6000 and 196000.";
// OnInit appends this to a stored rate and CanOK cuts it off again. It matches the ending of the
// listed rates, so a picked "8000 Hz" and a typed "8000" give the same number.
constexpr char kRateUnit[] = " Hz";

// The position in this list is the codec number kept in the record, with no table between: item 3,
// "16 bit PCM (Intel Endian)", is stored as 3. Reordering the items would change the meaning of
// settings already saved.
constexpr const char* kCodecFormatItems[] = {"Dialogic ADPCM",
                                             "G711 uLaw",
                                             "G711 aLaw",
                                             "16 bit PCM (Intel Endian)",
                                             "8 bit unsigned",
                                             "8 bit signed",
                                             "16 bit PCM (Big Endian)",
                                             "32 bit float (Intel Endian)",
                                             "32 bit float (Big Endian)",
                                             nullptr};
// CanOK recognises item 0 by its text, not by its position, because the combo box also takes typed
// text.
constexpr const char* kCodecRateItems[] = {"Match Source", "6000 Hz",   "8000 Hz",   "11025 Hz",
                                           "16000 Hz",     "22050 Hz",  "24000 Hz",  "32000 Hz",
                                           "44100 Hz",     "48000 Hz",  "64000 Hz",  "88200 Hz",
                                           "96000 Hz",     "176400 Hz", "192000 Hz", nullptr};
constexpr const char* kCodecChannelItems[] = {"Match Source", "Mono", "Stereo",
                                              "5.1",          "7.1",  nullptr};
// The channel item of a count of 1 .. 8; other counts show "Stereo".
constexpr int kChannelItemOfCount[] = {1, 2, 2, 2, 2, 3, 2, 4};
// Stands in for counts outside 1 .. 8, which have no entry in the table above.
constexpr int kStereoItem = 2;
// The channel count of items 1 .. 4.
constexpr int kChannelCountOfItem[] = {0, 1, 2, 6, 8};

// The four uses of the dialog: title and the "Restore Defaults" row.
struct CodecDialogKind {
  // Also tells the user which dialog is open, as the controls are the same in all four.
  const char* title;
  // A codec number, which is also the position in kCodecFormatItems.
  int format;
  // A position in kCodecRateItems, not a rate: 0 is "Match Source" and 1 is "6000 Hz".
  int rateItem;
  // A position in kCodecChannelItems, not a channel count.
  int channelItem;
};
constexpr CodecDialogKind kRawFormatDialog{"Raw Encoder Options", kRawCodecSigned16LE, 0, 0};
constexpr CodecDialogKind kVoxFormatDialog{"Vox Encoder Options", kRawCodecVox, 0, kStereoItem};
constexpr CodecDialogKind kDefaultRawDialog{"Codec Settings", kRawCodecVox, 1, 0};
constexpr CodecDialogKind kDefaultVoxDialog{"VOX Encoder Options", kRawCodecVox, 1, 0};

bool IsVoxSection(const char* section) {
  return std::strcmp(section, kVoxAudioSection) == 0;
}

// Settings are kept as text. The longest 32-bit value, "-2147483648", takes 12 bytes with its
// terminator, so 16 are enough.
void WriteCodecInt(const char* section, const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SettingsRegistry::SetUserString(section, name, text);
}

// A small modal dialog that sets its OK button's text when it opens.
class OkTextDialog : public LDialogWindow {
 public:
  // The text is applied here because the controls come from a static function that knows nothing
  // of this object and labels the button "OK".
  void OnInit() override { SetButtonText(this, static_cast<int>(kCommandOk), okText); }

  // Has to be filled before the dialog runs, since OnInit reads it once.
  char okText[260] = "OK";
};

// The format dialog on one record and section.
class CodecSettingsDlg : public OkTextDialog {
 public:
  // Keeps the pointers and the reference without copying what they refer to, so record, section
  // and kind must outlive the dialog.
  CodecSettingsDlg(RawAudioSettings* record, const char* section, const CodecDialogKind& kind)
      : record_(record), section_(section), kind_(kind) {}

  static void CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
    CreateStaticText(window, 102, "Format:", LStaticTextFormat{}, 18, 16, 150, 21);
    CreatePullDownList(window, kCodecFormatId, 180, 14, 362, 24);
    CreateStaticText(window, 104, "Sample rate:", LStaticTextFormat{}, 18, 48, 150, 21);
    CreateComboBox(window, kCodecRateId, 180, 46, 362);
    CreateStaticText(window, 106, "Channels:", LStaticTextFormat{}, 18, 80, 150, 21);
    CreatePullDownList(window, kCodecChannelsId, 180, 78, 362, 24);
    CreateSeparator(window, kCodecSeparatorId, 18, 112, 524);
    CreateHelpButton(window, 18, 124);
    CreatePushButton(window, kCodecRestoreId, "Restore Defaults", 60, 124, 160, 21);
    CreateCancelButton(window, 330, 124, 100);
    CreateOkButton(window, 442, 124, 100, "OK");
  }

  // Item lists are filled before anything is selected in them, since a selection refers to an item
  // by position.
  void OnInit() override {
    OkTextDialog::OnInit();
    AddPullDownItems(this, kCodecFormatId, kCodecFormatItems);
    ::SelectPullDownItem(this, kCodecFormatId, record_->codec);
    AddComboItems(this, kCodecRateId, kCodecRateItems);
    // A stored rate of 0 counts as matching the source, just as CanOK treats a typed 0.
    if (record_->matchSourceSampleRate || record_->sampleRate == 0) {
      ComboSelectItem(this, kCodecRateId, 0);
    } else {
      // The rate is set as text and not looked up in the list, so an unlisted one such as 12345
      // still shows, as "12345 Hz".
      char rate[32];
      std::snprintf(rate, sizeof rate, "%d%s", record_->sampleRate, kRateUnit);
      ComboSetText(this, kCodecRateId, rate);
    }
    AddPullDownItems(this, kCodecChannelsId, kCodecChannelItems);
    int channelItem = 0;
    // A count of 6 reads table entry 5 and gives item 3, "5.1"; 3 gives "Stereo", and so does 12
    // through the fallback.
    if (!record_->matchSourceChannels)
      channelItem = record_->channels >= 1 && record_->channels <= 8
                        ? kChannelItemOfCount[record_->channels - 1]
                        : kStereoItem;
    ::SelectPullDownItem(this, kCodecChannelsId, channelItem);
    MakeDefaultPushButton(this, static_cast<int>(kCommandOk));
  }

  void OnCommand(uint32_t command, uint64_t extraDetail) override {
    // Restoring changes the controls alone. Nothing is stored until OK, so Cancel still drops the
    // restored values.
    if (command == kCodecRestoreId) {
      ::SelectPullDownItem(this, kCodecFormatId, kind_.format);
      ComboSelectItem(this, kCodecRateId, kind_.rateItem);
      ::SelectPullDownItem(this, kCodecChannelsId, kind_.channelItem);
      return;
    }
    OkTextDialog::OnCommand(command, extraDetail);
  }

  void OnHelp(uint32_t) override { OpenMakerKbArticle(kCodecHelpArticle); }

  bool CanOK() override {
    // Works on a copy, so that a refused rate leaves the caller's record as it was. Values the
    // user gives up by matching the source also survive in the copy.
    RawAudioSettings chosen = *record_;
    chosen.codec = ::GetPullDownSelection(this, kCodecFormatId);
    char rate[SettingsRegistry::kValueSize];
    ComboGetText(this, kCodecRateId, rate);
    // Matching is assumed until a usable number is found below.
    chosen.matchSourceSampleRate = 1;
    if (std::strcmp(rate, kCodecRateItems[0]) != 0) {
      if (char* unit = std::strstr(rate, kRateUnit))
        *unit = '\0';
      // Text without a leading number gives 0, which is taken as "Match Source" and not refused.
      const long typed = std::strtol(rate, nullptr, 10);
      if (typed != 0) {
        if (typed < kLowestSampleRate || typed > kHighestSampleRate) {
          ::ShowBubbleTip(this, &bubbleTip, kCodecRateId, kCodecRateRefusal);
          return false;
        }
        // Set just for a real rate: after 6000, choosing "Match Source" still stores 6000 beside
        // the match flag.
        chosen.sampleRate = static_cast<int32_t>(typed);
        chosen.matchSourceSampleRate = 0;
      }
    }
    // Item 0 or no selection means matching the source. The old count then stays, so a stored 12
    // is written back as 12.
    const int channelItem = ::GetPullDownSelection(this, kCodecChannelsId);
    chosen.matchSourceChannels = channelItem <= 0 ? 1 : 0;
    if (channelItem > 0 && channelItem < static_cast<int>(std::size(kChannelCountOfItem)))
      chosen.channels = kChannelCountOfItem[channelItem];

    // Writing starts after the last check that can refuse, so the section is not left half updated
    // by a refusal.
    WriteCodecInt(section_, kRawSampleRateKey, chosen.sampleRate);
    // A count of 0 can remain when the source is matched; it is stored as 1.
    WriteCodecInt(section_, kRawChannelsKey, chosen.channels == 0 ? 1 : chosen.channels);
    WriteCodecInt(section_, kRawCodecKey, chosen.codec);
    SettingsRegistry::SetUserString(section_, kRawMatchChannelsKey,
                                    chosen.matchSourceChannels ? "1" : "0");
    SettingsRegistry::SetUserString(section_, kRawMatchSampleRateKey,
                                    chosen.matchSourceSampleRate ? "1" : "0");
    *record_ = chosen;
    return true;
  }

 private:
  RawAudioSettings* record_;
  const char* section_;
  const CodecDialogKind& kind_;
};

// The dialog lives on this stack frame for the whole modal run, which keeps its borrowed record,
// section and kind valid until the answer is returned.
bool RunCodecDialog(LWindow* owner,
                    RawAudioSettings& record,
                    const char* section,
                    const char* okText,
                    const CodecDialogKind& kind) {
  CodecSettingsDlg dialog(&record, section, kind);
  // The copy is limited to the dialog's buffer, and a null text becomes "OK".
  CopyBounded(dialog.okText, okText ? okText : "OK", sizeof dialog.okText);
  LDialogGenData data;
  data.Set(kind.title, RawOptionsEditor::kTemplateWidthDlu, RawOptionsEditor::kTemplateHeightDlu,
           &CodecSettingsDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}

}  // namespace

RawAudioSettings LoadCodecSettings(const char* section) {
  return ReadRawAudioSettings(section);
}

bool RunCodecSettingsDialog(LWindow* owner,
                            RawAudioSettings& record,
                            const char* section,
                            const char* okText) {
  return RunCodecDialog(owner, record, section, okText,
                        IsVoxSection(section) ? kVoxFormatDialog : kRawFormatDialog);
}

bool RunDefaultCodecSettingsDialog(LWindow* owner, const char* section) {
  // The record is a local working copy. A confirmed choice lasts through the section that CanOK
  // writes.
  RawAudioSettings record = LoadCodecSettings(section);
  return RunCodecDialog(owner, record, section, "OK",
                        IsVoxSection(section) ? kDefaultVoxDialog : kDefaultRawDialog);
}

// The method fixes the title and default row, whatever the section. The record is dereferenced, so
// it must not be null.
bool CodecOptionsEditor::RunRawEncoderOptionsDlg(const char* section, RawAudioSettings* record) {
  return RunCodecDialog(owner_, *record, section, "OK", kRawFormatDialog);
}

bool CodecOptionsEditor::RunVoxEncoderOptionsDlg(const char* section, RawAudioSettings* record) {
  return RunCodecDialog(owner_, *record, section, "OK", kVoxFormatDialog);
}
