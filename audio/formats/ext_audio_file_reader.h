#pragma once

#include <cstdint>

#include "audio/formats/ext_audio_file_buffers.h"
#include "audio/stream/sound_source.h"
#include "platform/audiofile/ext_audio_file.h"

// Source over a file that the platform audio file service decodes: any format it knows, read as
// float at the file's own rate and channel count. At most kMaxReadFrames frames of sound come per
// Read; the rest of a larger request is zeros. Its length is the file's, or where the decoded
// sound ends when that comes first, known by the time a read would reach it (a header's claim is
// never read as silence). Owned through LSoundSource handles; read by one thread at a time.
class ExtAudioFileReader : public LSoundSourceBase {
 public:
  static constexpr uint32_t kMaxReadFrames = ExtAudioFileBuffers::kFrames;

  // Opens `path`. Status 1 when it cannot be opened, 20 when nothing of its sound decodes, 18 when
  // its format or length cannot be read, 7 when it cannot be read as float, 3 for a rate below 1
  // or no channels, 9 without buffers.
  explicit ExtAudioFileReader(const char* path);
  ~ExtAudioFileReader() override;

  // Delivers up to kMaxReadFrames frames of sound and zeros for the rest; the position advances by
  // `frames`. When the service fails, all zeros and the position stays.
  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  // Moves the file to `frame` within 0..length; the position becomes `frame` itself.
  void Seek(int64_t frame) override;
  // Answers kQueryLengthClaimed with true: until a read reaches the end of the sound, the length
  // is what the file records.
  int32_t Query(int32_t code, void* io) override;

 private:
  // Takes the file's length anew after the decode has moved.
  void UpdateLength();

  audiofile::File* file_ = nullptr;
  ExtAudioFileBuffers buffers_;
  int64_t length_ = 0;
  int64_t position_ = 0;
};

// A source for the file at `path` through the platform audio file service; a silent source with
// status 1 when the path is empty.
LSoundSource OpenExtAudioFile(const char* path);

// Sends FFmpeg's own log lines to the program's log instead of the terminal. Called before the
// platform audio file layer is used; any thread.
void RouteFfmpegLogToProgramLog();
