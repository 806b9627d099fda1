/*
 * Opens a file through the platform audio file service and hands its sound out as interleaved
 * floats. The constructor goes step by step from opening to format, buffers and length, and stops
 * at the first failure with a status that Read and Seek test before they touch the file. Each
 * successful Read moves samples from the per-channel buffers to the caller, and Read and Seek both
 * refresh the length afterwards, since decoding can show where the sound really ends.
 */
#include "audio/formats/ext_audio_file_reader.h"

#include <cstring>

#include "core/log/log.h"

namespace {

// These stand until the file's own format is known, so a source that failed to open still has a
// channel count by which Read sizes its zeros.
constexpr int32_t kStartRateHz = 44100;
constexpr uint8_t kStartChannels = 2;
constexpr uint32_t kExtMaxChannels = 255;

void WriteFfmpegLineToLog(const char* line) {
  Log::Printf("FFmpeg: %s", line);
}

}  // namespace

void RouteFfmpegLogToProgramLog() {
  // The initializer of a function-local static runs once, even with several threads calling, so
  // the handler is installed a single time.
  static const bool routed = (audiofile::SetLogHandler(WriteFfmpegLineToLog), true);
  (void)routed;
}

ExtAudioFileReader::ExtAudioFileReader(const char* path)
    : LSoundSourceBase(kStartRateHz, kStartChannels, kDefaultMaxAmplitude) {
  RouteFfmpegLogToProgramLog();
  const audiofile::Status opened = audiofile::OpenUrl(path, &file_);
  if (opened != audiofile::kOk) {
    file_ = nullptr;
    status_ = opened == audiofile::kNoSound ? kSourceNoSound : kSourceSilent;
    return;
  }
  audiotypes::StreamDescription fileFormat;
  if (audiofile::GetFileDataFormat(file_, &fileFormat) != audiofile::kOk) {
    status_ = kSourceFormatUnreadable;
    return;
  }
  if (audiofile::SetClientDataFormat(
          file_, audiofile::ClientFormat(fileFormat.sampleRate, fileFormat.channelsPerFrame)) !=
      audiofile::kOk) {
    status_ = kSourceUnsupportedVariant;
    return;
  }
  // The check comes before the casts below: the rate must fit int32_t and the channel count
  // uint8_t.
  if (fileFormat.sampleRate < 1 || fileFormat.sampleRate > INT32_MAX ||
      fileFormat.channelsPerFrame == 0 || fileFormat.channelsPerFrame > kExtMaxChannels) {
    status_ = kSourceBadFormat;
    return;
  }
  rate_ = int32_t(fileFormat.sampleRate);
  channels_ = uint8_t(fileFormat.channelsPerFrame);
  if (!buffers_.Allocate(channels_)) {
    status_ = kSourceNoBuffer;
    return;
  }
  if (audiofile::GetFileLengthFrames(file_, &length_) != audiofile::kOk) {
    length_ = 0;
    status_ = kSourceFormatUnreadable;
  }
}

void ExtAudioFileReader::UpdateLength() {
  int64_t length = 0;
  if (audiofile::GetFileLengthFrames(file_, &length) == audiofile::kOk)
    length_ = length;
}

ExtAudioFileReader::~ExtAudioFileReader() {
  if (file_)
    (void)audiofile::Dispose(file_);  // a file being read has nothing left to report
}

void ExtAudioFileReader::Read(float* out, int64_t frames) {
  if (!out || frames <= 0)
    return;
  const uint64_t samples = uint64_t(frames) * channels_;
  if (status_ != kSourceUsable || !file_) {
    memset(out, 0, samples * sizeof(float));
    return;
  }
  uint32_t delivered = frames < kMaxReadFrames ? uint32_t(frames) : kMaxReadFrames;
  // The list goes to the service at full capacity each time, whatever an earlier read left in the
  // byte sizes.
  buffers_.SetFrames(ExtAudioFileBuffers::kFrames);
  const audiofile::Status status = audiofile::Read(file_, &delivered, buffers_.List());
  buffers_.SetFrames(ExtAudioFileBuffers::kFrames);
  if (status != audiofile::kOk) {
    memset(out, 0, samples * sizeof(float));
    return;
  }
  for (uint32_t i = 0; i < delivered; ++i) {
    for (uint32_t c = 0; c < channels_; ++c)
      out[uint64_t(i) * channels_ + c] = buffers_.Channel(c)[i];
  }
  memset(out + uint64_t(delivered) * channels_, 0,
         (samples - uint64_t(delivered) * channels_) * sizeof(float));
  // Counts the frames asked for, zero padding included, not those delivered.
  position_ += frames;
  UpdateLength();
}

void ExtAudioFileReader::Seek(int64_t frame) {
  if (file_ && status_ == kSourceUsable) {
    // With a length of 44100, a seek to 90000 puts the file at 44100 while the position reads
    // 90000.
    const int64_t target = frame < 0 ? 0 : (frame > length_ ? length_ : frame);
    (void)audiofile::Seek(file_, target);  // unchanged: a failed seek leaves the decoder in place
    UpdateLength();
  }
  position_ = frame;
}

int32_t ExtAudioFileReader::Query(int32_t code, void* io) {
  if (code != kQueryLengthClaimed || !io)
    return 0;
  *static_cast<bool*>(io) = true;
  return 1;
}

LSoundSource OpenExtAudioFile(const char* path) {
  // A path that cannot name a file gives nothing to open.
  if (!path || !path[0])
    return LSoundSource(kSourceSilent);
  return MakeSource<ExtAudioFileReader>(path);
}
