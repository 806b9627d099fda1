#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_sink_base.h"
#include "core/files/path.h"
#include "core/text/containers.h"
#include "dictation/dct/dct_file.h"

// Writes a recording as a DCT container: the interleaved audio is split into its channels, each
// compressed into a GSM 6.10 WAV file of its own in the user's caches folder, and the finish step
// (or the destructor, when nobody finished) builds the container from those files for the header
// fields of the record it was given. A channel writer that fails sets the error flag; then no
// container is built. Owned through LSoundSink handles; written by one thread at a time.
class DctChannelSink final : public LSoundSinkBase {
 public:
  // Temporary channel files: mkstemp pattern in the caches folder.
  static constexpr char kTempPattern[] = "0XXXXXX";
  static constexpr int kLockTimeoutMs = 3000;

  // A sink for `channels` channels at `rateHz` whose container goes to `path`; the record's header
  // fields, notes and attachments are copied.
  static LSoundSink Create(int32_t rateHz,
                           uint8_t channels,
                           const DctRecord& record,
                           const char* path);

  DctChannelSink(int32_t rateHz, uint8_t channels, const DctRecord& record, const char* path);
  ~DctChannelSink() override;

  void Write(const float* in, int64_t frames) override;
  // Closes the channel files and saves the container; true when it was written.
  [[nodiscard]] bool Finish() override;

 private:
  struct Channel {
    char tempPath[kPathSize] = {};
    LSoundSink writer;
  };

  // Reads the closed channel files into `task` and saves it; false on any failure.
  bool BuildContainer();
  void RemoveTempFiles();

  DctFile record_;
  char path_[kPathSize] = {};
  Channel outputs_[kDctMaxChannels];  // the first channels_ are used
  LArray<float> scratch_;             // one channel's samples of a block
  int64_t scratchFrames_ = 0;
  bool finished_ = false;
  bool result_ = false;
};
