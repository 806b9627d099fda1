/*
 * Checks the device queries, the gain table and the pull-down fillers against virtual hardware
 * that the fixture installs for the length of a test. Outputs are numbered from 1 behind a default
 * entry at 0, inputs from 0 with -1 for the default input, and in both a device without a UID is
 * counted but gets no number. The tests add devices in a chosen order and derive the expected
 * numbers from it, so moving an AddDevice call changes what must come out.
 */
#include "audio/playback/sound_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/playback/sound_devices_fillers.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"

namespace {

using coreaudio::AudioObjectId;
using coreaudio::Scope;
using coreaudio::VirtualDeviceConfig;

// One output stream of two channels; such a device does not show up among the inputs.
VirtualDeviceConfig Output(const char* uid, const char* name) {
  VirtualDeviceConfig config;
  config.uid = uid;
  config.name = name;
  config.outputStreams = {2};
  return config;
}

// `streams` holds the channel count of each input stream, `names` the element names from element 1
// on, so {"", "Mic"} names the second channel.
VirtualDeviceConfig Input(const char* uid,
                          const char* name,
                          std::vector<uint32_t> streams,
                          std::vector<std::string> names = {}) {
  VirtualDeviceConfig config;
  config.uid = uid;
  config.name = name;
  config.inputStreams = std::move(streams);
  config.inputElementNames = std::move(names);
  return config;
}

// Each test gets a new fixture and so starts without devices. The gain table is not part of this:
// it lives as long as the process, so a test of gains must expect entries left under the same UID
// by an earlier one.
class SoundDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override { installed_ = coreaudio::InstallHardwareForTesting(&hardware_); }
  void TearDown() override { installed_.Restore(); }

  // Lists the channels as "name@number" and checks on the way that the returned count equals the
  // length of the list.
  std::vector<std::string> ChannelNames(AudioObjectId id) {
    InputChannelList list;
    uint32_t count = ListInputChannels(id, &list);
    std::vector<std::string> names;
    for (InputChannelNode* node = list.head; node; node = node->next)
      names.push_back(std::string(node->name) + "@" + std::to_string(node->channel));
    EXPECT_EQ(count, names.size());
    return names;
  }

  // Outlives installed_, since members are destroyed in reverse order of declaration.
  coreaudio::VirtualHardware hardware_;
  ScopedRestore installed_;
};

TEST_F(SoundDevicesTest, NumbersOutputDevicesAfterTheDefaultEntry) {
  AudioObjectId speakers = hardware_.AddDevice(Output("speakers-uid", "Speakers"));
  hardware_.AddDevice(Output("", "Nameless"));  // no UID: listed, never numbered
  hardware_.AddDevice(Input("mic-uid", "Microphone", {1}));
  AudioObjectId usb = hardware_.AddDevice(Output("usb-uid", "USB Audio"));

  // Three devices with outputs, the one without a UID included, plus the default entry.
  EXPECT_EQ(4u, CountAudioOutputDevices());
  char uid[260];
  const std::pair<int32_t, const char*> uids[] = {
      {0, "Default Playback Device"}, {1, "speakers-uid"}, {2, "usb-uid"}, {3, ""}, {-1, ""}};
  // The device without a UID takes no number, which is why the USB device is 2 and number 3
  // already finds nothing.
  for (const auto& [number, expected] : uids) {
    GetAudioOutputDeviceUid(number, uid);
    EXPECT_STREQ(expected, uid) << number;
  }
  EXPECT_EQ(speakers, AudioOutputDeviceId(0));  // the system default
  EXPECT_EQ(speakers, AudioOutputDeviceId(1));
  EXPECT_EQ(usb, AudioOutputDeviceId(2));
  EXPECT_EQ(kNoAudioDevice, AudioOutputDeviceId(3));
  EXPECT_EQ(kNoAudioDevice, AudioOutputDeviceId(-1));

  // The search ignores case for device UIDs, and 0 answers both for the default entry and for text
  // that matches nothing.
  const std::pair<const char*, int32_t> finds[] = {
      {"Default Playback Device", 0},
      {"SPEAKERS", 1},
      {"usb-UID", 2},
      {"Nameless", 0},  // a device without a UID cannot be chosen
      {"default playback device", 0},
      {"", 0}};
  for (const auto& [text, expected] : finds)
    EXPECT_EQ(expected, FindAudioOutputDevice(text)) << text;
}

