/*
 * Chooses a file's sound stream, opens a decoder for it and sets up the state that sound playback
 * reads. FindAudioStream gives the index on which CheckStreamDecoder and OpenSoundStream both
 * build. Either of them can open FFmpeg's decoder into soundContext_, but only OpenSoundStream
 * starts a codec component, and only when FFmpeg's decoder cannot be opened. It then takes rate,
 * channels and layout from the decoder in use, allocates the ring and makes the source.
 */
#include "video/media/ffmpeg_media_file.h"

#include <atomic>
#include <cstring>

#include "core/components/component_install.h"
#include "core/files/path.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/media/ffmpeg_sound_source.h"

namespace {

// OpenSoundStream reads this once and keeps its own copy in ringSize_, so a later change does not
// affect a ring already allocated.
std::atomic<uint64_t> g_sampleBufferBytes{FfmpegMediaFile::kSampleBufferBytes};

FfmpegLibrary& MediaLibrary() {
  return *FfmpegLibrary::Instance();
}

// The rates of the MPEG-4 audio sampling-frequency indexes 0 to 12.
constexpr int32_t kMpeg4AudioRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                          22050, 16000, 12000, 11025, 8000,  7350};

bool IsComplete(const AVStream* stream) {
  const AVCodecParameters* parameters = stream->codecpar;
  return parameters && parameters->ch_layout.nb_channels != 0 && parameters->sample_rate != 0;
}

}  // namespace

int FfmpegMediaFile::FindAudioStream(int streamChoice, bool requireComplete) const {
  if (!format_)
    return -1;
  if (streamChoice == -1) {
    const ffmpeg::Api& api = MediaLibrary().api;
    if (!api.av_find_best_stream)
      return -1;
    const int found = api.av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1,
                                              FindBestVideoStream(format_), nullptr, 0);
    // FFmpeg reports failure with various negative codes; callers test for one value, so they all
    // become -1.
    return found < 0 ? -1 : found;
  }
  int firstAudio = -1;
  int firstComplete = -1;
  // An id match on a later stream beats a match by count, so this pass must see all streams before
  // counting starts. It also records the fallbacks on the way.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    if (firstAudio < 0)
      firstAudio = int(i);
    if (requireComplete && !IsComplete(stream))
      continue;
    if (firstComplete < 0)
      firstComplete = int(i);
    if (stream->id == streamChoice)
      return int(i);
  }
  int counted = 0;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO ||
        (requireComplete && !IsComplete(stream)))
      continue;
    if (counted++ == streamChoice)
      return int(i);
  }
  // Even with requireComplete an incomplete audio stream can come back, when there is no complete
  // one. The result is -1 only if the file has no audio stream.
  return firstComplete >= 0 ? firstComplete : firstAudio;
}

bool FfmpegMediaFile::OpenFfmpegSoundDecoder(int index) {
  AVCodecContext* context = MakeCodecContext(index);
  if (!context)
    return false;
  const AVCodec* decoder = FindFfmpegDecoder(context->codec_id);
  const ffmpeg::Api& api = MediaLibrary().api;
  // The start of the sound is placed by the packets' times (the encoder delay that a stream's
  // start time or negative first time stamp reports is skipped there), so the decoder must not
  // drop those samples a second time.
  context->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  // Until the open succeeds the context belongs to this method alone, so it is freed here; it is
  // counted and stored in soundContext_ only afterwards.
  if (!decoder || !api.avcodec_open2 || api.avcodec_open2(context, decoder, nullptr) < 0) {
    FreeCodecContext(&context, false);
    return false;
  }
  AddFfmpegOpenCodecs(1);
  soundContext_ = context;
  return true;
}

// True has two meanings: with an empty name FFmpeg's decoder is now open, with a name that
// component is needed and nothing has been started.
bool FfmpegMediaFile::CheckStreamDecoder(int32_t streamChoice, char* componentName) {
  componentName[0] = '\0';
  if (soundContext_)
    return false;
  const int index = FindAudioStream(streamChoice, true);
  if (index < 0)
    return false;
  if (OpenFfmpegSoundDecoder(index))
    return true;
  const char* name = nullptr;
  switch (format_->streams[index]->codecpar->codec_id) {
    case AV_CODEC_ID_AC3:
      name = kAc3CodecComponentName;
      break;
    case AV_CODEC_ID_AAC:
      name = kAacCodecComponentName;
      break;
    case AV_CODEC_ID_AMR_NB:
      name = kAmrCodecComponentName;
      break;
    default:
      return false;
  }
  snprintf(componentName, kPathSize, "%s", name);
  return true;
}

bool FfmpegMediaFile::InstallStreamDecoder(LWaitInterface* progress, int streamChoice) {
  char name[kPathSize];
  if (!CheckStreamDecoder(streamChoice, name))
    return false;
  char path[kPathSize];
  // An empty name means that FFmpeg's decoder was opened, so there is nothing to install.
  return name[0] == '\0' || EnsureComponentInstalled(progress, name, path);
}

