#pragma once

#include <cstdint>

// The vocabulary of the sound-device layer: status codes, object ids, scopes, property selectors,
// stream formats and the render callback. The engine talks to devices in these terms whatever back
// end (ALSA or the virtual devices) answers.
namespace coreaudio {

// Four-character codes name properties, scopes, formats and components.
constexpr uint32_t FourCc(const char (&code)[5]) {
  return (uint32_t{static_cast<uint8_t>(code[0])} << 24) |
         (uint32_t{static_cast<uint8_t>(code[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(code[2])} << 8) | uint32_t{static_cast<uint8_t>(code[3])};
}

// Result of every call: 0 success, anything else a reason.
using OSStatus = int32_t;
inline constexpr OSStatus kNoErr = 0;
inline constexpr OSStatus kErrUnknownProperty = static_cast<OSStatus>(FourCc("who?"));
inline constexpr OSStatus kErrBadObject = static_cast<OSStatus>(FourCc("!obj"));
inline constexpr OSStatus kErrBadDevice = static_cast<OSStatus>(FourCc("!dev"));
inline constexpr OSStatus kErrBadPropertySize = static_cast<OSStatus>(FourCc("!siz"));
inline constexpr OSStatus kErrIllegalOperation = static_cast<OSStatus>(FourCc("nope"));
inline constexpr OSStatus kErrUnsupportedFormat = static_cast<OSStatus>(FourCc("!fmt"));
inline constexpr OSStatus kErrUninitialized = static_cast<OSStatus>(FourCc("!ini"));
// The back end refused (an ALSA call failed, a thread could not be made).
inline constexpr OSStatus kErrDeviceFailed = static_cast<OSStatus>(FourCc("!hdw"));

// Devices and the system object are addressed by small numbers.
using AudioObjectId = uint32_t;
inline constexpr AudioObjectId kAudioObjectUnknown = 0;
inline constexpr AudioObjectId kAudioObjectSystem = 1;

enum class Scope : uint32_t {
  kGlobal = FourCc("glob"),
  kInput = FourCc("inpt"),
  kOutput = FourCc("outp"),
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
inline constexpr uint32_t kPropertyDevices = FourCc("dev#");              // AudioObjectId[]
inline constexpr uint32_t kPropertyDefaultOutputDevice = FourCc("dOut");  // AudioObjectId
inline constexpr uint32_t kPropertyDefaultInputDevice = FourCc("dIn ");   // AudioObjectId
// Properties of a device.
inline constexpr uint32_t kPropertyStreams = FourCc("stm#");  // stream ids of the scope
inline constexpr uint32_t kPropertyName = FourCc("name");     // UTF-8 text with its NUL
inline constexpr uint32_t kPropertyUid = FourCc("uid ");      // UTF-8 text with its NUL
// The scope's streams: uint32_t count, then one uint32_t channel count per stream.
inline constexpr uint32_t kPropertyStreamConfiguration = FourCc("slay");
// Name of the channel `element` (from 1) of the scope: UTF-8 text with its NUL, "" for none.
inline constexpr uint32_t kPropertyElementName = FourCc("chnm");
inline constexpr uint32_t kPropertyNominalSampleRate = FourCc("nsrt");            // double
inline constexpr uint32_t kPropertyAvailableNominalSampleRates = FourCc("nsr#");  // ValueRange[]

struct ValueRange {
  double minimum = 0;
  double maximum = 0;
};

// Linear PCM description of one side of an output unit.
inline constexpr uint32_t kFormatLinearPcm = FourCc("lpcm");
inline constexpr uint32_t kFormatFlagIsFloat = 1u << 0;
inline constexpr uint32_t kFormatFlagIsSignedInteger = 1u << 2;
inline constexpr uint32_t kFormatFlagIsPacked = 1u << 3;

struct StreamFormat {
  double sampleRate = 0;
  uint32_t formatId = 0;
  uint32_t formatFlags = 0;
  uint32_t bytesPerPacket = 0;
  uint32_t framesPerPacket = 0;
  uint32_t bytesPerFrame = 0;
  uint32_t channelsPerFrame = 0;
  uint32_t bitsPerChannel = 0;
};

// The interleaved buffer that a render callback fills. The callback may lower byteSize when it has
// less than was asked; the rest of the period then plays as silence.
struct AudioBuffer {
  uint32_t channels = 0;
  uint32_t byteSize = 0;
  void* data = nullptr;
};

// Called on the device's render thread for every period of `frames` frames. It must not allocate,
// block or log. Its result is ignored apart from being passed on.
using RenderCallback = OSStatus (*)(void* ref, uint32_t frames, AudioBuffer* buffer);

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
inline constexpr uint32_t kAudioUnitTypeOutput = FourCc("auou");
inline constexpr uint32_t kAudioUnitSubTypeHalOutput = FourCc("ahal");      // a chosen device
inline constexpr uint32_t kAudioUnitSubTypeDefaultOutput = FourCc("def ");  // the default device
inline constexpr uint32_t kAudioUnitManufacturerSystem = FourCc("appl");

// Output unit properties.
inline constexpr uint32_t kUnitPropertyStreamFormat = 8;  // StreamFormat; input scope: client side
inline constexpr uint32_t kUnitPropertyMaximumFramesPerSlice = 14;  // uint32_t, global scope
inline constexpr uint32_t kUnitPropertySetRenderCallback = 23;  // RenderCallbackStruct, input scope
inline constexpr uint32_t kOutputUnitPropertyCurrentDevice = 2000;  // AudioObjectId, global scope
// int32_t per device output channel: the client channel it plays, -1 for silence. Input scope.
inline constexpr uint32_t kOutputUnitPropertyChannelMap = 2002;

}  // namespace coreaudio