// The default entry is matched in its exact spelling only. Another casing goes to the case-blind
// device search, which here finds the name of device 2.
TEST_F(SoundDevicesTest, TheDefaultNameInOtherLettersMatchesLikeAnyOtherText) {
  hardware_.AddDevice(Output("a", "A"));
  hardware_.AddDevice(Output("b", "default playback device"));
  EXPECT_EQ(2, FindAudioOutputDevice("Default Playback device"));
  EXPECT_EQ(0, FindAudioOutputDevice("Default Playback Device"));
}

TEST_F(SoundDevicesTest, WithoutDevicesOnlyTheDefaultEntryRemains) {
  EXPECT_EQ(1u, CountAudioOutputDevices());
  EXPECT_EQ(0u, AudioOutputDeviceId(0));
  EXPECT_EQ(kNoAudioDevice, AudioOutputDeviceId(1));
  EXPECT_EQ(0u, CountAudioInputDevices());
  // Starts away from -1, so the check below shows that the failing call wrote it.
  int32_t index = 7;
  char identifier[260] = "x";
  EXPECT_FALSE(GetDefaultAudioInputDevice(&index, identifier));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(0u, GetInputNominalRate(LSoundRecordDevice{}));
  // With no rate to read, the wanted rate comes back unchanged.
  EXPECT_EQ(22050u, ChooseInputSampleRate(LSoundRecordDevice{}, 22050));
}

TEST_F(SoundDevicesTest, NamesInputChannels) {
  AudioObjectId one = hardware_.AddDevice(Input("one", "One", {1}));
  AudioObjectId line = hardware_.AddDevice(Input("line", "Line", {1}, {"Line In"}));
  AudioObjectId plain = hardware_.AddDevice(Input("plain", "Plain", {2}));
  AudioObjectId mic = hardware_.AddDevice(Input("mic", "Mic", {2}, {"", "Mic"}));
  AudioObjectId both = hardware_.AddDevice(Input("both", "Both", {2, 1}, {"Front", ""}));

  // A stream's lone channel shows its element name or "Default"; from two channels on, the channel
  // number is part of the name.
  EXPECT_EQ((std::vector<std::string>{"Default@0"}), ChannelNames(one));
  EXPECT_EQ((std::vector<std::string>{"Line In@0"}), ChannelNames(line));
  EXPECT_EQ((std::vector<std::string>{"Channel 1@0", "Channel 2@1"}), ChannelNames(plain));
  EXPECT_EQ((std::vector<std::string>{"Channel 1@0", "Mic (Channel 2)@1"}), ChannelNames(mic));
  // Channel numbers and element names count within each stream.
  EXPECT_EQ((std::vector<std::string>{"Front (Channel 1)@0", "Channel 2@1", "Front@0"}),
            ChannelNames(both));
  // Index 4 is the device with streams of 2 and 1 channels, which add up to 3; 5 is past the last
  // device.
  EXPECT_EQ(3u, CountInputChannels(4));
  EXPECT_EQ(0u, CountInputChannels(5));
  EXPECT_EQ(0u, CountInputChannels(-1));
}

TEST_F(SoundDevicesTest, FindsInputDevices) {
  hardware_.AddDevice(Output("out", "Speakers"));
  AudioObjectId nameless = hardware_.AddDevice(Input("", "Hidden", {1}));
  AudioObjectId usb = hardware_.AddDevice(Input("usb", "USB Mic", {2}));
  AudioObjectId line = hardware_.AddDevice(Input("line", "Line In", {1}));
  hardware_.SetDefaultDevice(Scope::kInput, line);

  // The device without a UID is counted but has no index: "usb" is 0 and "line" is 1.
  EXPECT_EQ(3u, CountAudioInputDevices());
  uint32_t id = 0;
  char identifier[260];
  char name[260];
  ASSERT_TRUE(GetAudioInputDevice(1, &id, identifier, name));
  EXPECT_EQ(line, id);
  EXPECT_STREQ("line", identifier);
  EXPECT_STREQ("Line In", name);
  EXPECT_FALSE(GetAudioInputDevice(-1, &id, identifier, name));
  EXPECT_STREQ("", identifier);
  EXPECT_FALSE(GetAudioInputDevice(2, &id, identifier, name));

  int32_t index = -5;
  EXPECT_TRUE(FindAudioInputDevice("USB Mic", &index, &id));
  EXPECT_EQ(0, index);
  EXPECT_EQ(usb, id);
  EXPECT_FALSE(FindAudioInputDevice("usb mic", &index, &id));  // case matters here
  EXPECT_FALSE(FindAudioInputDevice("", &index, &id));
  EXPECT_FALSE(FindAudioInputDevice("Hidden", &index, &id));

  EXPECT_TRUE(FindAudioInputDeviceById(line, &index, identifier, name));
  EXPECT_EQ(1, index);
  // Its id is valid and it has an input stream, yet without a UID it has no index to report.
  EXPECT_FALSE(FindAudioInputDeviceById(nameless, &index, identifier, name));
  EXPECT_EQ(-1, index);
  EXPECT_TRUE(GetDefaultAudioInputDevice(&index, identifier));
  EXPECT_EQ(1, index);
  EXPECT_STREQ("line", identifier);
}