bool FfmpegMediaFile::StartComponentDecoder(int index) {
  const AVCodecParameters* parameters = format_->streams[index]->codecpar;
  switch (parameters->codec_id) {
    case AV_CODEC_ID_AC3:
      componentDecoder_ = SoundComponentDecoder::StartAc3(parameters->sample_rate);
      break;
    case AV_CODEC_ID_AAC: {
      // The AudioSpecificConfig: 5 bits of object type, 4 of sampling-frequency index.
      int32_t rate = parameters->sample_rate;
      int objectType = 0;
      if (parameters->extradata && parameters->extradata_size >= 2) {
        const uint8_t* config = parameters->extradata;
        objectType = config[0] >> 3;
        // The index straddles two bytes: the low 3 bits of the first and the top bit of the
        // second. For 0x12 0x10 the object type is 0x12 >> 3 = 2 and the index 2 * 2 + 0 = 4,
        // which is 44100 Hz. An index of 13 or more keeps the container's rate.
        const int rateIndex = (config[0] & 7) * 2 + (config[1] >> 7);
        if (rateIndex < 13)
          rate = kMpeg4AudioRates[rateIndex];
      }
      componentDecoder_ = SoundComponentDecoder::StartAac(rate, objectType);
      break;
    }
    case AV_CODEC_ID_AMR_NB:
      componentDecoder_ = SoundComponentDecoder::StartAmr();
      break;
    default:
      componentDecoder_.Reset();
      break;
  }
  return bool(componentDecoder_);
}

LSoundSource FfmpegMediaFile::OpenSoundStream(int streamChoice) {
  const int index = FindAudioStream(streamChoice, true);
  if (index < 0)
    return LSoundSource();
  // A context opened earlier by CheckStreamDecoder is reused without comparing its stream, so both
  // calls need the same streamChoice.
  if (!soundContext_ && !OpenFfmpegSoundDecoder(index) && !StartComponentDecoder(index))
    return LSoundSource();
  if (componentDecoder_) {
    sampleRate_ = componentDecoder_->GetRate();
    channels_ = componentDecoder_->GetChannels();
    channelLayout_ = channels_ == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO;
  } else {
    sampleRate_ = soundContext_->sample_rate;
    channels_ = uint8_t(soundContext_->ch_layout.nb_channels);
    // The mask is meaningful only in native channel order. Otherwise the layout is derived from
    // the channel count below, or stays 0 if the library lacks that function.
    channelLayout_ = soundContext_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                         ? soundContext_->ch_layout.u.mask
                         : 0;
    FfmpegLibrary& lib = MediaLibrary();
    if (channels_ != 0 && channelLayout_ == 0 && lib.av_get_default_channel_layout)
      channelLayout_ = uint64_t(lib.av_get_default_channel_layout(channels_));
  }
  const uint64_t ringBytes = g_sampleBufferBytes.load(std::memory_order_relaxed);
  // A decoder that reports no rate or no channels cannot feed a source, so it is treated like a
  // failed allocation.
  if (sampleRate_ == 0 || channels_ == 0 || !ring_.AllocateForOverwrite(ringBytes)) {
    componentDecoder_.Reset();
    return LSoundSource();
  }
  ringSize_ = ringBytes;
  ringRead_ = ringWrite_ = 0;
  // Negating the container's start time moves the sound to zero: a start of 1400000 microseconds
  // gives an offset of -1400000.
  soundStartOffsetUs_ = format_->start_time != AV_NOPTS_VALUE ? -format_->start_time : 0;
  soundStreamIndex_ = index;
  return MakeSource<FfmpegSoundSource>(this, sampleRate_, channels_, kDefaultMaxAmplitude);
}

ScopedRestore FfmpegMediaFile::SetSampleBufferBytesForTesting(uint64_t bytes) {
  g_sampleBufferBytes.store(bytes, std::memory_order_relaxed);
  // The restorer puts back the built-in size, not the size set before, so nested overrides do not
  // stack.
  return ScopedRestore(
      [] { g_sampleBufferBytes.store(kSampleBufferBytes, std::memory_order_relaxed); });
}

// Needs a successful OpenSoundStream first, which sets the stream index and the channel count.
// Stereo MP3 gives 1105 * 2 = 2210, while the WMA figure does not depend on the channels.
int64_t FfmpegMediaFile::GetAudioStartSkip() const {
  if (soundStreamIndex_ < 0)
    return 0;
  switch (format_->streams[soundStreamIndex_]->codecpar->codec_id) {
    case AV_CODEC_ID_MP3:
      return 1105 * int64_t(channels_);
    case AV_CODEC_ID_WMAV2:
      return 8200;
    default:
      return 0;
  }
}
