/*
 * Answers device queries from ALSA's name hints and, for input channels and rates, by briefly
 * opening the device. A query turns the id into a copy of its list entry through Lookup, which
 * holds the mutex, and probes after the mutex is released, so a slow open does not hold up other
 * threads. GetDevices rebuilds the list on every call; the other queries use the last list and
 * build one only when none exists. The map of ids outlives each rebuild, and both map and list are
 * touched only under the mutex.
 */
#include "platform/coreaudio/hardware_alsa.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>

#include "platform/coreaudio/input_alsa.h"
#include "platform/coreaudio/output_alsa.h"

namespace coreaudio {

namespace {

constexpr char kDefaultDevice[] = "default";
constexpr char kDefaultDeviceName[] = "Default";
// Rates that a probe offers, each as a range of one rate.
constexpr unsigned kStandardRatesHz[] = {8000,  11025, 16000, 22050, 32000,
                                         44100, 48000, 88200, 96000};
// Order matters: the first of these that the device accepts becomes the nominal rate.
constexpr unsigned kPreferredRatesHz[] = {48000, 44100};
constexpr unsigned kMaxProbedChannels = 32;

// Stands in for alsa-lib's own handler, which prints. Callers here learn of failures from return
// codes instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// What opening a device tells.
struct Probe {
  uint32_t channels = 0;
  double nominalRateHz = 0;
  std::vector<ValueRange> rates;
};

// Opens the device, asks what its hardware parameters allow and closes it again without starting a
// stream. Returns false when the open or the parameter query fails. True does not promise a rate:
// when no standard rate passes, `rates` stays empty and `nominalRateHz` stays 0, and the callers
// check for that.
bool ProbeDevice(const std::string& uid, snd_pcm_stream_t stream, Probe* probe) {
  QuietAlsaErrors();
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, so a device in use fails at once instead of making the query wait for it.
  if (snd_pcm_open(&pcm, uid.c_str(), stream, SND_PCM_NONBLOCK) < 0)
    return false;
  snd_pcm_hw_params_t* params;
  // The parameters live on this function's stack, so they need no free and must not be kept after
  // the return.
  snd_pcm_hw_params_alloca(&params);
  bool ok = snd_pcm_hw_params_any(pcm, params) >= 0;
  if (ok) {
    unsigned minChannels = 1;
    snd_pcm_hw_params_get_channels_min(params, &minChannels);
    // Stereo wins whenever the device can do it. Otherwise its smallest channel count is used,
    // held between 1 and 32: a minimum of 4 gives 4, a minimum of 64 gives 32.
    if (snd_pcm_hw_params_test_channels(pcm, params, 2) == 0)
      probe->channels = 2;
    else
      probe->channels = minChannels < 1
                            ? 1
                            : (minChannels > kMaxProbedChannels ? kMaxProbedChannels : minChannels);
    for (unsigned rate : kStandardRatesHz) {
      if (snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0)
        probe->rates.push_back({double(rate), double(rate)});
    }
    for (unsigned rate : kPreferredRatesHz) {
      if (probe->nominalRateHz == 0 && snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0)
        probe->nominalRateHz = rate;
    }
    // The standard rates are tried in rising order, so the fallback is the lowest one offered. A
    // device that takes only 16000 and 32000 gets 16000.
    if (probe->nominalRateHz == 0 && !probe->rates.empty())
      probe->nominalRateHz = probe->rates.front().minimum;
  }
  snd_pcm_close(pcm);
  return ok;
}

// A hint's description may run over several lines; the name keeps them on one.
std::string OneLine(const char* text) {
  std::string line;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n')
      line += ", ";
    else
      line += *c;
  }
  return line;
}

}  // namespace

// The error handler is one setting for the whole process, so it is installed once, however many
// threads or objects ask.
void QuietAlsaErrors() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaError); });
}

AlsaHardware::AlsaHardware() = default;

bool AlsaHardware::DefaultPlaybackOpens() {
  QuietAlsaErrors();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, kDefaultDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return false;
  snd_pcm_close(pcm);
  return true;
}

