#include "app/mainwindow/player/dictation_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/mainwindow/player/ffmpeg_video_side.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "audio/effects/amplify_effect.h"
#include "audio/effects/compressor_effect.h"
#include "audio/effects/fast_speed_effect.h"
#include "audio/effects/high_pass_effect.h"
#include "audio/effects/pan_mix_source.h"
#include "audio/effects/pausing_playback_source.h"
#include "audio/effects/resample_effect.h"
#include "audio/effects/variable_speed.h"
#include "audio/formats/wav_reader.h"
#include "audio/playback/sound_devices.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "video/filters/video_rate_filter.h"

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr char kPlayerSettingsKey[] = "Settings";

// The range compression strengths 1 to 3: strength and threshold.
struct CompressionStrength {
  double strength;
  int thresholdDb;
};
constexpr CompressionStrength kCompressionStrengths[] = {
    {0.333333, -7},   // Weak
    {0.666666, -10},  // Medium
    {0.8, -15},       // Strong
};

// A gain as a whole-dB level byte of the stereo mix: ceil(x - 0.5) of 20 log10(gain), at most
// 127; no gain or less than -126 dB is off.
uint8_t GainToLevelByte(double gain) {
  if (gain <= 0.0)
    return static_cast<uint8_t>(kLevelSilenceByte);
  const double db = std::ceil(20.0 * std::log10(gain) - 0.5);
  if (db < kLevelMinDb)
    return static_cast<uint8_t>(kLevelSilenceByte);
  return static_cast<uint8_t>(static_cast<int8_t>(std::min<double>(db, kLevelMaxDb)));
}

bool Usable(const LSoundSource& source) {
  return source.GetStatus() == kSourceUsable;
}

// The output's heard position moves in steps, one for each fill of its ring. A picture that
// followed the steps would show the frames due within one step together at the next, holding one
// frame twice as long as the other. Between two steps this clock runs on with real time from the
// last step, at most kRunOnLimitMs past it (a stalled device holds the picture soon after).
class SmoothedHeardClock {
 public:
  static constexpr int64_t kRunOnLimitMs = 60;
  int64_t operator()(int64_t heardMs) {
    const auto now = std::chrono::steady_clock::now();
    if (heardMs != stepMs_) {
      stepMs_ = heardMs;
      stepAt_ = now;
      return heardMs;
    }
    const int64_t ranMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - stepAt_).count();
    return heardMs + std::min(ranMs, kRunOnLimitMs);
  }

 private:
  int64_t stepMs_ = -1;
  std::chrono::steady_clock::time_point stepAt_;
};

}  // namespace

DictationPlayer::DictationPlayer(std::unique_ptr<DictationVideoSide> video)
    : video_(video ? std::move(video) : std::make_unique<FfmpegVideoSide>()) {}

DictationPlayer::~DictationPlayer() {
  Unload();
}

void DictationPlayer::AttachVideoWindow(LMacWindow* window, LSoundPlayerNotify* target) {
  player.target = target;
  video_->AttachVideoWindow(window, kVideoPaneId);
}

int32_t DictationPlayer::ProcessedRate() const {
  return processed_.Get() ? processed_.GetRate() : kDefaultSourceRateHz;
}

int DictationPlayer::Load(LWaitInterface* progress, Dictation* record) {
  Unload();
  int result = 2;
  char path[kPathSize];
  if (record)
    record->GetMediaPath(path);
  if (record && path[0] && FileExists(path)) {
    if (record->GetInt(Dictation::kFileSection, "mediatype", 0) != 1) {
      opened_ = OpenWavFile(path);
      if (Usable(opened_)) {
        processed_ = opened_;
        mediaPath_[0] = 0;
        result = 0;
      } else {
        opened_.Reset();
      }
    } else {
      std::memcpy(mediaPath_, path, sizeof mediaPath_);
      char wav[kPathSize];
      bool opened = PathChangeExtension(wav, path, ".wav");
      if (opened) {
        opened_ = OpenWavFile(wav);
        opened = Usable(opened_);
      }
      if (opened && video_->OpenPicture(path, progress)) {
        processed_ = opened_;
        video_->UseOpenedVideo();
        video_->ClearDisplaySound();
        video_->SetDisplayVideo();
        result = 0;
      } else if (opened) {
        // A picture that does not open (a file of sound only) leaves the sound to play.
        video_->ResetSources();
        processed_ = opened_;
        mediaPath_[0] = 0;
        result = 0;
      } else {
        opened_.Reset();
        processed_.Reset();
        video_->ResetSources();
      }
    }
  }
  if (progress)
    progress->SetProgress(1.0);
  return result;
}

void DictationPlayer::Unload() {
  Stop();
  video_->StopDisplay();
  opened_.Reset();
  processed_.Reset();
  video_->ResetSources();
}

void DictationPlayer::Stop() {
  player.Stop();
  video_->PauseDisplay();
}

