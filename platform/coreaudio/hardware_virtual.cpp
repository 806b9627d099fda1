/*
 * Serves the same device queries from configurations held in memory, without touching real sound
 * hardware. AddDevice stores each configuration in a shared state object, and the queries find
 * that state by id and read their answer from it. Find holds the mutex only for the search and
 * returns a shared pointer, so the state stays valid for the caller afterwards. The mutex guards
 * the device list, the defaults and the nominal rate, which SetNominalRate can change later.
 */
#include "platform/coreaudio/hardware_virtual.h"

#include "platform/coreaudio/input_virtual.h"
#include "platform/coreaudio/output_virtual.h"

namespace coreaudio {

namespace {

// Sums the channels over the streams: {2, 4} gives 6, and no streams give 0.
uint32_t TotalChannels(const std::vector<uint32_t>& streams) {
  uint32_t total = 0;
  for (uint32_t channels : streams)
    total += channels;
  return total;
}

}  // namespace

uint32_t VirtualDeviceConfig::OutputChannels() const {
  return TotalChannels(outputStreams);
}

uint32_t VirtualDeviceConfig::InputChannels() const {
  return TotalChannels(inputStreams);
}

VirtualHardware::VirtualHardware() = default;

// Pacing stops before any member is destroyed, since a destructor's body runs ahead of the
// members' own destructors.
VirtualHardware::~VirtualHardware() {
  clock_.StopRealTimePacing();
}

// Ids follow the order of adding: the first device gets kFirstDeviceId, the next one more. The id
// is taken from the list size before the push, so it is unique as long as devices are never
// removed from the list.
AudioObjectId VirtualHardware::AddDevice(const VirtualDeviceConfig& config) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto state = std::make_shared<VirtualDeviceState>();
  state->config = config;
  state->id = kFirstDeviceId + static_cast<AudioObjectId>(devices_.size());
  devices_.push_back(state);
  // The first device with output streams becomes the default output, unless SetDefaultDevice has
  // already spoken for that side. The input side below works the same way.
  if (!defaultOutputChosen_ && defaultOutput_ == kAudioObjectUnknown &&
      !config.outputStreams.empty())
    defaultOutput_ = state->id;
  if (!defaultInputChosen_ && defaultInput_ == kAudioObjectUnknown && !config.inputStreams.empty())
    defaultInput_ = state->id;
  return state->id;
}

// The chosen flag makes the choice stick. Setting kAudioObjectUnknown therefore means "no
// default", and devices added later do not fill the gap. Any scope other than input sets the
// output default.
void VirtualHardware::SetDefaultDevice(Scope scope, AudioObjectId device) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (scope == Scope::kInput) {
    defaultInput_ = device;
    defaultInputChosen_ = true;
  } else {
    defaultOutput_ = device;
    defaultOutputChosen_ = true;
  }
}

// Takes mutex_ itself, so it must not be called with the mutex held: std::mutex is not recursive.
// Returns null for an unknown id.
std::shared_ptr<VirtualDeviceState> VirtualHardware::Find(AudioObjectId device) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& state : devices_) {
    if (state->id == device)
      return state;
  }
  return nullptr;
}

std::shared_ptr<VirtualDeviceState> VirtualHardware::DeviceState(AudioObjectId device) {
  return Find(device);
}

void VirtualHardware::GetDevices(std::vector<AudioObjectId>* devices) {
  std::lock_guard<std::mutex> hold(mutex_);
  devices->clear();
  for (const auto& state : devices_)
    devices->push_back(state->id);
}

AudioObjectId VirtualHardware::GetDefaultDevice(Scope scope) {
  std::lock_guard<std::mutex> hold(mutex_);
  return scope == Scope::kInput ? defaultInput_ : defaultOutput_;
}

bool VirtualHardware::HasDevice(AudioObjectId device) {
  return Find(device) != nullptr;
}

OSStatus VirtualHardware::GetDeviceName(AudioObjectId device, std::string* name) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  *name = state->config.name;
  return kNoErr;
}