TEST_F(SoundDevicesTest, ResolvesAndNormalizesRecordDevices) {
  hardware_.AddDevice(Input("mono", "Mono", {1}));
  hardware_.AddDevice(Input("stereo", "Stereo", {2}));
  struct Case {
    const char* text;
    int32_t channel;
    int32_t index, first, second;
  };
  // Each row gives the text and channel asked for, then the expected device index, first and
  // second channel. Channel 5 does not exist on the stereo device and falls back to 0; unmatched
  // text gives the default record whatever the channel.
  const Case cases[] = {
      {"stereo", 0, 1, 0, 1}, {"Stereo", 1, 1, 1, 0},   {"stereo", 5, 1, 0, 1},
      {"mono", 0, 0, 0, 0},   {"nothing", 0, -1, 0, 0}, {"", 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    LSoundRecordDevice record = ResolveRecordDevice(c.text, c.channel);
    EXPECT_EQ(c.index, record.deviceIndex) << c.text << " " << c.channel;
    EXPECT_EQ(c.first, record.firstChannel) << c.text << " " << c.channel;
    EXPECT_EQ(c.second, record.secondChannel) << c.text << " " << c.channel;
  }
  LSoundRecordDevice existing{1, 1, 0};
  LSoundRecordDevice kept = NormalizeRecordDevice(existing);
  EXPECT_EQ(1, kept.deviceIndex);
  EXPECT_EQ(1, kept.firstChannel);
  // Two devices exist, so index 2 names none and the record returns to the default.
  LSoundRecordDevice gone = NormalizeRecordDevice(LSoundRecordDevice{2, 1, 0});
  EXPECT_EQ(-1, gone.deviceIndex);
  EXPECT_EQ(0, gone.firstChannel);
  EXPECT_EQ(0, gone.secondChannel);
}

TEST_F(SoundDevicesTest, ChoosesTheInputRateFromTheListedRanges) {
  VirtualDeviceConfig config = Input("mic", "Mic", {1});
  config.nominalRateHz = 44100;
  // Each range is a single rate, so its minimum is the rate that gets chosen.
  config.availableRates = {{8000, 8000}, {44100, 44100}, {48000, 48000}};
  hardware_.AddDevice(config);
  VirtualDeviceConfig unlisted = Input("plain", "Plain", {1});
  unlisted.nominalRateHz = 32000;
  hardware_.AddDevice(unlisted);

  LSoundRecordDevice mic{0, 0, 0};
  EXPECT_EQ(44100u, GetInputNominalRate(mic));
  // 8000 is below 22050, so 44100 is the first that suffices; nothing reaches 96000, so the last
  // range is taken.
  EXPECT_EQ(44100u, ChooseInputSampleRate(mic, 22050));
  EXPECT_EQ(48000u, ChooseInputSampleRate(mic, 96000));
  EXPECT_EQ(8000u, ChooseInputSampleRate(mic, 8000));
  // The default input (-1) is the first input device.
  EXPECT_EQ(8000u, ChooseInputSampleRate(LSoundRecordDevice{-1, 0, 0}, 1));
  // No ranges are set for this device, so its current rate stands, whatever was wanted.
  EXPECT_EQ(32000u, ChooseInputSampleRate(LSoundRecordDevice{1, 0, 0}, 44100));
}

TEST_F(SoundDevicesTest, SetsTheInputRateOnlyWhereTheDeviceAllows) {
  VirtualDeviceConfig fixed = Input("fixed", "Fixed", {1});
  VirtualDeviceConfig settable = Input("settable", "Settable", {1});
  settable.rateSettable = true;
  VirtualDeviceConfig failing = Input("failing", "Failing", {1});
  failing.rateSettable = true;
  failing.rateSetFails = true;
  hardware_.AddDevice(fixed);
  hardware_.AddDevice(settable);
  hardware_.AddDevice(failing);

  EXPECT_EQ(44100u, SetInputNominalRate(LSoundRecordDevice{0, 0, 0}, 48000));
  EXPECT_EQ(48000u, SetInputNominalRate(LSoundRecordDevice{1, 0, 0}, 48000));
  EXPECT_EQ(48000u, GetInputNominalRate(LSoundRecordDevice{1, 0, 0}));
  // A set call that fails leaves the device where it was, and that is what is reported.
  EXPECT_EQ(44100u, SetInputNominalRate(LSoundRecordDevice{2, 0, 0}, 48000));
  // Asking for the current rate returns at once, before the check whether the device allows
  // changes.
  EXPECT_EQ(44100u, SetInputNominalRate(LSoundRecordDevice{0, 0, 0}, 44100));
}

TEST_F(SoundDevicesTest, KeepsInputGainsPerDeviceAndChannel) {
  hardware_.AddDevice(Input("a", "A", {2}));
  hardware_.AddDevice(Input("b", "B", {1}));
  const LSoundRecordDevice a0{0, 0, 1};
  const LSoundRecordDevice a1{0, 1, 0};
  const LSoundRecordDevice b0{1, 0, 0};
  EXPECT_EQ(0, GetInputGain(a0));
  SetInputGain(a1, -12);
  SetInputGain(b0, 6);
  // A second gain for the same device and channel replaces the first.
  SetInputGain(b0, 9);
  EXPECT_EQ(0, GetInputGain(a0));
  EXPECT_EQ(-12, GetInputGain(a1));
  EXPECT_EQ(9, GetInputGain(b0));
  // The default input is the first input device, so it shares that device's entries.
  EXPECT_EQ(-12, GetInputGain(LSoundRecordDevice{-1, 1, 0}));
}

// Records what the fillers do to the pull-downs.
class RecordingPullDowns : public LPullDownWindow {
 public:
  void PullDownDeleteAllItems(int32_t control) override {
    log += "clear " + std::to_string(control) + ";";
  }
  uint32_t PullDownAddItem(int32_t control, const char* title) override {
    log += "add " + std::to_string(control) + " " + title + ";";
    return 0;
  }
  void SelectPullDownItem(int32_t control, int32_t index) override {
    log += "select " + std::to_string(control) + " " + std::to_string(index) + ";";
    // The selection is kept because FillInputChannelList reads it back to find the device.
    if (control == deviceControl)
      deviceSelection = index;
  }
  int32_t GetPullDownSelection(int32_t control) override {
    return control == deviceControl ? deviceSelection : -1;
  }
  void RedrawControl(int32_t control) override { log += "redraw " + std::to_string(control) + ";"; }

  static constexpr int32_t deviceControl = 10;
  int32_t deviceSelection = -1;
  std::string log;
};

TEST_F(SoundDevicesTest, FillsTheDockDialogPullDowns) {
  hardware_.AddDevice(Input("mono", "Mono", {1}));
  hardware_.AddDevice(Input("quiet", "", {1}));
  hardware_.AddDevice(Input("stereo", "Stereo", {2}, {"Mic"}));
  RecordingPullDowns window;
  // Control 11 is selected twice: first item 0 by the channel fill itself, then item 1 from
  // firstChannel.
  FillInputDeviceLists(window, RecordingPullDowns::deviceControl, 11, LSoundRecordDevice{2, 1, 0});
  EXPECT_EQ(
      "clear 10;add 10 Mono;add 10 Stereo;select 10 2;"
      "clear 11;add 11 Mic (Channel 1);add 11 Channel 2;select 11 0;redraw 11;select 11 1;",
      window.log);

  window.log.clear();
  window.deviceSelection = -1;  // nothing chosen: the channel list offers "Default"
  FillInputChannelList(window, RecordingPullDowns::deviceControl, 11);
  EXPECT_EQ("clear 11;add 11 Default;select 11 0;redraw 11;", window.log);
}

}  // namespace
