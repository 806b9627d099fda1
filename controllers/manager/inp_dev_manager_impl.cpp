/*
 * Runs the configured controller and turns its status changes into listener calls. LoadSettings
 * picks the device from the registry and goes on to Rescan when none is configured or it is not
 * open; Rescan compares the bus with the previous list and reopens a current device that is not
 * OK. Status changes come through the queued handler to OnNotifyData, which reports them and
 * passes the button masks to OnButtonsChanged, where buttons become action ids for SendAction.
 * listener_ gates the reports: none are made before LoadSettings or after Detach.
 */
#include "controllers/manager/inp_dev_manager_impl.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "controllers/device/button_settings.h"
#include "controllers/device/model_factories.h"
#include "controllers/models/controller_action.h"
#include "core/settings/settings_registry.h"
#include "core/text/utf.h"
#include "gui/byid/window_services.h"
#include "gui/status/status_bar.h"
#include "platform/check/check.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace {

// Seconds are widened to 64 bits before the multiplication; the cut to 32 bits then makes the
// value wrap about every 49.7 days.
uint32_t WallClockMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                               static_cast<uint64_t>(now.tv_usec) / 1000);
}

// Returned by reference so that SetClockForTesting can swap the clock in place.
LInpDevManagerImpl::Clock& ClockInUse() {
  static LInpDevManagerImpl::Clock clock = WallClockMs;
  return clock;
}

// The time from `pressed` to `now` on the wrapping 32-bit clock.
uint32_t HeldMs(uint32_t now, uint32_t pressed) {
  return now >= pressed ? now - pressed : now + (0xFFFFFFFFu - pressed);
}

// An entry without text reads as "", so callers can test key[0] without a null check.
const char* ActionKeyOf(const LLongString& entry) {
  return entry.data ? entry.data : "";
}

}  // namespace

// The holder comes first: the other methods dereference current_ without a check, so it must not
// be null before destruction.
LInpDevManagerImpl::LInpDevManagerImpl() : current_(MakeDeviceHolder()) {
  ReadSettings();
}

const LGuiIcon& LInpDevManagerImpl::StateIcon(int state) {
  static constexpr int kIds[] = {kIconDisabled, kIconOk, kIconNotDetected, kIconOther};
  // The pictures come from the program's picture source; without one the parts show text only.
  if (!iconsLoaded_[state]) {
    // Set before the load, so a picture that fails to load is not tried again at each status
    // update.
    iconsLoaded_[state] = true;
    (void)icons_[state].LoadResourceId(kIds[state]);
  }
  return icons_[state];
}

LInpDevManagerImpl::~LInpDevManagerImpl() {
  // The explicit order takes the devices down while the members declared after them, such as
  // pressTimes_, still exist.
  DestroyNotify();
  notifications_.Stop();
  current_.reset();
  devices_.clear();
}

void LInpDevManagerImpl::ReadSettings() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kInputDeviceSection, "Enabled", "", value);
  // On unless the value is exactly "0": a missing or empty setting leaves the controllers enabled.
  enabled_ = std::strcmp(value, "0") != 0;
  SettingsRegistry::GetUserString(kInputDeviceSection, "TapLockEnabled", "", value);
  // The opposite default: a missing or empty value is off, and other text than "0" is on.
  tapLockEnabled_ = value[0] && std::strcmp(value, "0") != 0;
  tapLockTimeOutMs_ = static_cast<uint32_t>(
      SettingsRegistry::GetUserInt(kInputDeviceSection, "TapLockTimeOutMS", 0));
}

// Zeroes a press time for each button; 0 stands for a button with no press recorded.
void LInpDevManagerImpl::SizePressTimes() {
  pressTimes_.assign(current_->ButtonCount(), 0);
}

void LInpDevManagerImpl::Stop() {
  notifications_.Stop();
  Detach();
}

