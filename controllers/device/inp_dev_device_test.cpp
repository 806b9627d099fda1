/*
 * Checks report decoding, status delivery, SpeechMike identification, indicator reports and the
 * stored button settings. Decoder tests call DecodeReport on a device that is not opened. The
 * tests of live devices plug in a virtual one, open the controller on the same path, feed reports
 * and run the main loop, without which no status change is posted and Status keeps its old value.
 * Reports captured by Written carry the report id 0 in front, so they are one byte longer than
 * what the controller class built.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controllers/device/button_settings.h"
#include "controllers/device/model_factories.h"
#include "core/settings/settings_registry.h"
#include "core/threads/queued_notify_data_handler.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using tarvel::test::RunMainLoopFor;
using tarvel::test::RunMainLoopUntil;
using tarvel::test::VirtualControllers;
using Bytes = std::vector<uint8_t>;

// The status changes a device posts, as the manager would receive them.
class ChangeRecorder : public LQueuedNotifyDataHandler {
 public:
  ~ChangeRecorder() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    ASSERT_EQ(kInpDevStatusChangeCode, code);
    ASSERT_EQ(sizeof(LInpDevStatusChange), length);
    LInpDevStatusChange change;
    std::memcpy(&change, bytes, sizeof change);
    changes.push_back(change);
  }
  // A device keeps the address of this field, not its value, so the recorder has to outlive the
  // device.
  LQueuedNotifyDataHandler* slot = this;
  std::vector<LInpDevStatusChange> changes;
};

// startMask shows whether a decoder replaces the mask or leaves it: an ignored report returns it
// unchanged.
uint64_t Decode(ControllerModel model, const Bytes& report, uint64_t startMask = 0) {
  std::unique_ptr<LInpDevDevice> device = MakeModelDevice(model);
  // Decoders are promised a full-size buffer with zeros past the report, so the short byte lists
  // are copied into one.
  uint8_t buffer[LInpDevDevice::kReportBufferSize] = {};
  std::memcpy(buffer, report.data(), report.size());
  LInpDevStatus status;
  status.mask = startMask;
  device->DecodeReport(buffer, report.size(), &status);
  return status.mask;
}

TEST(ReportDecodersTest, EachModelsBitMap) {
  struct Case {
    ControllerModel model;
    Bytes report;
    uint64_t mask;
  };
  using M = ControllerModel;
  // The kVPedalVp1 rows show a value rather than one bit per pedal: 1, 3 and 2 in byte 4 give
  // left, middle and right. The kVDictateMkI row keeps the low four bits of 0xF5, and the
  // kVDictateMkII row moves the high four of 0x90 down to 0x9.
  const Case cases[] = {
      {M::kVPedalVp1, {0, 0, 0, 0, 0x03}, 2},
      {M::kVPedalVp1, {0, 0, 0, 0, 0x02}, 4},
      {M::kVPedalVp1, {0, 0, 0, 0, 0x01}, 1},
      {M::kSpeechMikeClassic5260, {0x80, 0, 0, 0, 0, 0, 0, 0, 0x0C}, 0x3},
      {M::kSpeechMikeClassic5260, {0x80, 0, 0, 0, 0, 0, 0, 0x20, 0}, 1u << 8},  // trigger
      {M::kSpeechMikeClassic5260, {0x81, 0, 0, 0, 0, 0, 0, 0, 0x0C}, 0x5},      // ignored
      {M::kOlympusDr1000, {0x02, 0x04}, 0x3},
      {M::kOlympusDr1000, {0x1C, 0xC0}, 0x7C},
      {M::kOlympusRs27, {0, 0, 0x05}, 0x5},
      {M::kOlympusRs27, {0, 0, 0x02}, 0x2},
      {M::kPhilips2320, {0x04}, 0x1},
      {M::kVDictateMkI, {0, 0, 0, 0, 0xF5}, 0x5},
      {M::kVDictateMkII, {0x90}, 0x9},
      {M::kVecInfinity, {0x06}, 0x6},
      {M::kVPedalVp4MkII, {0, 0x05}, 0x5},
      {M::kVecVis200, {0x80}, 0x1},
      {M::kVecVis200, {0x03}, 0x40},  // bit 0 of byte 0 is not used
      {M::kVecVis200, {0, 0, 0x81}, (1u << 7) | (1u << 14)},
  };
  // Every case starts from mask 5, so the ignored 0x81 report is expected to give 5 back while the
  // others must replace it.
  for (const Case& c : cases)
    EXPECT_EQ(c.mask, Decode(c.model, c.report, 0x5)) << ControllerModelRecordOf(c.model).key;
}

TEST(ReportDecodersTest, AModelReplyReplacesTheStoredReplyAndLeavesTheMask) {
  std::unique_ptr<LInpDevDevice> device = MakeModelDevice(ControllerModel::kSpeechMikeClassic5260);
  // A short earlier reply, so that appending instead of replacing would show up.
  device->SetModelReply(Bytes{1, 2}.data(), 2);
  // The last two bytes read as 0x148C, which is 5260, the number in the model's name.
  uint8_t buffer[LInpDevDevice::kReportBufferSize] = {0x87, 0, 0, 0, 0, 0, 0, 0x14, 0x8C};
  LInpDevStatus status;
  status.mask = 0x6;
  device->DecodeReport(buffer, 9, &status);
  EXPECT_EQ(0x6u, status.mask);
  EXPECT_EQ((Bytes{0x87, 0, 0, 0, 0, 0, 0, 0x14, 0x8C}), device->ModelReply());
  LLongString text;
  device->ModelReplyText(&text);
  EXPECT_STREQ("87 00 00 00 00 00 00 14 8C", text.data);
}

// An open virtual VEC pedal reporting to a recorder.
class VirtualDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugged_ = v_.hid.Plug(VirtualControllers::VecInfinity());
    device_ = MakeModelDevice(ControllerModel::kVecInfinity);
    device_->SetPath("1-2:1.0");
    device_->SetNotifyTarget(&recorder_.slot);
    ASSERT_TRUE(device_->Open(true, true));
    // Open's own OK status arrives as the first change; it is checked and cleared so that the
    // tests count from none.
    ASSERT_TRUE(RunMainLoopUntil([&] { return recorder_.changes.size() == 1; }));
    EXPECT_EQ(kInpDevOk, recorder_.changes[0].newStatus.code);
    EXPECT_STREQ("OK", recorder_.changes[0].newStatus.text);
    EXPECT_EQ(kInpDevNotOpen, recorder_.changes[0].oldStatus.code);
    recorder_.changes.clear();
  }
  // Ends the reader and the status timer while the recorder and the virtual devices still exist.
  void TearDown() override { device_.reset(); }
  VirtualControllers v_;
  std::shared_ptr<hid::VirtualHidDevice> plugged_;
  ChangeRecorder recorder_;
  std::unique_ptr<LInpDevDevice> device_;
};

TEST_F(VirtualDeviceTest, ABurstGivesOneChangeWithTheLastMaskAndAnUnchangedMaskNothing) {
  EXPECT_TRUE(v_.hid.GrabbedForTesting("1-2:1.0"));
  // The sleep below holds the main thread, so no timer can run between the two reports. Mask 2
  // replaces the pending mask 1, and one change from 0 to 2 is left.
  plugged_->Feed({0x01});
  plugged_->Feed({0x02});
  // Both reports are read before the main loop runs the status timer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(RunMainLoopUntil([&] { return !recorder_.changes.empty(); }));
  // Gives a surplus second change time to appear before the count is checked.
  RunMainLoopFor(50);
  ASSERT_EQ(1u, recorder_.changes.size());
  EXPECT_EQ(0x2u, recorder_.changes[0].newStatus.mask);
  EXPECT_EQ(0x0u, recorder_.changes[0].oldStatus.mask);
  EXPECT_EQ(device_.get(), recorder_.changes[0].device);

  // Only byte 0 is decoded for this pedal, so 0x55 behind it leaves the mask at 2 and SubmitStatus
  // drops the equal status.
  plugged_->Feed({0x02, 0x55});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  RunMainLoopFor(50);
  EXPECT_EQ(1u, recorder_.changes.size());

  v_.hid.Unplug(plugged_);
  ASSERT_TRUE(RunMainLoopUntil([&] { return recorder_.changes.size() == 2; }));
  EXPECT_EQ(kInpDevNotDetected, recorder_.changes[1].newStatus.code);
  EXPECT_STREQ("Not detected", recorder_.changes[1].newStatus.text);
  EXPECT_EQ(kInpDevNotDetected, device_->Status().code);
  // Close sets the status directly, so no run of the main loop is needed.
  device_->Close();
  EXPECT_EQ(kInpDevNotOpen, device_->Status().code);
}

// Opening an open device again, as a cancelled properties sheet does, keeps it seized and read.
TEST_F(VirtualDeviceTest, OpeningAnOpenDeviceAgainKeepsItSeizedAndRead) {
  ASSERT_TRUE(device_->Open(true, true));
  EXPECT_TRUE(v_.hid.GrabbedForTesting("1-2:1.0")) << "the second open got the device's grab";
  plugged_->Feed({0x01});
  ASSERT_TRUE(RunMainLoopUntil([&] {
    return !recorder_.changes.empty() && recorder_.changes.back().newStatus.mask == 0x1u;
  }));
  device_->Close();
  EXPECT_FALSE(plugged_->IsOpen());
}

TEST(VirtualDeviceShortReportTest, BytesPastAShortReportReadAsZeros) {
  VirtualControllers v;
  auto plugged = v.hid.Plug(VirtualControllers::Info(0x04B4, 0x5555, "vp"));
  std::unique_ptr<LInpDevDevice> device = MakeModelDevice(ControllerModel::kVPedalVp1);
  ChangeRecorder recorder;
  device->SetPath("vp");
  device->SetNotifyTarget(&recorder.slot);
  ASSERT_TRUE(device->Open(false, true));
  plugged->Feed({0, 0, 0, 0, 0x03});
  ASSERT_TRUE(RunMainLoopUntil([&] { return device->Status().mask == 2; }));
  // Were the buffer not cleared, the old 3 would remain in byte 4 and the mask would stay at 2.
  plugged->Feed({0});  // one byte: byte 4 is no longer the earlier report's
  ASSERT_TRUE(RunMainLoopUntil([&] { return device->Status().mask == 0; }));
}

TEST(SpeechMikeTest, IdentificationAsksWithReportIdZeroAndKeepsTheReply) {
  VirtualControllers v;
  auto plugged = v.PlugSpeechMike("sm", 5260);
  std::unique_ptr<LInpDevDevice> probe = MakeGenericProbe("sm");
  // The query flag sends this generic probe through identification: a SpeechMike probe asks for
  // the model, then the path is opened again.
  ASSERT_TRUE(probe->Open(true, true));
  EXPECT_EQ((Bytes{0x87, 0, 0, 0, 0, 0, 0, 0x14, 0x8C}), probe->ModelReply());
  ASSERT_FALSE(plugged->Written().empty());
  // Ten bytes: the report id 0 and the nine-byte request starting 0x87.
  EXPECT_EQ((Bytes{0, 0x87, 0, 0, 0, 0, 0, 0, 0, 0}), plugged->Written()[0]);
  probe->Close();

  // The Air asks with 64 bytes.
  auto air = v.hid.Plug(VirtualControllers::Info(0x0911, 0x0BB8, "air", "", 0x100, 0xFFA0, 1));
  std::unique_ptr<LInpDevDevice> airProbe = MakeGenericProbe("air");
  ASSERT_TRUE(airProbe->Open(true, true));
  ASSERT_FALSE(air->Written().empty());
  Bytes expected(65, 0);
  expected[1] = 0x87;
  EXPECT_EQ(expected, air->Written()[0]);
  // No reply arrives from this virtual device; the open still succeeds after the wait and leaves
  // the reply empty.
  EXPECT_FALSE(airProbe->HasModelReply());
}

TEST(SpeechMikeTest, AFailedRequestIsStatusFive) {
  VirtualControllers v;
  auto plugged = v.PlugSpeechMike("sm", 5260);
  plugged->FailWrites(true);
  std::unique_ptr<LInpDevDevice> probe = MakeGenericProbe("sm");
  // The false comes straight from Open, while the error status needs the main loop to become
  // current.
  EXPECT_FALSE(probe->Open(true, true));
  ASSERT_TRUE(RunMainLoopUntil([&] { return probe->Status().code == kInpDevError; }));
  EXPECT_STREQ("Couldn't send request for SpeechMike model", probe->Status().text);
}

TEST(SpeechMikeTest, IndicatorReportsPerClassAndState) {
  VirtualControllers v;
  auto mike = v.PlugSpeechMike("sm", 5260);
  auto vis = v.hid.Plug(VirtualControllers::Info(0x05F3, 0x00FD, "vis", "", 0x1010));
  auto air = v.hid.Plug(VirtualControllers::Info(0x0911, 0x0BB8, "air", "", 0x100, 0xFFA0, 1));
  std::unique_ptr<LInpDevDevice> classic = MakeModelDevice(ControllerModel::kSpeechMikeClassic5260);
  std::unique_ptr<LInpDevDevice> vis200 = MakeModelDevice(ControllerModel::kVecVis200);
  std::unique_ptr<LInpDevDevice> airProbe = MakeSpeechMikeProbe(SpeechMikeKind::kAir, "air");
  classic->SetPath("sm");
  vis200->SetPath("vis");
  // Opened without the query, so no model request mixes with the indicator reports.
  ASSERT_TRUE(classic->Open(false, true));
  ASSERT_TRUE(vis200->Open(false, true));
  ASSERT_TRUE(airProbe->Open(false, true));
  struct Case {
    LInpDevDevice* device;
    hid::VirtualHidDevice* plugged;
    int state;
    bool sent;
    Bytes bytes;  // report id first, then the leading bytes; the rest are zeros
    size_t size;
  };
  // With the report id in front, the light byte sits at index 7 for the classic microphone (byte 6
  // of 9) and at index 2 for the Air one (byte 1 of 64). State 0 is sent by the SpeechMike class
  // but refused by the VIS-200.
  const Case cases[] = {
      {classic.get(), mike.get(), 0, true, {0, 0x87}, 10},
      {classic.get(), mike.get(), 1, true, {0, 0x02, 0, 0, 0, 0, 0, 0x04}, 10},
      {classic.get(), mike.get(), 2, true, {0, 0x02, 0, 0, 0, 0, 0, 0x0C}, 10},
      {classic.get(), mike.get(), 3, true, {0, 0x02}, 10},
      {classic.get(), mike.get(), 4, false, {}, 0},
      {airProbe.get(), air.get(), 1, true, {0, 0x02, 0x04}, 65},
      {airProbe.get(), air.get(), 2, true, {0, 0x02, 0x0C}, 65},
      {airProbe.get(), air.get(), 0, true, {0, 0x87}, 65},
      {vis200.get(), vis.get(), 1, true, {0, 0x02, 0x29, 0x22}, 9},
      {vis200.get(), vis.get(), 2, true, {0, 0x02, 0x29, 0x11}, 9},
      {vis200.get(), vis.get(), 3, true, {0, 0x02, 0x29, 0x00}, 9},
      {vis200.get(), vis.get(), 0, false, {}, 0},
      {vis200.get(), vis.get(), 4, false, {}, 0},
  };
  for (const Case& c : cases) {
    const size_t before = c.plugged->Written().size();
    EXPECT_EQ(c.sent, c.device->SetIndicator(c.state)) << c.device->Record().key << c.state;
    const std::vector<Bytes> written = c.plugged->Written();
    if (!c.sent) {
      EXPECT_EQ(before, written.size());
      continue;
    }
    ASSERT_EQ(before + 1, written.size());
    Bytes expected = c.bytes;
    // The cases list only the leading bytes; the zeros fill up to the whole report, id included.
    expected.resize(c.size, 0);
    EXPECT_EQ(expected, written.back()) << c.device->Record().key << " state " << c.state;
  }
  // A model without indicators.
  EXPECT_FALSE(MakeModelDevice(ControllerModel::kVecInfinity)->SetIndicator(1));
}

TEST(ButtonSettingsTest, SavedMapsLoadBackAndStaleOrOddKeysAreDropped) {
  std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
  device->SetPath("1-2:1.0");
  ASSERT_TRUE(ApplyDefaultMap(device.get()));
  // An emptied command has to come back empty, not as the default one.
  device->commandMap[1].AssignCString("");
  // Left over from another model: a key past the button count, and odd names.
  for (const char* stale : {"InputDevice/1/CommandMap/7/", "InputDevice/1/CommandMap/01/"}) {
    // The pedal has three buttons, so 7 is out of range, and 01 is not how index 1 is written.
    ASSERT_TRUE(SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, stale));
    SettingsRegistry::SetUserString(stale, "Action", "Stop");
  }
  device->SaveButtonSettings();
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "InputDevice/1/CommandMap/7"));
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "InputDevice/1/CommandMap/01"));
  char value[260] = {};
  SettingsRegistry::GetUserString("InputDevice/1/", "Device", "", value);
  EXPECT_STREQ("VECInfinityINUSB", value);
  SettingsRegistry::GetUserString("InputDevice/1/CommandMap/2/", "Action", "", value);
  EXPECT_STREQ("Rew", value);

  // Keys that are not a button's canonical index are ignored when reading.
  for (const char* odd : {"InputDevice/1/CommandMap/01/", "InputDevice/1/CommandMap/3/",
                          "InputDevice/1/CommandMap/x/"}) {
    // 3 is the first index past the last button. If 01 were taken as 1, the emptied second command
    // would load as Stop.
    ASSERT_TRUE(SettingsRegistry::CreateKeyPath(kSettingsCurrentUser, odd));
    SettingsRegistry::SetUserString(odd, "Action", "Stop");
  }
  std::unique_ptr<LInpDevDevice> loaded = FindModelByKey("VECInfinityINUSB");
  loaded->LoadButtonSettings();
  EXPECT_STREQ("1-2:1.0", loaded->PathText());
  ASSERT_EQ(3u, loaded->commandMap.size());
  const char* expected[] = {"FF", "", "Rew"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_STREQ(expected[i], loaded->commandMap[i].data ? loaded->commandMap[i].data : "") << i;
}

TEST(ButtonSettingsTest, KeyPathsAndButtonKeys) {
  EXPECT_EQ("InputDevice/1/", JoinKeyPath("InputDevice", "1"));
  EXPECT_EQ("InputDevice/1/", JoinKeyPath("InputDevice/", "1/"));
  EXPECT_EQ("/1/", JoinKeyPath("", "1"));
  // Starts at a value that no key below gives, so the zero proves that the index was written.
  unsigned long index = 99;
  EXPECT_TRUE(ParseButtonKey("0", 3, &index));
  EXPECT_EQ(0u, index);
  EXPECT_TRUE(ParseButtonKey("2", 3, &index));
  // With a count of 3 the key 3 is already too large, and the others are empty, signed, padded or
  // not wholly digits.
  for (const char* bad : {"", "01", "3", "-1", "1x", "+1"})
    EXPECT_FALSE(ParseButtonKey(bad, 3, &index)) << bad;
}

}  // namespace
