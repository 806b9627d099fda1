/*
 * Carries sound from an input device to a playable source. On the render thread the unit's
 * callback fetches integer samples, scales them to floats and hands them to the delegate, which
 * appends them to the ring of the attached source. Read drains that ring from the other side under
 * the same lock. Starting is a chain of steps in which the first bad status skips the rest and
 * drops the unit.
 */
#include "audio/record/av_capture_sound_source.h"

#include <algorithm>

#include "platform/check/check.h"
#include "platform/coreaudio/int32_format.h"
#include "platform/coreaudio/output_unit.h"
#include "platform/coreaudio/render_thread.h"

namespace {

// 1 / 2^31 maps the 32-bit range to -1..1: 2^30 becomes 0.5.
constexpr float kIntegerScale = 1.0f / 2147483648.0f;

}  // namespace

void LAVCaptureAudioDelegate::DidOutputSampleBuffer(const float* data, int64_t frames) {
  LAVCaptureSoundSource* source = pCaptureSource;
  if (!source || !data || frames <= 0)
    return;
  const uint32_t channels = settingsChannels ? settingsChannels : source->GetChannels();
  // A buffer of 10000 frames is cut to its first 8192.
  source->Append(data, std::min(frames, LAVCaptureSoundSource::kMaxBufferFrames), channels);
}

LAVCaptureManager::LAVCaptureManager(LAVCaptureAudioDelegate* delegate) : delegate_(delegate) {}

LAVCaptureManager::~LAVCaptureManager() {
  // The callback uses this object's buffers and delegate, so the unit must stop before they go.
  Stop();
}

coreaudio::OSStatus LAVCaptureManager::Start(uint32_t rateHz, uint32_t channels) {
  using namespace coreaudio;
  // A running unit's callback would otherwise use the sample buffers while they are resized below.
  Stop();
  const AudioComponentDescription hal{kAudioUnitTypeOutput, kAudioUnitSubTypeHalOutput,
                                      kAudioUnitManufacturerSystem};
  OSStatus status = NewComponentInstance(FindNextComponent(nullptr, hal), &unit_);
  const uint32_t on = 1, off = 0;
  // A HAL output unit begins with output enabled and input disabled, so capturing needs both
  // switches set.
  if (status == kNoErr)
    status = unit_->SetProperty(kOutputUnitPropertyEnableIO, Scope::kInput, kElementInputBus, &on,
                                sizeof on);
  if (status == kNoErr)
    status = unit_->SetProperty(kOutputUnitPropertyEnableIO, Scope::kOutput, kElementOutputBus,
                                &off, sizeof off);
  audiotypes::StreamDescription format = Int32StreamFormat(rateHz, channels);
  // The output scope of the input bus is the side where the unit hands captured samples to the
  // program.
  if (status == kNoErr)
    status = unit_->SetProperty(kUnitPropertyStreamFormat, Scope::kOutput, kElementInputBus,
                                &format, sizeof format);
  uint32_t period = 0;
  uint32_t size = sizeof period;
  if (status == kNoErr)
    status = unit_->GetProperty(kDevicePropertyBufferFrameSize, Scope::kGlobal, kElementMain,
                                &period, &size);
  const InputCallbackStruct callback{&LAVCaptureManager::Callback, this};
  if (status == kNoErr)
    status = unit_->SetProperty(kOutputUnitPropertySetInputCallback, Scope::kGlobal, kElementMain,
                                &callback, sizeof callback);
  if (status == kNoErr) {
    channels_ = channels;
    // Sized for one device period before the unit starts, so the callback need not allocate: 512
    // frames of 2 channels take 1024 samples.
    captured_.assign(static_cast<size_t>(period) * channels, 0);
    samples_.assign(captured_.size(), 0.0f);
    status = unit_->Initialize();
  }
  if (status == kNoErr)
    status = unit_->Start();
  if (status != kNoErr)
    unit_.reset();
  return status;
}

void LAVCaptureManager::Stop() {
  if (unit_) {
    unit_->Stop();
    unit_->Uninitialize();
    unit_.reset();
  }
}

coreaudio::OSStatus LAVCaptureManager::Callback(void* ref, uint32_t frames) {
  TARVEL_CHECK(coreaudio::OnRenderThread());
  auto* self = static_cast<LAVCaptureManager*>(ref);
  audiotypes::AudioBuffer buffer;
  buffer.channels = self->channels_;
  // Offers the whole buffer. After Render the same field is read back as the amount delivered.
  buffer.byteSize = static_cast<uint32_t>(self->captured_.size() * sizeof(int32_t));
  buffer.data = self->captured_.data();
  coreaudio::OSStatus status = self->unit_->Render(coreaudio::kElementInputBus, frames, &buffer);
  if (status != coreaudio::kNoErr)
    return status;
  const uint32_t samples = buffer.byteSize / sizeof(int32_t);
  for (uint32_t i = 0; i < samples; ++i)
    self->samples_[i] = static_cast<float>(self->captured_[i]) * kIntegerScale;
  self->delegate_->DidOutputSampleBuffer(self->samples_.data(), samples / self->channels_);
  return coreaudio::kNoErr;
}

LAVCaptureSoundSource::LAVCaptureSoundSource(int32_t rateHz,
                                             uint8_t channels,
                                             LCountedPtr<LAVCaptureManager> manager)
    : LSoundSourceBase(rateHz, channels, 1.0f), manager_(std::move(manager)) {
  frame_.assign(channels_, 0.0f);
  // Widened to 64 bits before multiplying. 100 Hz stereo asks for 100 x 2 x 4 + 1 = 801 samples.
  if (!buffer_.ring.Allocate(static_cast<uint64_t>(rate_) * channels_ * kRingSeconds + 1))
    status_ = kSourceNoBuffer;
}

void LAVCaptureSoundSource::Append(const float* data, int64_t frames, uint32_t channels) {
  LAutoLock hold(buffer_.lock);
  int64_t taken = 0;
  // Room for a whole frame is checked before each write, so the ring never holds part of a frame
  // and the channels stay in step for Read. Frames that do not fit are dropped and not counted as
  // received.
  for (; taken < frames && buffer_.ring.Free() >= channels_; ++taken) {
    // Mono samples 7, 8 into a stereo source become 7, 0, 8, 0; surplus input channels are
    // skipped.
    for (uint32_t c = 0; c < channels_; ++c)
      frame_[c] = c < channels ? data[taken * channels + c] : 0.0f;
    (void)buffer_.ring.Write(frame_.data(), channels_);
  }
  received_ += taken;
  // With 6 frames read and 2 waiting, the length is 8.
  available_ = position_ + static_cast<int64_t>(buffer_.ring.Queued() / channels_);
}

void LAVCaptureSoundSource::Read(float* out, int64_t frames) {
  LAutoLock hold(buffer_.lock);
  const uint64_t wanted = static_cast<uint64_t>(frames) * channels_;
  const uint64_t got = buffer_.ring.Read(out, wanted);
  std::fill(out + got, out + wanted, 0.0f);
  // Advances by the full request, silence included, so the length cannot fall behind the position.
  position_ += frames;
  available_ = position_ + static_cast<int64_t>(buffer_.ring.Queued() / channels_);
}
