#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/coreaudio/core_audio_types.h"

class ScopedRestore;

namespace coreaudio {

class InputUnit;
class OutputUnit;

// One back end of the sound-device layer: the devices it knows, the output units that play on
// them and the input units that capture from them. The property calls (audio_object.h) and the
// component calls (output_unit.h) ask the process's current hardware. A device id stays the same
// for the life of the process. Any thread; implementations guard their own state.
class AudioHardware {
 public:
  virtual ~AudioHardware() = default;

  // Every device, in the system's order; the per-device queries below answer from this listing.
  virtual void GetDevices(std::vector<AudioObjectId>* devices) = 0;
  // The default device of Scope::kOutput or Scope::kInput; kAudioObjectUnknown when none.
  virtual AudioObjectId GetDefaultDevice(Scope scope) = 0;
  virtual bool HasDevice(AudioObjectId device) = 0;
  virtual OSStatus GetDeviceName(AudioObjectId device, std::string* name) = 0;
  virtual OSStatus GetDeviceUid(AudioObjectId device, std::string* uid) = 0;
  // Number of streams on the input or output side.
  virtual OSStatus GetStreamCount(AudioObjectId device, Scope scope, uint32_t* count) = 0;
  // Channels of each stream on the input or output side.
  virtual OSStatus GetStreamChannels(AudioObjectId device,
                                     Scope scope,
                                     std::vector<uint32_t>* channels) = 0;
  // Name of channel `element` (from 1); "" when the device has none.
  virtual OSStatus GetElementName(AudioObjectId device,
                                  Scope scope,
                                  uint32_t element,
                                  std::string* name) = 0;
  virtual OSStatus GetNominalRate(AudioObjectId device, double* rateHz) = 0;
  // kErrUnknownProperty when the device lists no rates.
  virtual OSStatus GetAvailableRates(AudioObjectId device, std::vector<ValueRange>* ranges) = 0;
  virtual OSStatus IsNominalRateSettable(AudioObjectId device, bool* settable) = 0;
  [[nodiscard]] virtual OSStatus SetNominalRate(AudioObjectId device, double rateHz) = 0;
  // A new, closed output unit on this hardware.
  virtual std::unique_ptr<OutputUnit> NewOutputUnit() = 0;
  // A new, closed input unit on this hardware.
  virtual std::unique_ptr<InputUnit> NewInputUnit() = 0;
};

// The hardware of the process: one installed for testing, else the first use picks one.
// TARVEL_AUDIO_BACKEND=alsa or =virtual chooses; otherwise ALSA when its "default" playback
// device opens, else a virtual device paced by the real clock (a machine without a sound card),
// which writes what it plays to the WAV file named by TARVEL_VIRTUAL_AUDIO_WAV and records what the
// WAV file named by TARVEL_VIRTUAL_INPUT_WAV holds when those are set.
AudioHardware& CurrentHardware();

// Makes `hardware` (not owned; it must outlive the restorer) the current hardware until the
// returned restorer puts back the hardware before. Tests only, before any unit is made on the
// hardware it replaces.
ScopedRestore InstallHardwareForTesting(AudioHardware* hardware);

}  // namespace coreaudio