void LInpDevManagerImpl::LoadSettings(LInpDevManagerListener* listener) {
  // Drops the configured device before the settings are read, so a disabled or unknown controller
  // leaves the holder current.
  if (current_->Record().IsConfigured()) {
    current_ = MakeDeviceHolder();
    pressTimes_.clear();
  }
  // Set before Rescan below, which may already report new controllers.
  listener_ = listener;
  ReadSettings();
  char key[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(ConfiguredDeviceKey().c_str(), "Device", "", key);
  if (enabled_ && key[0]) {
    std::unique_ptr<LInpDevDevice> device = FindModelByKey(key);
    // A key that matches no usable model gives an unconfigured device here, which is discarded in
    // favour of the holder.
    if (device->Record().IsConfigured()) {
      (void)device->Prepare();
      device->LoadButtonSettings();
      current_ = std::move(device);
      pressTimes_.assign(current_->ButtonCount(), 0);
      // The device gets the address of the handler_ member, not its value, so the manager must
      // stay at one address while the device can post.
      current_->SetNotifyTarget(&handler_);
      if (current_->Status().code != kInpDevNotOpen)
        return;
    }
  }
  Rescan();
}

// Lists the bus again, reports controllers that the previous list lacked while nothing is
// configured, and otherwise tries to reopen a current device that is not OK. A working device is
// left open and untouched.
void LInpDevManagerImpl::Rescan() {
  // The old list stays alive to the end of the method, since IsSameDevice compares against its
  // devices.
  std::vector<std::unique_ptr<LInpDevDevice>> old = std::move(devices_);
  devices_ = EnumerateHidDevices();
  const bool currentOk = current_->Status().code == kInpDevOk;
  const bool nothingConfigured = !current_->Record().IsConfigured();
  std::string candidate;
  for (const std::unique_ptr<LInpDevDevice>& device : devices_) {
    bool known = false;
    for (const std::unique_ptr<LInpDevDevice>& before : old)
      known = known || device->IsSameDevice(*before);
    if (enabled_ && nothingConfigured) {
      if (!known && listener_)
        listener_->OnNewController();
    } else if (!currentOk && std::strcmp(device->Record().key, current_->Record().key) == 0 &&
               current_->Record().interface == ControllerModelRecord::kInterfaceUsb) {
      // Matched by model key, not by path, so a controller moved to another port is found. With
      // several of one model, the last listed wins.
      candidate = device->PathText();
    }
  }
  if (!currentOk) {
    current_->Close();
    // The stored path is tried first; only if that fails does the device take the candidate's path
    // and try once more.
    if (!candidate.empty() && !current_->Open(true, true)) {
      current_->SetPath(candidate.c_str());
      (void)current_->Open(true, true);
    } else if (candidate.empty() && current_->Record().IsConfigured()) {
      // Closed, but what the user sees is that the configured controller is absent.
      current_->SetStatusQuietly(kInpDevNotDetected);
    }
  }
}

std::unique_ptr<LControllerOptions> LInpDevManagerImpl::MakeOptionsPage(bool startWizard) {
  return LControllerOptions::Make(startWizard);
}

void LInpDevManagerImpl::StartDeviceNotifications(LWindow* window, uint32_t command) {
  (void)notifications_.Start(window, command);
}

void LInpDevManagerImpl::Detach() {
  // Cleared before Close, so that the status change caused by closing finds no listener in
  // OnNotifyData.
  listener_ = nullptr;
  current_->Close();
}

void LInpDevManagerImpl::UpdateStatus(LStatusBar* bar, int part) {
  if (!bar || part < 0 || part >= kStatusBarMaxParts)
    return;
  char text[SettingsRegistry::kValueSize + 32];
  int state = 0;
  if (enabled_ && current_) {
    const LInpDevStatus status = current_->Status();
    // The numbers index StateIcon's table, which does no range check: 1 OK, 2 not detected, 3 any
    // other code.
    state = status.code == kInpDevOk ? 1 : status.code == kInpDevNotDetected ? 2 : 3;
    std::snprintf(text, sizeof text, "Foot pedal status: %s", status.text);
  } else {
    std::snprintf(text, sizeof text, "Controller status: Disabled");
  }
  bar->parts[part].image = StateIcon(state);
  // The part is narrow (its picture and a few letters): the whole text is its tooltip too.
  CopyUtf8Truncated(bar->parts[part].tooltip, text, sizeof bar->parts[part].tooltip);
  SetStatusPartText(bar, text, part);
}

// Reports only transitions: error after error says nothing, while OK after OK still has its button
// masks compared. Other codes, a wrong length and changes from a device other than the current one
// are ignored.
void LInpDevManagerImpl::OnNotifyData(int code, const void* bytes, uint64_t length) {
  if (code != kInpDevStatusChangeCode || !bytes || length != sizeof(LInpDevStatusChange) ||
      !listener_)
    return;
  LInpDevStatusChange change;
  // Copied out because the payload is plain bytes with no promise of alignment.
  std::memcpy(&change, bytes, sizeof change);
  if (change.device != current_.get())
    return;
  const uint32_t before = change.oldStatus.code;
  const uint32_t after = change.newStatus.code;
  if (after == kInpDevError && before != kInpDevError)
    listener_->OnControllerStateChanged();
  if (after == kInpDevNotDetected && before != kInpDevNotDetected)
    listener_->OnControllerRemoved();
  if (after == kInpDevOk) {
    if (before != kInpDevOk) {
      // The arrival is told before the buttons are handled, so a button already down at that
      // moment gives its action after it.
      listener_->OnControllerArrived();
      SizePressTimes();
    }
    OnButtonsChanged(change.oldStatus.mask, change.newStatus.mask);
  }
}

void LInpDevManagerImpl::OnButtonsChanged(uint64_t previous, uint64_t current) {
  LInpDevDevice& device = *current_;
  const uint64_t count = device.ButtonCount();
  // The map must have one entry per button, and 64 is the most that the mask and the shift below
  // can address.
  if (count == 0 || count != device.commandMap.size() || count > 64)
    return;
  if (pressTimes_.size() != count)
    pressTimes_.resize(count, 0);
  // Read once, so all buttons in one change share the same time.
  const uint32_t now = ClockInUse()();
  // Releases are handled before presses. If the mask goes from Play alone to Rew alone, Play's
  // release action goes out first and Rew's press follows; the other order would stop the rewind
  // just started.
  for (uint64_t i = 0; i < count; ++i) {
    const char* key = ActionKeyOf(device.commandMap[i]);
    const uint64_t bit = uint64_t{1} << i;
    if (!key[0] || !(previous & bit) || (current & bit))
      continue;
    // A position of a slide switch acts when entered; leaving it sends nothing, only its time is
    // cleared.
    if (device.IsSlidePosition(i)) {
      pressTimes_[i] = 0;
      continue;
    }
    const ControllerAction* action = FindControllerAction(key);
    if (!action)
      continue;
    // A release id of 0 means the action has nothing to send on release.
    if (action->releaseId) {
      const uint32_t held = HeldMs(now, pressTimes_[i]);
      // With a time-out of 500, a hold of up to 499 ms keeps the action running and 500 ms or more
      // sends the release. A time-out of 0 wraps to the largest 32-bit value, so every release of
      // a tap-lock action is suppressed.
      const bool suppressed = action->tapLock && tapLockEnabled_ && held <= tapLockTimeOutMs_ - 1u;
      if (!suppressed)
        SendAction(action->releaseId, held);
    }
    pressTimes_[i] = 0;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const char* key = ActionKeyOf(device.commandMap[i]);
    const uint64_t bit = uint64_t{1} << i;
    if (!key[0] || (previous & bit) || !(current & bit))
      continue;
    const ControllerAction* action = FindControllerAction(key);
    if (!action)
      continue;
    // The time was cleared at the last release, so a press normally passes on the clock value
    // itself.
    SendAction(action->pressId, HeldMs(now, pressTimes_[i]));
    pressTimes_[i] = now;
  }
}

void LInpDevManagerImpl::SendAction(uint64_t actionId, uint32_t) {
  // The window's actions do not depend on how long a button was held.
  if (listener_)
    listener_->OnAction(static_cast<int>(actionId));
}

ScopedRestore LInpDevManagerImpl::SetClockForTesting(Clock clock) {
  // The old clock moves into the returned guard, whose function puts it back.
  Clock old = std::exchange(ClockInUse(), std::move(clock));
  return ScopedRestore([old = std::move(old)]() mutable { ClockInUse() = std::move(old); });
}

// The device must not be null, and its button count should be final, as the press times are sized
// from it here.
void LInpDevManagerImpl::SetCurrentDeviceForTesting(std::unique_ptr<LInpDevDevice> device) {
  current_ = std::move(device);
  current_->SetNotifyTarget(&handler_);
  SizePressTimes();
}

std::unique_ptr<LInpDevManager> MakeControllerManager() {
  return std::make_unique<LInpDevManagerImpl>();
}
