/*
 * Checks model recognition, the lookups by key, the default maps and the button names against
 * virtual controllers, so no hardware is needed. The recognition tests plug a described device
 * into the virtual HID layer, run the real enumeration or search, and compare the resulting model
 * key. The expected values fix the order of the factory table as well as its single rules, so a
 * reordered or loosened rule shows up here as a wrong key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controllers/device/model_factories.h"
#include "controllers/models/controller_action.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using tarvel::test::VirtualControllers;

// What enumeration makes of one plugged device: its model key, "" for none.
std::string Recognise(VirtualControllers& v, const hid::DeviceInfo& info, bool hubPresent) {
  // The hub has to be present before enumeration starts, because the vDictate and vP-1 rules ask
  // for it while they match.
  if (hubPresent)
    v.hid.AddUsbDevice(0x058F, 0x9254);
  v.hid.Plug(info);
  std::vector<std::unique_ptr<LInpDevDevice>> found = EnumerateHidDevices();
  if (found.empty())
    return "";
  // An EXPECT, because GoogleTest's fatal ASSERT macros can't be used in a function that returns a
  // value.
  EXPECT_EQ(1u, found.size());
  return found[0]->Record().key;
}

TEST(ModelFactoriesTest, EachMatchRuleInSearchOrder) {
  using V = VirtualControllers;
  struct Case {
    const char* name;
    hid::DeviceInfo info;
    bool hub;
    // From 0 up, a virtual SpeechMike is plugged with this model number, and `info` and `hub` are
    // not used.
    int speechMikeReply;  // -1: a plain device
    const char* key;
  };
  // Several neighbours differ in one property only, to show what the rule hangs on: the product
  // string, the hub, the version or the usage. "Pedivo USB Footpedal 2" proves that the whole
  // string is compared, not its beginning.
  const Case cases[] = {
      {"Pedivo string", V::Info(0x05F3, 0x00FF, "p", "Pedivo USB Footpedal"), false, -1,
       "PedivoUSBFootPedalFPPVUSB2"},
      {"other string", V::Info(0x05F3, 0x00FF, "p", "Pedivo USB Footpedal 2"), false, -1,
       "VECInfinityINUSB"},
      {"00F6 any string", V::Info(0x05F3, 0x00F6, "p", "Anything"), false, -1,
       "PedivoUSBFootPedalFPPVUSB2"},
      {"DR-1000", V::Info(0x07B4, 0x0216, "p"), false, -1, "OlympusDirectrecDR1000"},
      {"RS-27", V::Info(0x07B4, 0x0218, "p"), false, -1, "OlympusFootSwitchRS27USB"},
      {"2320", V::Info(0x0911, 0x1844, "p"), false, -1, "PhilipsFootControl2320"},
      {"3200", {}, false, 3200, "PhilipsSpeechMikePro3200"},
      {"3210", {}, false, 3210, "PhilipsSpeechMikeClassic3210"},
      {"5260", {}, false, 5260, "PhilipsSpeechMikeClassic5260"},
      {"5262", {}, false, 5262, "PhilipsSpeechMikeClassic5262"},
      {"5272", {}, false, 5272, "PhilipsSpeechMikeClassicPlus5272"},
      {"5274", {}, false, 5274, "PhilipsSpeechMikePro5274"},
      {"5276", {}, false, 5276, "PhilipsSpeechMikeProPlus5276"},
      {"unknown reply", {}, false, 1234, "PhilipsSpeechMikeGenericUSB"},
      {"no reply", {}, false, 0, "PhilipsSpeechMikeGenericUSB"},
      {"explicit-only dummy", V::Info(0x074D, 0x3556, "p"), true, -1, ""},
      {"Mk I with its hub", V::Info(0x04B4, 0x5555, "p"), true, -1, "VDictateMkI"},
      {"Mk II", V::Info(0x074D, 0x3556, "p"), false, -1, "VDictateMkII"},
      {"VIS-200 0x1010", V::Info(0x05F3, 0x00FD, "p", "", 0x1010), false, -1, "VECVIS200"},
      {"VIS-200 other version", V::Info(0x05F3, 0x00FD, "p", "", 0x1000), false, -1, ""},
      {"vP-1 without hub", V::Info(0x04B4, 0x5555, "p"), false, -1, "VPedalVP1USB"},
      {"vP-4 usage 5", V::Info(0x0451, 0x16B4, "p", "", 0x100, 1, 5), false, -1,
       "VPedalVP4MKIIUSB"},
      {"vP-4 other usage", V::Info(0x0451, 0x16B4, "p", "", 0x100, 1, 4), false, -1, ""},
      {"a pointer", V::Info(0x05F3, 0x00FF, "p", "", 0x100, 1, 1), false, -1, ""},
      {"unknown", V::Info(0x1234, 0x5678, "p"), false, -1, ""},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that a device or hub plugged for one case doesn't count in the
    // next.
    VirtualControllers v;
    std::string key;
    if (c.speechMikeReply >= 0) {
      v.PlugSpeechMike("p", c.speechMikeReply);
      std::vector<std::unique_ptr<LInpDevDevice>> found = EnumerateHidDevices();
      ASSERT_EQ(1u, found.size()) << c.name;
      key = found[0]->Record().key;
      // A missing and an unknown model number both end at the generic model, which must still
      // offer its 13 buttons.
      if (c.speechMikeReply == 0 || c.speechMikeReply == 1234) {
        EXPECT_EQ(13u, found[0]->ButtonCount()) << c.name;
      }
    } else {
      key = Recognise(v, c.info, c.hub);
    }
    EXPECT_EQ(c.key, key) << c.name;
  }
}

TEST(ModelFactoriesTest, TheExplicitOnlyDummyIsFoundFirstWhenExplicitModelsAreAllowed) {
  VirtualControllers v;
  v.hid.AddUsbDevice(0x058F, 0x9254);
  v.hid.Plug(VirtualControllers::Info(0x074D, 0x3556, "p"));
  std::unique_ptr<LInpDevDevice> probe = MakeGenericProbe("p");
  // The same steps as in enumeration: the rules need the identity that opening fetches, and they
  // work on the closed probe.
  ASSERT_TRUE(probe->Open(true, true));
  probe->Close();
  // Null although a device matched: the search stops at the dummy and doesn't try the rules after
  // it. The second call differs only in the flag.
  EXPECT_EQ(nullptr, FindModelFactoryAndCreate(*probe, false));
  std::unique_ptr<LInpDevDevice> dummy = FindModelFactoryAndCreate(*probe, true);
  ASSERT_NE(nullptr, dummy);
  EXPECT_STREQ("VDictateMkIDummy", dummy->Record().key);
  // Creation knows only the model, so the path shows that the probe's identity was copied over.
  EXPECT_STREQ("p", dummy->PathText());
  // The generic probe never takes a device's keyboard away.
  EXPECT_FALSE(v.hid.GrabbedForTesting("p"));
}

TEST(ModelFactoriesTest, LookupsOfActionsModelsAndDefaultMaps) {
  // The lower-case "play" shows that action keys are case-sensitive.
  for (const char* key : {"", "Pause", "play"})
    EXPECT_EQ(nullptr, FindControllerAction(key)) << key;
  const ControllerAction* play = FindControllerAction("Play");
  ASSERT_NE(nullptr, play);
  EXPECT_EQ(1u, play->pressId);
  EXPECT_EQ(2u, play->releaseId);
  EXPECT_TRUE(play->tapLock);

  // An empty key and two keys that no factory has all give the same unconfigured holder, so
  // callers get an object rather than null.
  for (const char* key : {"", "Custom", "NoSuchModel"}) {
    std::unique_ptr<LInpDevDevice> holder = FindModelByKey(key);
    EXPECT_STREQ("None", holder->Record().name) << key;
    EXPECT_FALSE(holder->Record().IsConfigured()) << key;
  }

  std::unique_ptr<LInpDevDevice> vis = FindModelByKey("VECVIS200");
  ASSERT_TRUE(ApplyDefaultMap(vis.get()));
  ASSERT_EQ(15u, vis->commandMap.size());
  // "FF" at index 2 is reached only if the model's list holds empty strings, not null pointers,
  // for buttons 0 and 1, since a null would end the copying there.
  const char* expected[15] = {"", "", "FF", "", "Stop", "Play", "Rew", "",
                              "", "", "",   "", "",     "",     ""};
  for (size_t i = 0; i < 15; ++i) {
    // An entry without data and one with an empty string both count as no action.
    const char* text = vis->commandMap[i].data ? vis->commandMap[i].data : "";
    EXPECT_STREQ(expected[i], text) << i;
  }

  // The generic probe has no default map and no buttons, so the two entries set beforehand must be
  // gone after the call, not just emptied.
  std::unique_ptr<LInpDevDevice> probe = MakeGenericProbe("p");
  probe->commandMap.resize(2);
  probe->commandMap[0].AssignCString("Play");
  EXPECT_FALSE(ApplyDefaultMap(probe.get()));
  EXPECT_TRUE(probe->commandMap.empty());
}

TEST(ModelFactoriesTest, ButtonNames) {
  struct Case {
    ControllerModel model;
    uint64_t index;
    const char* name;
  };
  // The VIS-200's programmable buttons start at index 7, so index 14 is number 14 - 6 = 8. Index 9
  // of the 5260 has no name and must give an empty string.
  const Case cases[] = {
      {ControllerModel::kSpeechMikeClassic5260, 0, "Switch: Fast forward"},
      {ControllerModel::kSpeechMikeClassic5260, 4, "Instruction"},
      {ControllerModel::kSpeechMikeClassic5260, 9, ""},
      {ControllerModel::kVecVis200, 7, "Programmable button 1"},
      {ControllerModel::kVecVis200, 14, "Programmable button 8"},
      {ControllerModel::kVecVis200, 3, "Switch: Record"},
      {ControllerModel::kGenericUsb, 0, "Button / pedal 1"},
      {ControllerModel::kVecInfinity, 1, "Middle pedal"},
      {ControllerModel::kOlympusDr1000, 6, "Trigger"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LInpDevDevice> device = MakeModelDevice(c.model);
    // Starts as "x" so that an empty name passes only if the call really writes it.
    char name[260] = "x";
    device->ButtonName(c.index, name);
    EXPECT_STREQ(c.name, name) << ControllerModelRecordOf(c.model).key << " " << c.index;
  }
}

}  // namespace