LSoundPlayDevice DictationPlayer::OutputDeviceFromSettings() {
  char device[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPlayerSettingsKey, "PlayDevice", "", device);
  if (std::strcmp(device, kDefaultDeviceSetting) == 0)
    std::strcpy(device, kDefaultPlaybackDeviceName);
  LSoundPlayDevice output;
  output.deviceNumber = device[0] ? FindAudioOutputDevice(device) : 0;
  return output;
}

LdB<signed char> DictationPlayer::OutputVolumeFromSettings() {
  const int volume =
      std::clamp(SettingsRegistry::GetUserInt(kPlayerSettingsKey, "soundoutvolume", 0), -127,
                 static_cast<int>(kLevelMaxDb));
  return ClampLevel(volume);
}

bool DictationPlayer::Play() {
  // A device that cannot be opened shows when the source is installed.
  (void)player.SetDevice(OutputDeviceFromSettings());
  player.output.SetVolume(OutputVolumeFromSettings());
  // A picture that follows the sound's clock starts once the sound runs and shows what its device
  // has played, so that a device slow to start or to render never leaves it ahead of the sound. A
  // picture on the run loop's clock starts at once, before the sound.
  DictationVideoSide::SoundClock heard = ShowsPicture() ? HeardClock() : nullptr;
  if (ShowsPicture() && !heard)
    video_->StartDisplay(nullptr);
  const bool started = player.SetSource(processed_, 0);
  if (heard)
    video_->StartDisplay(std::move(heard));
  return started;
}

DictationVideoSide::SoundClock DictationPlayer::HeardClock() const {
  const LSoundPlayerLLCA* output = &player.output;
  const int32_t rate = ProcessedRate();
  if (winding_) {
    // A wind's picture is the opened video's, and the winding sound knows the clip's position it
    // is heard at: that position is the picture's clock, at every speed of the ramp.
    return [output, rate](int64_t* ms) {
      if (output->flags.load() != LSoundPlayerLLCA::kRunning)
        return false;
      *ms = FramesToMs(output->GetHeardPosition(), rate);
      return true;
    };
  }
  // At speed 1 the sound's heard position is the picture's time. A time-stretched sound's position
  // is measured before the stretcher's own delay, so its picture keeps the run loop's clock.
  if (std::fabs(speed_ - 1.0) > kEpsilon)
    return nullptr;
  return [output, rate, smoothed = SmoothedHeardClock()](int64_t* ms) mutable {
    if (output->flags.load() != LSoundPlayerLLCA::kRunning)
      return false;
    *ms = smoothed(FramesToMs(output->GetHeardPosition(), rate));
    return true;
  };
}

bool DictationPlayer::SetPosition(LSoundTime ms) {
  if (ShowsPicture()) {
    if (winding_ || std::fabs(speed_ - 1.0) <= kEpsilon)
      video_->SeekDisplay(ms);
    else if (std::fabs(speed_) <= kEpsilon)
      return false;
    else if (speed_ < 0)
      // Backwards the picture's time runs from the clip's end: the frame of `ms` lies as far
      // from the start of the reversed time line as `ms` lies from the clip's end.
      video_->SeekDisplay(ScaleByRationalRate(
          std::max<int64_t>(video_->OpenedVideo().GetLength() - ms, 0), ProcessedRate(), speed_));
    else
      video_->SeekDisplay(ScaleByRationalRate(ms, ProcessedRate(), speed_));
  }
  if (player.playing) {
    player.Seek(MsToFrames(ms, player.source.GetRate()));
  } else {
    const SharedSoundHold hold(soundReaderLock_);
    processed_->Seek(MsToFrames(ms, ProcessedRate()));
  }
  return true;
}

int64_t DictationPlayer::ProcessedPositionMs() {
  if (!processed_.Get())
    return 0;
  const SharedSoundHold hold(soundReaderLock_);
  return FramesToMs(processed_->GetPosition(), processed_.GetRate());
}

void DictationPlayer::LendVideo(bool lent) {
  videoLent_ = lent;
  if (!video_->HasOpenedVideo())
    return;
  // The pane's player lets go of its sources (it shows nothing meanwhile, being hidden), or takes
  // the speed video back without reading it.
  if (lent)
    video_->StopDisplay();
  else
    video_->SetDisplayVideo();
}

LSoundTime DictationPlayer::GetLength() {
  const LSoundSource& source = player.playing ? player.source : processed_;
  return FramesToMs(source->GetLength(), source.GetRate());
}

void DictationPlayer::ResetChain() {
  processed_ = opened_;
  speed_ = 1.0;
  winding_ = false;
  if (!video_->HasOpenedVideo())
    return;
  video_->UseOpenedVideo();
  video_->SetDisplayKeyFrames(false);
  // A paused pane drops the picture of the speed or the wind before, so that every position shows
  // its own frame; a running one keeps the picture of the sound it follows.
  if (!videoLent_ && !video_->IsDisplayRunning())
    video_->SetDisplayVideo();
}