// Gives a device string its id, making a new one at first sight. Entries are never removed, so a
// device that vanishes and returns gets its old id back. Call it with mutex_ held, since it
// changes ids_ and nextId_.
AudioObjectId AlsaHardware::IdFor(const std::string& uid) {
  auto found = ids_.find(uid);
  if (found != ids_.end())
    return found->second;
  AudioObjectId id = nextId_++;
  ids_[uid] = id;
  return id;
}

// Builds the new list in a local vector and swaps it in at the end. If the hints cannot be read,
// the list still holds the built-in default entry, so it is never empty.
void AlsaHardware::RefreshLocked() {
  QuietAlsaErrors();
  std::vector<Device> devices;
  Device fallbackDefault;
  fallbackDefault.uid = kDefaultDevice;
  fallbackDefault.name = kDefaultDeviceName;
  fallbackDefault.output = true;
  fallbackDefault.input = true;
  devices.push_back(fallbackDefault);

  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) >= 0) {
    for (void** hint = hints; *hint; ++hint) {
      char* name = snd_device_name_get_hint(*hint, "NAME");
      char* description = snd_device_name_get_hint(*hint, "DESC");
      // ALSA leaves IOID out for a device that works in both directions, so a null here sets both
      // `output` and `input` below.
      char* direction = snd_device_name_get_hint(*hint, "IOID");
      if (name) {
        Device device;
        device.uid = name;
        device.name = description ? OneLine(description) : name;
        device.output = !direction || std::string(direction) == "Output";
        device.input = !direction || std::string(direction) == "Input";
        if (device.uid == kDefaultDevice)
          devices.front() = device;  // the hinted "default" takes the leading place
        else
          devices.push_back(device);
      }
      // The hint strings belong to the caller. Freeing null does nothing, so absent fields need no
      // check.
      free(name);
      free(description);
      free(direction);
    }
    snd_device_name_free_hint(hints);
  }
  // Ids depend on the string alone, so a string hinted twice gets the same id on both entries, and
  // Lookup returns the first of them.
  for (Device& device : devices)
    device.id = IdFor(device.uid);
  devices_ = std::move(devices);
  listed_ = true;
}

// Copies the entry out, so the caller can go on using it after the lock is gone and another thread
// has replaced the list. An id whose device dropped out of the latest list is not found, although
// ids_ still remembers it.
bool AlsaHardware::Lookup(AudioObjectId device, Device* found) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!listed_)
    RefreshLocked();
  for (const Device& entry : devices_) {
    if (entry.id == device) {
      *found = entry;
      return true;
    }
  }
  return false;
}

void AlsaHardware::GetDevices(std::vector<AudioObjectId>* devices) {
  std::lock_guard<std::mutex> hold(mutex_);
  RefreshLocked();
  devices->clear();
  for (const Device& device : devices_)
    devices->push_back(device.id);
}

// The scope plays no part: one "default" string serves playback and capture, so both get the same
// id.
AudioObjectId AlsaHardware::GetDefaultDevice(Scope) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!listed_)
    RefreshLocked();
  return IdFor(kDefaultDevice);
}

bool AlsaHardware::HasDevice(AudioObjectId device) {
  Device found;
  return Lookup(device, &found);
}

bool AlsaHardware::DeviceString(AudioObjectId device, std::string* text) {
  Device found;
  if (!Lookup(device, &found))
    return false;
  *text = found.uid;
  return true;
}

bool AlsaHardware::IsOutputDevice(AudioObjectId device) {
  Device found;
  return Lookup(device, &found) && found.output;
}

OSStatus AlsaHardware::GetDeviceName(AudioObjectId device, std::string* name) {
  Device found;
  if (!Lookup(device, &found))
    return kErrBadObject;
  *name = found.name;
  return kNoErr;
}

OSStatus AlsaHardware::GetDeviceUid(AudioObjectId device, std::string* uid) {
  Device found;
  if (!Lookup(device, &found))
    return kErrBadObject;
  *uid = found.uid;
  return kNoErr;
}