OSStatus VirtualHardware::GetDeviceUid(AudioObjectId device, std::string* uid) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  *uid = state->config.uid;
  return kNoErr;
}

// When the lookup fails the local list is still empty, so `count` becomes 0 along with the error
// status.
OSStatus VirtualHardware::GetStreamCount(AudioObjectId device, Scope scope, uint32_t* count) {
  std::vector<uint32_t> channels;
  OSStatus status = GetStreamChannels(device, scope, &channels);
  *count = static_cast<uint32_t>(channels.size());
  return status;
}

OSStatus VirtualHardware::GetStreamChannels(AudioObjectId device,
                                            Scope scope,
                                            std::vector<uint32_t>* channels) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  if (scope == Scope::kGlobal)
    return kErrUnknownProperty;
  *channels = scope == Scope::kInput ? state->config.inputStreams : state->config.outputStreams;
  return kNoErr;
}

// Input elements are bounded by the number of configured names, not by the channel count. With two
// names, element 2 returns names[1] and element 3 is unknown. The other scopes are bounded by the
// output channels and give an empty name.
OSStatus VirtualHardware::GetElementName(AudioObjectId device,
                                         Scope scope,
                                         uint32_t element,
                                         std::string* name) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  if (scope != Scope::kInput) {
    if (element < 1 || element > state->config.OutputChannels())
      return kErrUnknownProperty;
    name->clear();
    return kNoErr;
  }
  const std::vector<std::string>& names = state->config.inputElementNames;
  if (element < 1 || element > names.size())
    return kErrUnknownProperty;
  *name = names[element - 1];
  return kNoErr;
}

OSStatus VirtualHardware::GetNominalRate(AudioObjectId device, double* rateHz) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  // Locked only now, after Find has released the mutex. The lock pairs with the one in
  // SetNominalRate, so a rate being written is never read halfway.
  std::lock_guard<std::mutex> hold(mutex_);
  *rateHz = state->config.nominalRateHz;
  return kNoErr;
}

OSStatus VirtualHardware::GetAvailableRates(AudioObjectId device, std::vector<ValueRange>* ranges) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  // A device configured without rates answers as if it lacked the property, not with an empty
  // list.
  if (state->config.availableRates.empty())
    return kErrUnknownProperty;
  *ranges = state->config.availableRates;
  return kNoErr;
}

OSStatus VirtualHardware::IsNominalRateSettable(AudioObjectId device, bool* settable) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  *settable = state->config.rateSettable;
  return kNoErr;
}

// The checks run from general to specific: unknown device, rate not settable, then a configured
// failure. The stored rate changes only when all three pass, so a refused call leaves the old rate
// in place.
OSStatus VirtualHardware::SetNominalRate(AudioObjectId device, double rateHz) {
  auto state = Find(device);
  if (!state)
    return kErrBadObject;
  if (!state->config.rateSettable)
    return kErrIllegalOperation;
  if (state->config.rateSetFails)
    return kErrDeviceFailed;
  std::lock_guard<std::mutex> hold(mutex_);
  state->config.nominalRateHz = rateHz;
  return kNoErr;
}

// The fault is written to the shared state, so it shows to everyone who holds that device's state.
// For an unknown id nothing is set and the returned object is built with a null state.
ScopedVirtualDeviceFault VirtualHardware::FailForTesting(AudioObjectId device,
                                                         VirtualDeviceFault fault) {
  std::shared_ptr<VirtualDeviceState> state = Find(device);
  if (state)
    state->fault = fault;
  return ScopedVirtualDeviceFault(std::move(state));
}

std::unique_ptr<OutputUnit> VirtualHardware::NewOutputUnit() {
  return std::make_unique<VirtualOutputUnit>(this);
}

}  // namespace coreaudio

namespace coreaudio {

std::unique_ptr<InputUnit> VirtualHardware::NewInputUnit() {
  return std::make_unique<VirtualInputUnit>(this);
}

}  // namespace coreaudio
