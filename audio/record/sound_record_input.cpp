/*
 * Captures audio from a HAL input unit and hands it to the record thread as float blocks. Open
 * sets the unit up, sizes the block ring from the rate and buffer size the unit reports back, and
 * hooks up the callback; Start then empties the ring and lets the unit run. From there
 * InputCallback fills blocks on the device's thread while ReadBlock empties them on the caller's.
 * Close undoes Open, a changed device rate included, and also clears up after an Open that fails
 * midway.
 */
#include "audio/record/sound_record_input.h"

#include <cmath>

#include "audio/codecs/conform_sink.h"
#include "audio/record/capture_access.h"
#include "core/text/short_string.h"
#include "platform/check/check.h"
#include "platform/coreaudio/audio_object.h"
#include "platform/coreaudio/int32_format.h"
#include "platform/coreaudio/output_unit.h"
#include "platform/coreaudio/render_thread.h"

namespace {

// Bounds on the 100 ms block: 44100 Hz gives 4410 frames, 4000 Hz gives 400 and is raised to 512,
// 96000 Hz gives 9600 and is cut to 8192.
constexpr uint32_t kMinBlockFrames = 512;
constexpr uint32_t kMaxBlockFrames = 8192;
constexpr double kRingSeconds = 4.0;
// Maps the 32-bit range to -1..1: a sample of 1073741824 becomes 0.5.
constexpr float kRecordIntegerScale = 1.0f / 2147483648.0f;

// The platform id of the record's device: the default input for index -1.
bool DeviceId(const LSoundRecordDevice& device, coreaudio::AudioObjectId* id) {
  if (device.deviceIndex >= 0)
    return GetAudioInputDevice(device.deviceIndex, id, nullptr, nullptr);
  const coreaudio::PropertyAddress address{coreaudio::kPropertyDefaultInputDevice,
                                           coreaudio::Scope::kGlobal, coreaudio::kElementMain};
  uint32_t size = sizeof *id;
  return coreaudio::GetPropertyData(coreaudio::kAudioObjectSystem, address, &size, id) ==
             coreaudio::kNoErr &&
         *id != coreaudio::kAudioObjectUnknown;
}

}  // namespace

LSoundRecordInput::LSoundRecordInput() {
  // The system's default input; a device with more than one channel records its first two.
  int32_t index = -1;
  char identifier[LShortString::kSize];
  if (GetDefaultAudioInputDevice(&index, identifier))
    device.secondChannel = CountInputChannels(index) > 1 ? 1 : 0;
}

LSoundRecordInput::~LSoundRecordInput() {
  Close();
}

