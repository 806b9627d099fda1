/*
 * Checks the manager's settings, tap-lock rule, rescans and status reports. The tap-lock and
 * status tests call OnButtonsChanged and OnNotifyData directly with made-up masks and changes, so
 * they need no main loop. The rescan and reopening tests plug virtual controllers and run the loop
 * until the queued changes reach the listener. The recording classes turn each report into a
 * string, so one comparison checks both content and order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controllers/device/model_factories.h"
#include "controllers/manager/inp_dev_manager_impl.h"
#include "core/settings/settings_registry.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/virtual_controllers_for_testing.h"

namespace {

using tarvel::test::RunMainLoopFor;
using tarvel::test::RunMainLoopUntil;
using tarvel::test::VirtualControllers;
using Log = std::vector<std::string>;

// The listener's reports, in order.
class RecordingListener : public LInpDevManagerListener {
 public:
  void OnNewController() override { log.push_back("new"); }
  void OnControllerArrived() override { log.push_back("ok"); }
  void OnControllerRemoved() override { log.push_back("lost"); }
  void OnControllerStateChanged() override { log.push_back("error"); }
  void OnAction(int action) override { log.push_back("action " + std::to_string(action)); }
  Log log;
};

// A manager that records each action with its held time ("2:800").
class RecordingManager : public LInpDevManagerImpl {
 public:
  Log actions;

 protected:
  // The base class drops the held time, so it is recorded here before the action is passed on.
  void SendAction(uint64_t actionId, uint32_t heldMs) override {
    actions.push_back(std::to_string(actionId) + ":" + std::to_string(heldMs));
    LInpDevManagerImpl::SendAction(actionId, heldMs);
  }
};

// Takes effect only for managers made or loaded afterwards, since they read the settings at those
// points.
void SetTapLock(const char* enabled, const char* timeOutMs) {
  SettingsRegistry::SetUserString("InputDevice", "TapLockEnabled", enabled);
  SettingsRegistry::SetUserString("InputDevice", "TapLockTimeOutMS", timeOutMs);
}

TEST(InpDevManagerTest, TapLockRule) {
  struct Step {
    uint32_t timeMs;
    // Bit i stands for entry i of the command map.
    uint64_t mask;
  };
  struct Case {
    const char* name;
    const char* tapLock;
    const char* timeOut;
    const char* model;
    std::vector<const char*> map;  // empty: the model's default map
    std::vector<Step> steps;
    // Each entry is the action id and the held time. For a press that time is the clock value,
    // because no earlier press is recorded.
    Log actions;
  };
  // In the second case Play goes down at 1000 and up at 1200: 200 ms is within 499, so no release
  // is sent. The press at 2000 gives "1:2000", and its release after 800 ms gives "2:800". In the
  // first case the time-out of 0 suppresses Play's release after 100 ms, and the 2 in "2:2000"
  // comes from pressing Stop, whose press id equals Play's release id.
  const std::vector<Case> cases = {
      {"time-out 0 keeps playing",
       "1",
       "0",
       "VECInfinityINUSB",
       {"Play", "Stop", "Rew"},
       {{1000, 0b001}, {1100, 0}, {2000, 0b010}, {2100, 0}},
       {"1:1000", "2:2000"}},
      {"time-out 500",
       "1",
       "500",
       "VECInfinityINUSB",
       {"Play", "Stop", "Rew"},
       {{1000, 0b001}, {1200, 0}, {2000, 0b001}, {2800, 0}},
       {"1:1000", "1:2000", "2:800"}},
      {"tap lock off",
       "0",
       "500",
       "VECInfinityINUSB",
       {"Play", "Stop", "Rew"},
       {{1000, 0b001}, {1100, 0}, {1200, 0b100}, {1250, 0}},
       {"1:1000", "2:100", "3:1200", "4:50"}},
      {"two presses in index order",
       "0",
       "0",
       "VECInfinityINUSB",
       {"Play", "Stop", "Rew"},
       {{1000, 0b101}},
       {"1:1000", "3:1000"}},
      {"the release before the press",
       "0",
       "0",
       "VECInfinityINUSB",
       {"Play", "Stop", "Rew"},
       {{1000, 0b001}, {1500, 0b100}},
       {"1:1000", "2:500", "3:1500"}},
      {"a switch position sends no release",
       "0",
       "0",
       "VECVIS200",
       {},
       {{1000, 1u << 5}, {1300, 0}, {1400, 1u << 2}, {1500, 0}},
       {"1:1000", "5:1400", "6:100"}},
      {"held across the wrap",
       "0",
       "0",
       "VECInfinityINUSB",
       {"Play", "Stop", "Rew"},
       {{0xFFFFFF00u, 0b001}, {0x100, 0}},
       {"1:4294967040", "2:511"}},
      {"a map of another length",
       "0",
       "0",
       "VECInfinityINUSB",
       {"Play", "Stop"},
       {{1000, 0b001}, {1100, 0}},
       {}},
      {"unknown and empty entries",
       "0",
       "0",
       "VECInfinityINUSB",
       {"Pause", "", "JumpBack"},
       {{1000, 0b111}, {1100, 0}},
       {"7:1000"}},
  };
  for (const Case& c : cases) {
    // Written before the manager is made, because its constructor reads the settings.
    SetTapLock(c.tapLock, c.timeOut);
    uint32_t now = 0;
    // The lambda refers to now, so each step moves the clock by assigning it; now is declared
    // first and so outlives the guard.
    ScopedRestore clock = LInpDevManagerImpl::SetClockForTesting([&now] { return now; });
    RecordingManager manager;
    std::unique_ptr<LInpDevDevice> device = FindModelByKey(c.model);
    ASSERT_TRUE(ApplyDefaultMap(device.get()));
    if (!c.map.empty()) {
      // Resizing to the case's map can leave fewer entries than the model has buttons. The
      // two-entry case relies on this: the lengths differ, so its presses give no action.
      device->commandMap.resize(c.map.size());
      for (size_t i = 0; i < c.map.size(); ++i)
        device->commandMap[i].AssignCString(c.map[i]);
    }
    manager.SetCurrentDeviceForTesting(std::move(device));
    uint64_t previous = 0;
    for (const Step& step : c.steps) {
      // The clock is moved before the change is sent, as the manager reads it once per call.
      now = step.timeMs;
      manager.OnButtonsChanged(previous, step.mask);
      previous = step.mask;
    }
    EXPECT_EQ(c.actions, manager.actions) << c.name;
  }
}

// Pins the different defaults: Enabled is on when missing or empty, TapLockEnabled is off then,
// and for both any text other than "0" counts as on, such as "yes" and "x" in the last row.
TEST(InpDevManagerTest, SettingsDefaultsAndTexts) {
  struct Case {
    const char* enabled;  // null: missing
    const char* tapLock;
    const char* timeOut;
    bool isEnabled;
    bool isTapLock;
    uint32_t timeOutMs;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true, false, 0}, {"0", "", "", false, false, 0},
      {"1", "1", "750", true, true, 750},          {"", "0", "20", true, false, 20},
      {"yes", "x", nullptr, true, true, 0},
  };
  for (const Case& c : cases) {
    // Clears what the previous case wrote, so that a null here really is a missing value.
    SettingsRegistry::DeleteKeyTree(kSettingsCurrentUser, "InputDevice");
    for (auto [name, value] :
         {std::pair{"Enabled", c.enabled}, std::pair{"TapLockEnabled", c.tapLock},
          std::pair{"TapLockTimeOutMS", c.timeOut}}) {
      if (value)
        SettingsRegistry::SetUserString("InputDevice", name, value);
    }
    LInpDevManagerImpl manager;
    EXPECT_EQ(c.isEnabled, manager.Enabled());
    EXPECT_EQ(c.isTapLock, manager.TapLockEnabled());
    EXPECT_EQ(c.timeOutMs, manager.TapLockTimeOutMs());
  }
}

// Neither key yields a configured model, so LoadSettings keeps the holder and goes on to Rescan.
// The text must stay "Not configured" there and after Detach, although both close the holder.
TEST(InpDevManagerTest, AnUnknownOrCustomKeyKeepsTheNoneHolder) {
  VirtualControllers v;
  for (const char* key : {"Custom", "NoSuchPedal"}) {
    SettingsRegistry::SetUserString("InputDevice/1/", "Device", key);
    RecordingListener listener;
    LInpDevManagerImpl manager;
    manager.LoadSettings(&listener);
    EXPECT_FALSE(manager.CurrentDevice().Record().IsConfigured()) << key;
    EXPECT_STREQ("Not configured", manager.CurrentDevice().Status().text) << key;
    manager.Detach();
    EXPECT_STREQ("Not configured", manager.CurrentDevice().Status().text) << key;
  }
}

TEST(InpDevManagerTest, RescanTellsOfANewControllerOnceAndOnlyWhileNothingIsConfigured) {
  VirtualControllers v;
  v.hid.Plug(VirtualControllers::VecInfinity("1-1:1.0"));
  RecordingListener listener;
  LInpDevManagerImpl manager;
  manager.LoadSettings(&listener);
  // LoadSettings itself gives this first report, because it ends in Rescan when nothing is
  // configured.
  EXPECT_EQ(Log{"new"}, listener.log);
  ASSERT_EQ(1u, manager.Devices().size());
  // The controller is now in the previous list, so it is known and not reported again.
  manager.Rescan();
  EXPECT_EQ(Log{"new"}, listener.log);
  // A second controller of another kind: only this one is new, which adds one entry.
  v.hid.Plug(VirtualControllers::Info(0x07B4, 0x0218, "1-4:1.0"));
  manager.Rescan();
  EXPECT_EQ((Log{"new", "new"}), listener.log);

  // Configured: a further pedal is no news.
  std::unique_ptr<LInpDevDevice> configured = FindModelByKey("OlympusFootSwitchRS27USB");
  configured->SetPath("1-4:1.0");
  ASSERT_TRUE(ApplyDefaultMap(configured.get()));
  // Saving makes this the configured device that the next LoadSettings finds.
  configured->SaveButtonSettings();
  // Emptied so that the check below sees only what happens once a controller is configured.
  listener.log.clear();
  manager.LoadSettings(&listener);
  v.hid.Plug(VirtualControllers::Info(0x0911, 0x1844, "1-5:1.0"));
  manager.Rescan();
  // The status change is queued and reaches the listener only while the main loop runs. The log
  // must then hold the arrival alone, with no "new" for the pedal just plugged.
  ASSERT_TRUE(RunMainLoopUntil([&] { return !listener.log.empty(); }));
  EXPECT_EQ(Log{"ok"}, listener.log);
  EXPECT_STREQ("OlympusFootSwitchRS27USB", manager.CurrentDevice().Record().key);
  manager.Detach();
}

TEST(InpDevManagerTest, AConfiguredAbsentDeviceReopensAfterAnArrival) {
  VirtualControllers v;
  std::unique_ptr<LInpDevDevice> configured = FindModelByKey("VECInfinityINUSB");
  // The saved path names a port where nothing is plugged.
  configured->SetPath("1-2:1.0");
  ASSERT_TRUE(ApplyDefaultMap(configured.get()));
  configured->SaveButtonSettings();
  RecordingListener listener;
  LInpDevManagerImpl manager;
  manager.LoadSettings(&listener);
  EXPECT_EQ(kInpDevNotDetected, manager.CurrentDevice().Status().code);
  // Gives queued changes time to arrive: a controller that was absent from the start shows in the
  // status but is not reported as removed.
  RunMainLoopFor(50);
  EXPECT_TRUE(listener.log.empty());

  // Re-plugged into another port: the rescan finds it by its model and takes its path.
  auto plugged = v.hid.Plug(VirtualControllers::VecInfinity("1-3:1.0"));
  manager.Rescan();
  ASSERT_TRUE(RunMainLoopUntil([&] { return listener.log == Log{"ok"}; }));
  // The saved path could not be opened, so the device has taken the path of the plugged one.
  EXPECT_STREQ("1-3:1.0", manager.CurrentDevice().PathText());
  // This input presses the button that the model's default map gives to Play, hence action 1.
  plugged->Feed({0x02});
  ASSERT_TRUE(RunMainLoopUntil([&] { return listener.log.size() == 2; }));
  EXPECT_EQ((Log{"ok", "action 1"}), listener.log);
  v.hid.Unplug(plugged);
  // Waiting for the size alone keeps the loop short; the next line checks that the third entry is
  // the removal.
  ASSERT_TRUE(RunMainLoopUntil([&] { return listener.log.size() == 3; }));
  EXPECT_EQ("lost", listener.log[2]);
  manager.Detach();
}

TEST(InpDevManagerTest, StatusChangesReachOnlyTheListenerOfTheCurrentDevice) {
  RecordingListener listener;
  LInpDevManagerImpl manager;
  std::unique_ptr<LInpDevDevice> device = FindModelByKey("VECInfinityINUSB");
  ASSERT_TRUE(ApplyDefaultMap(device.get()));
  LInpDevDevice* current = device.get();
  manager.SetCurrentDeviceForTesting(std::move(device));
  // The old mask stays empty, so each bit set in mask counts as a button newly pressed by this
  // change.
  auto change = [](LInpDevDevice* d, uint32_t from, uint32_t to, uint64_t mask) {
    LInpDevStatusChange c{d, {}, {}};
    c.oldStatus.SetCode(from);
    c.newStatus.SetCode(to);
    c.newStatus.mask = mask;
    return c;
  };
  // Without a listener nothing happens.
  LInpDevStatusChange ok = change(current, kInpDevNotDetected, kInpDevOk, 0b010);
  manager.OnNotifyData(kInpDevStatusChangeCode, &ok, sizeof ok);
  manager.LoadSettings(&listener);  // nothing configured in the settings: a holder again
  // LoadSettings replaced the first device, so a new one is made current and its address taken
  // from the manager.
  manager.SetCurrentDeviceForTesting(FindModelByKey("VECInfinityINUSB"));
  LInpDevDevice* mine = &manager.CurrentDevice();
  // The map can be set after the device became current, because OnButtonsChanged reads it afresh
  // at each change.
  ASSERT_TRUE(ApplyDefaultMap(mine));
  // Drops whatever LoadSettings may have reported about controllers on the bus.
  listener.log.clear();
  // A device that is not the current one (alive, so that its address cannot be the current's).
  const std::unique_ptr<LInpDevDevice> stranger = FindModelByKey("VECInfinityINUSB");
  LInpDevStatusChange other = change(stranger.get(), kInpDevNotDetected, kInpDevOk, 0b010);
  manager.OnNotifyData(kInpDevStatusChangeCode, &other, sizeof other);
  EXPECT_TRUE(listener.log.empty());
  // The arrival with a button down gives two entries, "ok" and then "action 1". The first error
  // gives one, the repeated error none, and the loss one, so four changes make four entries.
  const LInpDevStatusChange steps[] = {
      change(mine, kInpDevNotDetected, kInpDevOk, 0b010),
      change(mine, kInpDevOk, kInpDevError, 0),
      change(mine, kInpDevError, kInpDevError, 0),
      change(mine, kInpDevError, kInpDevNotDetected, 0),
  };
  for (const LInpDevStatusChange& step : steps)
    manager.OnNotifyData(kInpDevStatusChangeCode, &step, sizeof step);
  EXPECT_EQ((Log{"ok", "action 1", "error", "lost"}), listener.log);
}

}  // namespace
