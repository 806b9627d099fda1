#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/mainwindow/player/playback_chain.h"
#include "app/mainwindow/player/video_side.h"

// A picture side for tests: it records what the player asked of it and has a video exactly when
// `hasVideo` is set (OpenPicture sets it when `opens`).
class RecordingVideoSide : public DictationVideoSide {
 public:
  void AttachVideoWindow(LMacWindow*, int id) override { Log("attach:" + std::to_string(id)); }
  bool OpenPicture(const char*, LWaitInterface*) override {
    Log("open");
    hasVideo = hasVideo || opens;
    return opens;
  }
  void ResetSources() override {
    Log("reset");
    hasVideo = false;
  }
  bool HasOpenedVideo() const override { return hasVideo; }
  bool HasSpeedVideo() const override { return hasVideo; }
  void UseOpenedVideo() override { Log("opened"); }
  void UseRateFilter(double speed, int32_t rateHz) override {
    Log("rate:" + std::to_string(speed) + "@" + std::to_string(rateHz));
  }
  bool IsDisplayRunning() const override { return running; }
  void StopDisplay() override {
    Log("stop");
    running = false;
  }
  void PauseDisplay() override { Log("pause"); }
  void SetDisplayVideo() override { Log("video"); }
  void ClearDisplaySound() override { Log("nosound"); }
  void StartDisplay(SoundClock) override {
    Log("start");
    running = true;
  }
  void SeekDisplay(int64_t ms) override { Log("seek:" + std::to_string(ms)); }

  void Log(const std::string& what) { calls.push_back(what); }

  bool opens = true;
  bool hasVideo = false;
  bool running = false;
  std::vector<std::string> calls;
};

// The main window as the chain builder sees it in tests: hidden, so the channel display stays
// closed.
struct HiddenPlaybackChainWindow : PlaybackChainWindow {
  bool IsPlaybackWindowShown() override { return false; }
  LWindow* ChannelDisplayOwner() override { return nullptr; }
  void ReapplyWindowLevel() override {}
};
