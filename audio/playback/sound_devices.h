#pragma once

#include <cstdint>

#include "audio/playback/sound_output_levels.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"

// Sound devices by the small numbers that users pick from pull-down lists and that the settings
// keep. Every query asks the platform's device layer again; nothing is cached. The enumerations
// build private lists and run on any thread; the input gain table is shared under its own lock.

// The text that stands for output device number 0 (the system default) in lists and settings.
inline constexpr char kDefaultPlaybackDeviceName[] = "Default Playback Device";
// AudioOutputDeviceId's answer when the number names no device.
inline constexpr uint32_t kNoAudioDevice = 0xFFFFFFFF;

// The output device a player plays on: number 0 is the system default, n >= 1 the n-th output
// device, -1 "the system has no default output"; the two device channels that the source's first
// and second channel go to.
struct LSoundPlayDevice {
  int32_t deviceNumber = 0;
  int32_t firstOutputChannel = 0;
  int32_t secondOutputChannel = 0;
};

// The input device a recording uses: index -1 is the system default input, n >= 0 the n-th input
// device; the first channel among the device's named channels, and the second (1 when the first
// is 0 and the device has more than one input channel, else 0).
struct LSoundRecordDevice {
  int32_t deviceIndex = -1;
  int32_t firstChannel = 0;
  int32_t secondChannel = 0;
};

// One device of an enumeration.
struct AudioDeviceNode {
  AudioDeviceNode* next = nullptr;
  uint32_t id = 0;          // the platform's device id
  LShortString identifier;  // the device's UID; devices without one get no number
  LShortString name;
};
using AudioDeviceList = LList<AudioDeviceNode>;

// One input channel of a device, with the name shown for it.
struct InputChannelNode {
  InputChannelNode* next = nullptr;
  uint8_t channel = 0;  // within its stream, from 0
  LShortString name;
};
using InputChannelList = LList<InputChannelNode>;

// --- Output side.
// Fills `list` with the devices that have output streams, in the system's order.
void ListAudioOutputDevices(AudioDeviceList* list);
// 1 (the default entry) + every listed output device.
uint32_t CountAudioOutputDevices();
// The platform device id of output device `number`: 0 gives the system default (0 when the system
// cannot tell), n the n-th numbered device; kNoAudioDevice when there is no such device.
uint32_t AudioOutputDeviceId(int32_t number);
// The number of the first output device whose UID or name equals `text` ignoring case; 0 for
// kDefaultPlaybackDeviceName exactly, and when nothing matches.
int32_t FindAudioOutputDevice(const char* text);
// kDefaultPlaybackDeviceName for 0, the UID of device n, or "" when there is none; into `out`
// (260 bytes).
void GetAudioOutputDeviceUid(int32_t number, char* out);

// --- Input side.
// Fills `list` with the devices that have input streams; returns how many.
uint32_t ListAudioInputDevices(AudioDeviceList* list);
uint32_t CountAudioInputDevices();
// The index-th numbered input device; false (and empty outputs) for -1 or beyond the list.
// `identifier` and `name` take 260 bytes each and may be null.
bool GetAudioInputDevice(int32_t index, uint32_t* id, char* identifier, char* name);
// The first numbered input device whose UID or name equals `text` exactly; false for "".
[[nodiscard]] bool FindAudioInputDevice(const char* text, int32_t* index, uint32_t* id);
// The numbered input device with platform id `id`; index -1 and false when absent.
[[nodiscard]] bool FindAudioInputDeviceById(uint32_t id,
                                            int32_t* index,
                                            char* identifier,
                                            char* name);
// The system's default input device, looked up among the numbered ones.
bool GetDefaultAudioInputDevice(int32_t* index, char* identifier);
// One entry per channel of every input stream of device `id`, in stream order; returns how many.
uint32_t ListInputChannels(uint32_t id, InputChannelList* list);
// Input channels of the index-th input device (0 when there is none).
uint32_t CountInputChannels(int32_t index);
// The record for device `text` and channel `channel`: the default input {-1, 0, 0} when the text
// names no device.
LSoundRecordDevice ResolveRecordDevice(const char* text, int32_t channel);
// `device` when its index names an input device, else the default input with channel 0.
LSoundRecordDevice NormalizeRecordDevice(LSoundRecordDevice device);
// The device's nominal sample rate in Hz; 0 when it cannot be read.
uint32_t GetInputNominalRate(LSoundRecordDevice device);
// The rate to record at for `wantedHz`: the lowest listed rate that reaches it, else the highest.
uint32_t ChooseInputSampleRate(LSoundRecordDevice device, int32_t wantedHz);
// Sets the device's nominal rate; returns the rate it runs at afterwards.
uint32_t SetInputNominalRate(LSoundRecordDevice device, uint32_t rateHz);
// The gain kept for the device's first channel; 0 dB when none was set.
LdB<signed char> GetInputGain(LSoundRecordDevice device);
void SetInputGain(LSoundRecordDevice device, LdB<signed char> gain);
