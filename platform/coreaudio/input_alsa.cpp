#include "platform/coreaudio/input_alsa.h"

#include <alsa/asoundlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/coreaudio/hardware_alsa.h"

namespace coreaudio {

namespace {

void DrainEventFd(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof value) > 0) {
  }
}

}  // namespace

AlsaInputUnit::AlsaInputUnit(AlsaHardware* hardware) : hardware_(hardware) {}

AlsaInputUnit::~AlsaInputUnit() {
  Uninitialize();
}

uint32_t AlsaInputUnit::DeviceInputChannels(AudioObjectId device) {
  std::vector<uint32_t> streams;
  if (hardware_->GetStreamChannels(device, Scope::kInput, &streams) != kNoErr)
    return 0;
  uint32_t total = 0;
  for (uint32_t channels : streams)
    total += channels;
  return total;
}

AudioObjectId AlsaInputUnit::DefaultDevice() {
  return hardware_->GetDefaultDevice(Scope::kInput);
}

double AlsaInputUnit::DeviceRate(AudioObjectId device) {
  double rateHz = 0;
  return hardware_->GetNominalRate(device, &rateHz) == kNoErr ? rateHz : 0;
}

bool AlsaInputUnit::AcceptsClientRate(AudioObjectId device, double rateHz) {
  std::string name;
  if (!hardware_->DeviceString(device, &name))
    return false;
  QuietAlsaErrors();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
    return false;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  const bool accepted = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                        snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
                        snd_pcm_hw_params_test_rate(pcm, hw, static_cast<unsigned>(rateHz), 0) == 0;
  snd_pcm_close(pcm);
  return accepted;
}

ValueRange AlsaInputUnit::BufferFrameRange(AudioObjectId) {
  return {kMinPeriodFrames, kMaxPeriodFrames};
}

OSStatus AlsaInputUnit::OpenDevice(AudioObjectId device,
                                   double rateHz,
                                   uint32_t channels,
                                   uint32_t periodFrames) {
  std::string name;
  if (!hardware_->DeviceString(device, &name))
    return kErrBadDevice;
  QuietAlsaErrors();
  if (snd_pcm_open(&pcm_, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
    pcm_ = nullptr;
    return kErrDeviceFailed;
  }
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_uframes_t period = periodFrames;
  snd_pcm_uframes_t buffer = period * kBufferPeriods;
  // The unit's buffers are sized for the channels and period asked for: only those will do.
  bool ok = snd_pcm_hw_params_any(pcm_, hw) >= 0 &&
            snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
            snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S32_LE) >= 0 &&
            snd_pcm_hw_params_set_channels(pcm_, hw, channels) >= 0 &&
            snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1) >= 0 &&
            snd_pcm_hw_params_set_rate(pcm_, hw, static_cast<unsigned>(rateHz), 0) >= 0 &&
            snd_pcm_hw_params_set_period_size(pcm_, hw, period, 0) >= 0 &&
            snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer) >= 0 &&
            snd_pcm_hw_params(pcm_, hw) >= 0;
  int descriptors = ok ? snd_pcm_poll_descriptors_count(pcm_) : -1;
  if (descriptors < 0)
    ok = false;
  if (ok) {
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ok = stopFd_ >= 0;
  }
  if (ok) {
    pollFds_.assign(static_cast<size_t>(descriptors) + 1, pollfd{});
    ok = snd_pcm_poll_descriptors(pcm_, pollFds_.data(), static_cast<unsigned>(descriptors)) ==
         descriptors;
  }
  if (!ok) {
    CloseDevice();
    return kErrDeviceFailed;
  }
  pollFds_.back() = pollfd{stopFd_, POLLIN, 0};
  return kNoErr;
}

void AlsaInputUnit::CloseDevice() {
  if (pcm_) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  if (stopFd_ >= 0) {
    close(stopFd_);
    stopFd_ = -1;
  }
  pollFds_.clear();
}

OSStatus AlsaInputUnit::StartDevice() {
  if (!pcm_)
    return kErrUninitialized;
  if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm_) < 0)
    return kErrDeviceFailed;
  if (snd_pcm_start(pcm_) < 0)
    return kErrDeviceFailed;
  DrainEventFd(stopFd_);
  stopping_ = false;
  if (pthread_create(&captureThread_, nullptr, &AlsaInputUnit::CaptureEntry, this) != 0) {
    snd_pcm_drop(pcm_);
    return kErrDeviceFailed;
  }
  threadRunning_ = true;
  return kNoErr;
}

void AlsaInputUnit::StopDevice() {
  if (!threadRunning_)
    return;
  stopping_ = true;
  uint64_t one = 1;
  ssize_t written = write(stopFd_, &one, sizeof one);
  (void)written;
  pthread_join(captureThread_, nullptr);
  threadRunning_ = false;
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

void* AlsaInputUnit::CaptureEntry(void* self) {
  static_cast<AlsaInputUnit*>(self)->CaptureLoop();
  return nullptr;
}

bool AlsaInputUnit::WaitReadable() {
  const unsigned deviceFds = static_cast<unsigned>(pollFds_.size() - 1);
  for (;;) {
    if (stopping_)
      return false;
    for (pollfd& entry : pollFds_)
      entry.revents = 0;
    int ready = poll(pollFds_.data(), pollFds_.size(), -1);
    if (ready < 0)
      continue;  // EINTR
    if (pollFds_.back().revents & POLLIN)
      return false;
    unsigned short events = 0;
    if (snd_pcm_poll_descriptors_revents(pcm_, pollFds_.data(), deviceFds, &events) < 0)
      return true;  // let the read report the error
    if (events & (POLLIN | POLLERR))
      return true;
  }
}

void AlsaInputUnit::CaptureLoop() {
  const snd_pcm_uframes_t period = PeriodFrames();
  int32_t* samples = DeviceBuffer();
  snd_pcm_uframes_t filled = 0;
  while (!stopping_) {
    snd_pcm_sframes_t got =
        snd_pcm_readi(pcm_, samples + filled * DeviceChannels(), period - filled);
    if (got == -EAGAIN) {
      if (!WaitReadable())
        return;
      continue;
    }
    if (got < 0) {
      // An overrun is recovered; anything else (the device went away) ends capturing until the
      // owner stops the unit.
      if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0 || snd_pcm_start(pcm_) < 0)
        return;
      continue;
    }
    filled += static_cast<snd_pcm_uframes_t>(got);
    if (filled == period) {
      (void)DeliverPeriod(samples, static_cast<uint32_t>(period));
      filled = 0;
    }
  }
}

}  // namespace coreaudio