OSStatus AlsaHardware::GetStreamCount(AudioObjectId device, Scope scope, uint32_t* count) {
  *count = 0;
  Device found;
  if (!Lookup(device, &found))
    return kErrBadObject;
  if (scope == Scope::kGlobal)
    return kErrUnknownProperty;
  *count = (scope == Scope::kOutput ? found.output : found.input) ? 1 : 0;
  return kNoErr;
}

// A device without the asked side is no error: the call succeeds with an empty list. The output
// side is answered without opening the device, while the input side needs a probe and so fails
// when the device cannot be opened for capture.
OSStatus AlsaHardware::GetStreamChannels(AudioObjectId device,
                                         Scope scope,
                                         std::vector<uint32_t>* channels) {
  channels->clear();
  Device found;
  if (!Lookup(device, &found))
    return kErrBadObject;
  if (scope == Scope::kGlobal)
    return kErrUnknownProperty;
  if (scope == Scope::kOutput) {
    if (found.output)
      channels->push_back(kOutputChannels);
    return kNoErr;
  }
  if (!found.input)
    return kNoErr;
  Probe probe;
  if (!ProbeDevice(found.uid, SND_PCM_STREAM_CAPTURE, &probe))
    return kErrDeviceFailed;
  channels->push_back(probe.channels);
  return kNoErr;
}

// Checks `element` against the channel total of the scope. An output device has 2 channels, so
// elements 1 and 2 succeed with an empty name, while 0 and 3 are unknown. Asking about the input
// scope opens the device, through GetStreamChannels.
OSStatus AlsaHardware::GetElementName(AudioObjectId device,
                                      Scope scope,
                                      uint32_t element,
                                      std::string* name) {
  std::vector<uint32_t> channels;
  OSStatus status = GetStreamChannels(device, scope, &channels);
  if (status != kNoErr)
    return status;
  uint32_t total = 0;
  for (uint32_t count : channels)
    total += count;
  if (element < 1 || element > total)
    return kErrUnknownProperty;
  name->clear();  // ALSA names no channels
  return kNoErr;
}

OSStatus AlsaHardware::GetNominalRate(AudioObjectId device, double* rateHz) {
  Device found;
  if (!Lookup(device, &found))
    return kErrBadObject;
  Probe probe;
  // A device that does both directions is probed on its capture side; playback is probed only for
  // devices without input. GetAvailableRates chooses the same way, so the two answers describe the
  // same side.
  if (!ProbeDevice(found.uid, found.input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                   &probe) ||
      probe.nominalRateHz == 0)
    return kErrDeviceFailed;
  *rateHz = probe.nominalRateHz;
  return kNoErr;
}

OSStatus AlsaHardware::GetAvailableRates(AudioObjectId device, std::vector<ValueRange>* ranges) {
  Device found;
  if (!Lookup(device, &found))
    return kErrBadObject;
  Probe probe;
  if (!ProbeDevice(found.uid, found.input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                   &probe))
    return kErrDeviceFailed;
  // The device opened but took none of the standard rates. That is reported as a missing property,
  // not as a device failure.
  if (probe.rates.empty())
    return kErrUnknownProperty;
  *ranges = probe.rates;
  return kNoErr;
}

OSStatus AlsaHardware::IsNominalRateSettable(AudioObjectId device, bool* settable) {
  *settable = false;
  return HasDevice(device) ? kNoErr : kErrBadObject;
}

// The id is checked first, so an unknown device gives kErrBadObject and a known one
// kErrIllegalOperation.
OSStatus AlsaHardware::SetNominalRate(AudioObjectId device, double) {
  return HasDevice(device) ? kErrIllegalOperation : kErrBadObject;
}

std::unique_ptr<OutputUnit> AlsaHardware::NewOutputUnit() {
  return std::make_unique<AlsaOutputUnit>(this);
}

std::unique_ptr<InputUnit> AlsaHardware::NewInputUnit() {
  return std::make_unique<AlsaInputUnit>(this);
}

}  // namespace coreaudio
