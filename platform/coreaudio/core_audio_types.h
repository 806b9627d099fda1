#pragma once

#include <cstdint>

#include "platform/audiotypes/audio_stream_types.h"

// The vocabulary of the sound-device layer: status codes, object ids, scopes, property selectors,
// stream formats and the render callback. Four-character codes (audiotypes::FourCharCode) name
// properties, scopes, formats and components. The engine talks to devices in these terms whatever
// back end (ALSA or the virtual devices) answers.
namespace coreaudio {

// Result of every call: 0 success, anything else a reason.
using OSStatus = int32_t;
inline constexpr OSStatus kNoErr = 0;
inline constexpr OSStatus kErrUnknownProperty =
    static_cast<OSStatus>(audiotypes::FourCharCode("who?"));
inline constexpr OSStatus kErrBadObject = static_cast<OSStatus>(audiotypes::FourCharCode("!obj"));
inline constexpr OSStatus kErrBadDevice = static_cast<OSStatus>(audiotypes::FourCharCode("!dev"));
inline constexpr OSStatus kErrBadPropertySize =
    static_cast<OSStatus>(audiotypes::FourCharCode("!siz"));
inline constexpr OSStatus kErrIllegalOperation =
    static_cast<OSStatus>(audiotypes::FourCharCode("nope"));
inline constexpr OSStatus kErrUnsupportedFormat =
    static_cast<OSStatus>(audiotypes::FourCharCode("!fmt"));
inline constexpr OSStatus kErrUninitialized =
    static_cast<OSStatus>(audiotypes::FourCharCode("!ini"));
// The back end refused (an ALSA call failed, a thread could not be made).
inline constexpr OSStatus kErrDeviceFailed =
    static_cast<OSStatus>(audiotypes::FourCharCode("!hdw"));

// Devices and the system object are addressed by small numbers.
using AudioObjectId = uint32_t;
inline constexpr AudioObjectId kAudioObjectUnknown = 0;
inline constexpr AudioObjectId kAudioObjectSystem = 1;

enum class Scope : uint32_t {
  kGlobal = audiotypes::FourCharCode("glob"),
  kInput = audiotypes::FourCharCode("inpt"),
  kOutput = audiotypes::FourCharCode("outp"),
};

inline constexpr uint32_t kElementMain = 0;

// What a property query names: the property, the side of the object and the element (a channel,
// counted from 1, or 0 for the whole object).
struct PropertyAddress {
  uint32_t selector = 0;
  Scope scope = Scope::kGlobal;
  uint32_t element = kElementMain;
};

// Properties of the system object (global scope).
// AudioObjectId[] of every device.
inline constexpr uint32_t kPropertyDevices = audiotypes::FourCharCode("dev#");
// AudioObjectId of the default output and input devices.
inline constexpr uint32_t kPropertyDefaultOutputDevice = audiotypes::FourCharCode("dOut");
inline constexpr uint32_t kPropertyDefaultInputDevice = audiotypes::FourCharCode("dIn ");
// Properties of a device.
// Stream ids of the scope.
inline constexpr uint32_t kPropertyStreams = audiotypes::FourCharCode("stm#");
// Name and unique id: UTF-8 text with its NUL.
inline constexpr uint32_t kPropertyName = audiotypes::FourCharCode("name");
inline constexpr uint32_t kPropertyUid = audiotypes::FourCharCode("uid ");
// The scope's streams: uint32_t count, then one uint32_t channel count per stream.
inline constexpr uint32_t kPropertyStreamConfiguration = audiotypes::FourCharCode("slay");
// Name of the channel `element` (from 1) of the scope: UTF-8 text with its NUL, "" for none.
inline constexpr uint32_t kPropertyElementName = audiotypes::FourCharCode("chnm");
// The sample rate (double) and the rates offered (ValueRange[]).
inline constexpr uint32_t kPropertyNominalSampleRate = audiotypes::FourCharCode("nsrt");
inline constexpr uint32_t kPropertyAvailableNominalSampleRates = audiotypes::FourCharCode("nsr#");

struct ValueRange {
  double minimum = 0;
  double maximum = 0;
};

// Called on the device's render thread for every period of `frames` frames to fill the interleaved
// `buffer` (an audiotypes::kFormatLinearPcm stream described by an audiotypes::StreamDescription).
// The callback may lower byteSize when it has less than was asked; the rest of the period then
// plays as silence. It must not allocate, block or log. Its result is ignored apart from being
// passed on.
using RenderCallback = OSStatus (*)(void* ref, uint32_t frames, audiotypes::AudioBuffer* buffer);

struct RenderCallbackStruct {
  RenderCallback callback = nullptr;
  void* ref = nullptr;
};

// Output unit components.
struct AudioComponentDescription {
  uint32_t type = 0;
  uint32_t subType = 0;
  uint32_t manufacturer = 0;
};
inline constexpr uint32_t kAudioUnitTypeOutput = audiotypes::FourCharCode("auou");
// Subtypes: a chosen device, the default device.
inline constexpr uint32_t kAudioUnitSubTypeHalOutput = audiotypes::FourCharCode("ahal");
inline constexpr uint32_t kAudioUnitSubTypeDefaultOutput = audiotypes::FourCharCode("def ");
inline constexpr uint32_t kAudioUnitManufacturerSystem = audiotypes::FourCharCode("appl");

// Output unit properties.
// audiotypes::StreamDescription; input scope: client side.
inline constexpr uint32_t kUnitPropertyStreamFormat = 8;
inline constexpr uint32_t kUnitPropertyMaximumFramesPerSlice = 14;  // uint32_t, global scope
inline constexpr uint32_t kUnitPropertySetRenderCallback = 23;  // RenderCallbackStruct, input scope
inline constexpr uint32_t kOutputUnitPropertyCurrentDevice = 2000;  // AudioObjectId, global scope
// int32_t per device output channel: the client channel it plays, -1 for silence. Input scope.
inline constexpr uint32_t kOutputUnitPropertyChannelMap = 2002;

// Input side of the HAL unit. Element 1 is the input (capture) element, element 0 the output.
inline constexpr uint32_t kElementInputBus = 1;
inline constexpr uint32_t kElementOutputBus = 0;
// uint32_t 1 or 0: capture on the input scope of element 1, play on the output scope of element 0.
inline constexpr uint32_t kOutputUnitPropertyEnableIO = 2003;
// InputCallbackStruct, global scope.
inline constexpr uint32_t kOutputUnitPropertySetInputCallback = 2005;
// The device's buffer size in frames (uint32_t) and the sizes it allows (ValueRange), global scope.
inline constexpr uint32_t kDevicePropertyBufferFrameSize = audiotypes::FourCharCode("fsiz");
inline constexpr uint32_t kDevicePropertyBufferFrameSizeRange = audiotypes::FourCharCode("fsz#");

// Called on the device's capture thread when `frames` new frames were captured; the callback takes
// them with InputUnit::Render. It must not allocate or log; it may wait on its own signals. A
// result other than kNoErr tells that the frames were dropped.
using InputCallback = OSStatus (*)(void* ref, uint32_t frames);

struct InputCallbackStruct {
  InputCallback callback = nullptr;
  void* ref = nullptr;
};

}  // namespace coreaudio