void DictationPlayer::ShowSpeedVideo(bool rateFilter) {
  if (video_->IsDisplayRunning())
    video_->StopDisplay();
  if (rateFilter)
    video_->UseRateFilter(speed_, ProcessedRate());
  else
    video_->UseOpenedVideo();
  video_->SetDisplayKeyFrames(winding_);
  if (!videoLent_)
    video_->SetDisplayVideo();
}

void DictationPlayer::FollowSpeedWithVideo() {
  if (video_->HasOpenedVideo())
    ShowSpeedVideo(!winding_);
  else if (video_->IsDisplayRunning())
    video_->StopDisplay();
}

bool DictationPlayer::SetSpeed(double speed) {
  const SharedSoundHold hold(soundReaderLock_);
  speed_ = speed;
  winding_ = false;
  if (speed >= 0.999 && speed <= 1.001) {
    if (mediaPath_[0])
      ShowSpeedVideo(false);
    return true;
  }
  if (processed_.GetRate() > kStretchRateHz) {
    ResampleEffect resample(kStretchRateHz);
    if (!Usable(resample.CreateStream(processed_, processed_)))
      return false;
  }
  LSpeedRequest request;
  request.speed = speed;
  if (!Usable(CreateVariableSpeedSource(processed_, request, processed_)))
    return false;
  FollowSpeedWithVideo();
  return true;
}

bool DictationPlayer::SetWindingSpeed(double start, double top) {
  const SharedSoundHold hold(soundReaderLock_);
  speed_ = std::fabs(start) <= kEpsilon ? 1.0 : start;
  winding_ = true;
  FastSpeedEffect winding = FastSpeedEffect::Ramp(start, top, kWindingRampMs, 0);
  if (!Usable(winding.CreateStream(processed_, processed_)))
    return false;
  AmplifyEffect cut(static_cast<float>(std::pow(10.0, -kWindingCutDb / 20.0)));
  if (!Usable(cut.CreateStream(processed_, processed_)))
    return false;
  FollowSpeedWithVideo();
  return true;
}

void DictationPlayer::ChannelMixLevels(uint32_t channels,
                                       const LMCDisp* levels,
                                       uint8_t* left,
                                       uint8_t* right) {
  left[0] = static_cast<uint8_t>(channels);
  right[0] = static_cast<uint8_t>(channels);
  for (uint32_t i = 0; i < channels; ++i) {
    const bool off =
        i >= kChannelMixRows || (levels && (i >= levels->channelCount || !levels->rows[i].on));
    if (off) {
      left[1 + i] = static_cast<uint8_t>(kLevelSilenceByte);
      right[1 + i] = static_cast<uint8_t>(kLevelSilenceByte);
      continue;
    }
    const double gain = std::pow(10.0, (levels ? levels->rows[i].level : 0) / 20.0);
    const double pan = channels > 1 ? static_cast<double>(i) / (channels - 1) : 0.0;
    left[1 + i] = GainToLevelByte((1.0 - pan) * gain);
    right[1 + i] = GainToLevelByte(pan * gain);
  }
}

bool DictationPlayer::ApplyChannelMix(const LMCDisp* levels) {
  const SharedSoundHold hold(soundReaderLock_);
  uint8_t left[1 + LPanMixSource::kMaxInputChannels];
  uint8_t right[1 + LPanMixSource::kMaxInputChannels];
  ChannelMixLevels(processed_.GetChannels(), levels, left, right);
  processed_ = MakeSource<LPanMixSource>(processed_, left, right);
  return Usable(processed_);
}

bool DictationPlayer::ApplyHighPass(int hertz) {
  const SharedSoundHold hold(soundReaderLock_);
  if (hertz < kLowestHighPassHz)
    return true;
  HighPassEffect highPass(hertz, kHighPassStrength);
  return Usable(highPass.CreateStream(processed_, processed_));
}

bool DictationPlayer::ApplyRangeCompression() {
  const SharedSoundHold hold(soundReaderLock_);
  int value = SettingsRegistry::GetUserInt(kPlayerSettingsKey, "RangeCompressStrength", 1);
  if (value < 0 || value > 3)
    value = 1;
  if (value == 0)
    return true;
  const CompressionStrength& chosen = kCompressionStrengths[value - 1];
  CompressorEffect compressor;
  compressor.threshold = static_cast<DbLevel>(chosen.thresholdDb);
  compressor.ratio = static_cast<float>(std::pow(10.0, chosen.strength / -20.0));
  compressor.attackMs = 200;
  compressor.releaseMs = 500;
  compressor.limit = 0;
  return Usable(compressor.CreateStream(processed_, processed_));
}

bool DictationPlayer::EnablePausing() {
  const SharedSoundHold hold(soundReaderLock_);
  processed_ = MakeSource<PausingPlaybackSource>(processed_, kPausingRate);
  return Usable(processed_);
}