uint32_t LSoundRecordInput::Open(LSoundSink& sink) {
  using namespace coreaudio;
  Close();
  // Asks only while the user has made no choice. The answer is not used here: the completion is
  // empty and Open goes on.
  if (device.deviceIndex >= 0 &&
      static_cast<uint32_t>(device.deviceIndex) < CountAudioInputDevices() &&
      CurrentCaptureAccess().Status(CaptureMediaType::kAudio) ==
          CaptureAuthorization::kNotDetermined)
    RequestCaptureAccess(CaptureMediaType::kAudio, nullptr, nullptr, [](bool) {});

  const AudioComponentDescription hal{kAudioUnitTypeOutput, kAudioUnitSubTypeHalOutput,
                                      kAudioUnitManufacturerSystem};
  OSStatus status = NewComponentInstance(FindNextComponent(nullptr, hal), &unit);
  if (status != kNoErr)
    return static_cast<uint32_t>(status);
  unit->Uninitialize();

  // The old rate is read before the change, so that Close can give it back, also when a later step
  // fails.
  const uint32_t nominal = GetInputNominalRate(device);
  const uint32_t chosen = ChooseInputSampleRate(device, sink->GetRate());
  if (SetInputNominalRate(device, chosen) != nominal)
    restoreRate = nominal;
  channels = sink->GetChannels();
  gain_ = LevelToAmplitude(GetInputGain(device));

  auto fail = [this](uint32_t error) {
    Close();
    return error;
  };
  const uint32_t on = 1, off = 0;
  status = unit->SetProperty(kOutputUnitPropertyEnableIO, Scope::kInput, kElementInputBus, &on,
                             sizeof on);
  if (status != kNoErr)
    return fail(static_cast<uint32_t>(status));
  (void)unit->SetProperty(kOutputUnitPropertyEnableIO, Scope::kOutput, kElementOutputBus, &off,
                          sizeof off);
  AudioObjectId id = kAudioObjectUnknown;
  if (!DeviceId(device, &id))
    return fail(static_cast<uint32_t>(kErrBadDevice));
  status = unit->SetProperty(kOutputUnitPropertyCurrentDevice, Scope::kGlobal, kElementMain, &id,
                             sizeof id);
  if (status != kNoErr)
    return fail(static_cast<uint32_t>(status));

  // The output scope of the input bus is the side Render delivers from, so this is the format of
  // the samples in the ring.
  audiotypes::StreamDescription format = Int32StreamFormat(chosen, channels);
  status = unit->SetProperty(kUnitPropertyStreamFormat, Scope::kOutput, kElementInputBus, &format,
                             sizeof format);
  // Told apart from other errors because LSoundRecorderTemplate::OpenInput answers it with a
  // second Open through a resampling sink.
  if (status == kErrUnsupportedFormat)
    return fail(kRecordErrorRateRefused);
  uint32_t size = sizeof format;
  if (status == kNoErr)
    status = unit->GetProperty(kUnitPropertyStreamFormat, Scope::kOutput, kElementInputBus, &format,
                               &size);
  if (status != kNoErr)
    return fail(static_cast<uint32_t>(status));
  clientRate = static_cast<uint32_t>(format.sampleRate);

  int32_t map[coreaudio::InputUnit::kMaxClientChannels];
  const uint32_t entries =
      channels < InputUnit::kMaxClientChannels ? channels : InputUnit::kMaxClientChannels;
  // In the map -1 means no device channel. Channels 0 and 1 give {0, 1}; channel 0 for both gives
  // {0, -1}, and ReadBlock fills the second from the first.
  for (uint32_t i = 0; i < entries; ++i)
    map[i] = -1;
  map[0] = device.firstChannel;
  if (entries >= 2 && device.secondChannel != device.firstChannel)
    map[1] = device.secondChannel;
  duplicateMono = channels > 1 && device.firstChannel == device.secondChannel;
  (void)unit->SetProperty(kOutputUnitPropertyChannelMap, Scope::kOutput, kElementInputBus, map,
                          entries * sizeof(int32_t));
  ConformSink(static_cast<int32_t>(clientRate), channels, sink);

  uint32_t frames = clientRate / 10;
  frames = frames < kMinBlockFrames ? kMinBlockFrames : frames;
  frames = frames > kMaxBlockFrames ? kMaxBlockFrames : frames;
  ValueRange range;
  size = sizeof range;
  if (unit->GetProperty(kDevicePropertyBufferFrameSizeRange, Scope::kGlobal, kElementMain, &range,
                        &size) == kNoErr) {
    if (frames < range.minimum)
      frames = static_cast<uint32_t>(range.minimum);
    if (frames > range.maximum)
      frames = static_cast<uint32_t>(range.maximum);
  }
  (void)unit->SetProperty(kDevicePropertyBufferFrameSize, Scope::kGlobal, kElementMain, &frames,
                          sizeof frames);
  // The device may settle on another size than the one asked for, so it is read back before the
  // ring is sized by it.
  size = sizeof frames;
  (void)unit->GetProperty(kDevicePropertyBufferFrameSize, Scope::kGlobal, kElementMain, &frames,
                          &size);
  framesPerBlock = frames;
  samplesPerBlock = uint64_t{frames} * channels;
  // Rounded up to cover at least four seconds: 4410 frames at 44100 Hz make 40 blocks, 8192 at
  // 96000 Hz make 46.875, so 47.
  const uint32_t count =
      static_cast<uint32_t>(std::ceil(kRingSeconds / (static_cast<double>(frames) / clientRate)));
  if (!blocks.Allocate(count, frames, channels))
    return fail(kRecordErrorNoBlocks);

  // The unit keeps a bare pointer to this object, so Close must take the unit down before the
  // object goes. Initialize comes last, once the ring can take audio.
  const InputCallbackStruct callback{&LSoundRecordInput::InputCallback, this};
  status = unit->SetProperty(kOutputUnitPropertySetInputCallback, Scope::kGlobal, kElementMain,
                             &callback, sizeof callback);
  if (status == kNoErr)
    status = unit->Initialize();
  if (status != kNoErr)
    return fail(static_cast<uint32_t>(status));
  return kRecordErrorNone;
}

void LSoundRecordInput::Close() {
  if (unit) {
    // The unit stops before its blocks are freed, because the callback writes into them.
    unit->Stop();
    unit->Uninitialize();
    unit.reset();
  }
  running = 0;
  blocks.Free();
  // Zeroing restoreRate keeps a second Close from setting the rate again.
  if (restoreRate != 0) {
    (void)SetInputNominalRate(device, restoreRate);
    restoreRate = 0;
  }
}

coreaudio::OSStatus LSoundRecordInput::Start() {
  if (!unit)
    return coreaudio::kErrUninitialized;
  // Reset moves the indexes of both sides, so it has to run before the callback can.
  blocks.Reset();
  unit->Reset(coreaudio::Scope::kGlobal, coreaudio::kElementMain);
  coreaudio::OSStatus status = unit->Start();
  running = status == coreaudio::kNoErr;
  return status;
}

// Leaves filled blocks in the ring, so ReadBlock with a time-out of 0 can still drain them.
void LSoundRecordInput::Stop() {
  if (unit)
    unit->Stop();
  running = 0;
}

bool LSoundRecordInput::ReadBlock(LWaitInterface& wait,
                                  float* out,
                                  int64_t* frames,
                                  int timeoutMs) {
  CaptureBlock* block = blocks.WaitFilled(wait, timeoutMs);
  if (!block)
    return false;
  *frames = block->frames;
  const uint64_t samples = static_cast<uint64_t>(block->frames) * channels;
  for (uint64_t i = 0; i < samples; ++i)
    out[i] = static_cast<float>(block->data[i]) * kRecordIntegerScale * gain_;
  if (duplicateMono) {
    for (int64_t f = 0; f < block->frames; ++f)
      out[f * channels + 1] = out[f * channels];
  }
  // Comes last, since the callback may overwrite the block from here on.
  blocks.Release(block);
  return true;
}

coreaudio::OSStatus LSoundRecordInput::InputCallback(void* ref, uint32_t frames) {
  TARVEL_CHECK(coreaudio::OnRenderThread());
  auto* self = static_cast<LSoundRecordInput*>(ref);
  return self->blocks.Fill(self->unit.get(), frames);
}
