#pragma once

// Test doubles for OpenSoundFile's services (not part of the library).

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "audio/open/ffmpeg_media_interface.h"
#include "audio/open/open_sound_file_services.h"
#include "core/files/path.h"
#include "core/text/short_string.h"
#include "tests/support/fake_source.h"

namespace tarvel::test {

// Components by name: `installed` are found at once, `installable` only through an install. Every
// call is logged ("find:name;", "ensure:name;", "window:name;").
class FakeComponents : public DecoderComponents {
 public:
  bool GetComponentPath(const char* name, char (&pathOut)[kPathSize]) override {
    Log("find:", name);
    return Find(installed, name, pathOut);
  }
  bool EnsureComponentInstalled(LWaitInterface*,
                                const char* name,
                                char (&pathOut)[kPathSize]) override {
    Log("ensure:", name);
    return Install(name, pathOut);
  }
  bool RunInstallOnDemand(const char* name, char (&pathOut)[kPathSize], LWindow*) override {
    Log("window:", name);
    return Install(name, pathOut);
  }

  std::string Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

  std::map<std::string, std::string> installed;
  std::map<std::string, std::string> installable;

 private:
  bool Install(const char* name, char* pathOut) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Find(installed, name, pathOut))
      return true;
    if (!Find(installable, name, pathOut))
      return false;
    installed[name] = pathOut;
    return true;
  }
  static bool Find(const std::map<std::string, std::string>& from, const char* name, char* out) {
    auto it = from.find(name);
    CopyBounded(out, it == from.end() ? "" : it->second.c_str(), kPathSize);
    return it != from.end();
  }
  void Log(const char* what, const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ += std::string(what) + name + ";";
  }

  std::mutex mutex_;
  std::string log_;
};

// The FFmpeg media layer for tests. A "media file" is a text file "media FRAMES RATE CHANNELS";
// its decoded audio is a FakeSource of that format. Counts the route's calls.
class FakeFfmpeg : public FfmpegDecoder {
 public:
  class Media : public FfmpegAudioMedia {
   public:
    explicit Media(FakeFfmpeg* owner) : owner_(owner) {}
    ~Media() override { owner_->released++; }
    bool Open(const char* path) override {
      owner_->RecordOpen(path);
      FILE* file = fopen(path, "r");
      if (!file)
        return false;
      long long frames = 0;
      bool ok = fscanf(file, "media %lld %d %d", &frames, &rateHz, &channels) == 3;
      fclose(file);
      lengthFrames = frames;
      return ok;
    }
    bool CheckStreamDecoder(int32_t streamIndex, char* codecNameOut) override {
      stream = streamIndex;
      CopyBounded(codecNameOut, owner_->codecComponent.c_str(), kPathSize);
      return owner_->hasDecoder;
    }
    bool ReadNext() override { return true; }
    void SetAudioStartSkip(int64_t samples) override { startSkip = samples; }

    int64_t lengthFrames = 0;
    int rateHz = 0;
    int channels = 0;
    int32_t stream = -2;
    int64_t startSkip = -1;

   private:
    FakeFfmpeg* owner_;
  };

  bool ComponentName(LWaitInterface*) override {
    componentCalls++;
    return available;
  }
  FfmpegAudioMedia* CreateMediaFile() override { return new Media(this); }
  void Open(LSoundSource* out, FfmpegAudioMedia* media, int32_t streamIndex) override {
    Media* m = static_cast<Media*>(media);
    lastStream = streamIndex;
    if (decoderStatus != kSourceUsable) {
      *out = LSoundSource(decoderStatus);
      return;
    }
    *out = MakeSource<FakeSource>(m->rateHz, uint8_t(m->channels), m->lengthFrames);
    // A decoder converts no frame counts: the stages after it (the limiter) see its own.
    static_cast<FakeSource*>(out->Get())->queryFactor = 1;
  }
  int64_t GetAudioStartSkip(FfmpegAudioMedia*) override { return 0; }

  // The path the route last handed to a media file's open.
  std::string LastOpenedPath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastOpened_;
  }
  void RecordOpen(const char* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastOpened_ = path;
  }

  bool available = true;
  bool hasDecoder = true;
  std::string codecComponent;
  SourceStatus decoderStatus = kSourceUsable;
  std::atomic<int> componentCalls{0};
  std::atomic<int> released{0};
  std::atomic<int32_t> lastStream{-2};

 private:
  std::mutex mutex_;
  std::string lastOpened_;
};

// The options dialogs for tests: logs which dialog ran with which section, then applies `rateHz`
// (when not 0) and answers `accept`.
class FakeOptionsEditor : public RawOptionsEditor {
 public:
  bool RunRawEncoderOptionsDlg(const char* section, RawAudioSettings* record) override {
    return Run("raw", section, record);
  }
  bool RunVoxEncoderOptionsDlg(const char* section, RawAudioSettings* record) override {
    return Run("vox", section, record);
  }

  std::string log;
  int32_t rateHz = 0;
  bool accept = true;
  RawAudioSettings seen;

 private:
  bool Run(const char* which, const char* section, RawAudioSettings* record) {
    log += std::string(which) + ":" + section + ";";
    seen = *record;
    if (rateHz)
      record->sampleRate = rateHz;
    return accept;
  }
};

// OpenSoundFile's services made of the doubles above: no component installed unless a test adds
// one, the fake FFmpeg route, no options dialog.
struct FakeServices {
  FakeComponents components;
  FakeFfmpeg ffmpeg;
  OpenSoundServices Get() {
    OpenSoundServices services;
    services.components = &components;
    services.ffmpeg = &ffmpeg;
    return services;
  }
};

}  // namespace tarvel::test
