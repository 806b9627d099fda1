/*
 * Starts an export's encoders and ties each one to a stream of the output's writer. The two entry
 * points at the end choose an opener by writer kind; the opener starts the encoder, declares its
 * format to the writer where the container needs that, and gives the encoder to the output under
 * the stream's index. The format passed by pointer is input and result at once: openers rewrite it
 * to what the encoder takes, and the sink is built from the rewritten values. A negative index
 * leaves the failed sink, stored at the start, in place.
 */
#include "export/output/stream_openers.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "audio/codecs/mp3_encoder_settings.h"
#include "audio/processes/aac_stream_encoder.h"
#include "audio/processes/mp3_stream_encoder.h"
#include "core/settings/settings_registry.h"
#include "export/avi/avi_writer.h"
#include "export/encoders/ffmpeg_ac3_encoder.h"
#include "export/encoders/lpcm_frame_encoder.h"
#include "export/encoders/mpeg4_stream_encoder.h"
#include "export/encoders/sound_stream_encoder.h"
#include "export/encoders/x264_stream_encoder.h"
#include "export/m2ts/m2ts_writer.h"
#include "export/mp4/mp4_writer.h"
#include "export/muxer/ffmpeg_muxer_writer.h"
#include "export/output/encoder_threads.h"
#include "export/output/output_file_sinks.h"
#include "export/settings/export_codecs.h"
#include "export/settings/output_stream_params.h"
#include "export/vob/ffmpeg_video_encoder.h"
#include "export/vob/vob_writer.h"
#include "image/format/image_format.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr int32_t kPlanarYuv420 = 9;
constexpr int kCbrChannelModeMono = 3;
constexpr int kCbrChannelModeJoint = 1;
// The frame rate a description without one is written at.
constexpr double kDefaultOutputFrameRate = 30.0;

// Adds one to an odd size and leaves an even one alone: 719 becomes 720, 720 stays 720. 4:2:0
// chroma has half the luma's width and height, so an odd size would not divide.
int32_t RoundUpToEven(int32_t value) {
  return value + (value & 1);
}

// The presets go in first, so a field that GetOutputStreamParams leaves untouched still holds its
// preset value. Callers give up when this is false.
bool FetchParams(const VideoOutputFile& output, OutputStreamParams* params) {
  *params = PresetOutputStreamParams();
  return GetOutputStreamParams(output.GetSettings(), params);
}

// The MP4 or MOV writer of the output; null for the other writers of kind 1.
Mp4Writer* Mp4FamilyWriter(VideoOutputFile* output) {
  const WriterType type = output->GetWriterType();
  if (type != WriterType::kMp4 && type != WriterType::kMov)
    return nullptr;
  // The cast is unchecked: it relies on the writer type agreeing with the class of the writer
  // object, which is why the type is tested first.
  return static_cast<Mp4Writer*>(output->GetWriter());
}

// The FFmpeg muxer writer of the output; null for the other writers.
FfmpegMuxerWriter* MuxerWriter(VideoOutputFile* output) {
  if (output->GetWriterType() != WriterType::kFfmpegMuxer)
    return nullptr;
  return static_cast<FfmpegMuxerWriter*>(output->GetWriter());
}

// The samples of one AC-3 encoder's ring.
constexpr int64_t kAc3RingSamples = 96001;
// Null for an output of another writer type. The AVI openers test this before they start an
// encoder.
AviWriter* OwnAviWriter(VideoOutputFile* output) {
  if (output->GetWriterType() != WriterType::kAvi)
    return nullptr;
  return static_cast<AviWriter*>(output->GetWriter());
}

M2tsWriter* OwnM2tsWriter(VideoOutputFile* output) {
  if (output->GetWriterType() != WriterType::kM2ts)
    return nullptr;
  return static_cast<M2tsWriter*>(output->GetWriter());
}

// Planar 4:2:0 with even width and height, at the frame rate given or the default.
void ToEncoderFrameFormat(VideoFrameDescription* frameFormat) {
  LImageFormat& format = frameFormat->format;
  // Set receives sizes already computed from the old ones, so rewriting the format it reads from
  // is harmless. A 853x479 frame becomes 854x480.
  format.Set(kPlanarYuv420, RoundUpToEven(format.width), RoundUpToEven(format.height));
  // Written as a negation so that a NaN rate takes the default too, along with zero and negative
  // ones.
  if (!(frameFormat->frameRate > 0))
    frameFormat->frameRate = kDefaultOutputFrameRate;
}

// LAME at a constant bit rate of `format` (the "MP3Encoder" settings otherwise).
std::unique_ptr<Mp3StreamEncoder> MakeConstantRateMp3(const ExportSoundFormat& format) {
  // The user's stored settings are the base; the fields assigned below override them, so a stored
  // variable bit rate or channel mode has no effect here.
  Mp3EncoderSettings settings = Mp3EncoderSettings::Load();
  settings.constantBitRate = 1;
  settings.cbrBitRateKbps = uint16_t(format.kbps);
  settings.bitRateControlMethod = 1;
  // One channel selects mono; every other count selects joint stereo.
  settings.channelMode = format.channels == 1 ? kCbrChannelModeMono : kCbrChannelModeJoint;
  // Needed for the constructor's last argument and not read afterwards; callers ask IsFailed() on
  // the returned encoder instead.
  bool failed = true;
  return std::make_unique<Mp3StreamEncoder>(format.rateHz, format.channels, format.kbps, settings,
                                            &failed);
}

// An MPEG-2 encoder for `frameFormat`, which becomes planar 4:2:0, as the output's video encoder
// of stream `index`; -1 when it does not open.
int32_t OpenMpeg2Encoder(VideoOutputFile* output,
                         VideoFrameDescription* frameFormat,
                         uint32_t kbps,
                         uint32_t maxKbps,
                         FfmpegVideoEncoder::Use use,
                         int32_t index) {
  auto encoder = std::make_unique<Mpeg2StreamEncoder>();
  // The codec is opened with the frame description as the caller gave it; the pixel format is
  // switched to planar 4:2:0 only once that has succeeded, so a refused open leaves `frameFormat`
  // untouched.
  if (!encoder->Codec().Open(*frameFormat, kbps, maxKbps, use))
    return -1;
  LImageFormat& format = frameFormat->format;
  // Keeps width and height as they are. Rounding to even is up to the caller: the M2TS opener does
  // it beforehand, the VOB opener does not.
  format.Set(kPlanarYuv420, format.width, format.height);
  output->SetVideoEncoder(std::move(encoder), index);
  return index;
}

// The FFmpeg AC-3 encoder at `format` as the output's sound encoder of stream `index`; -1 when it
// does not open.
int32_t OpenAc3Encoder(VideoOutputFile* output, const ExportSoundFormat& format, int32_t index) {
  auto stream = std::make_unique<FfmpegAc3Encoder>(format.rateHz, format.channels, format.kbps,
                                                   kAc3RingSamples);
  // Opened before it is wrapped: on failure the unique_ptr destroys the encoder and the output
  // never sees it.
  if (!stream->Open())
    return -1;
  output->SetSoundEncoder(std::make_unique<SoundStreamEncoder>(std::move(stream), false), index);
  return index;
}

// Baseline needs both the MP4 container and the iPod flag. The flag alone, left set while another
// container is chosen, still gives the main profile.
int H264Profile(const ExportSettings& settings) {
  const bool baseline = settings.containerId == kContainerMp4 && settings.mp4Ipod;
  return baseline ? X264ComponentEncoder::kProfileBaseline : X264ComponentEncoder::kProfileMain;
}

}  // namespace

int32_t OpenVideoOutputMp4Encoder(VideoOutputFile* output, VideoFrameDescription* frameFormat) {
  // Written ahead of the first early return, so it happens even when opening then fails.
  SettingsRegistry::SetUserString("Software", "RunningEncoder", "");
  OutputStreamParams params;
  if (!FetchParams(*output, &params))
    return -1;
  ToEncoderFrameFormat(frameFormat);
  // A reference into `frameFormat`, so it shows the planar format and the rounded size from here
  // on.
  const LImageFormat& format = frameFormat->format;

  std::unique_ptr<StreamEncoder> encoder;
  // Stays null with length 0 for MPEG-4, which makes the codec data step below skip itself. For
  // H.264 it points at the component's header; moving the unique_ptr does not move the component,
  // so the pointer is still good there.
  const uint8_t* header = nullptr;
  uint64_t headerLength = 0;
  if (params.videoCodec == kCodecMpeg4) {
    auto mpeg4 = std::make_unique<Mpeg4StreamEncoder>();
    if (!mpeg4->Codec().Open(*frameFormat) || !format.IsValid())
      return -1;
    encoder = std::move(mpeg4);
  } else if (params.videoCodec == kCodecH264) {
    auto x264 = std::make_unique<X264StreamEncoder>();
    X264ComponentEncoder& component = x264->Component();
    // A component that does not open or reports failure gets its own code, -2 rather than -1, so
    // that the caller can show the error that names the component as broken.
    if (!component.Open(format, params.videoRate, uint32_t(output->GetEncoderThreadCount()),
                        params.globalHeader != 0, false, H264Profile(output->GetSettings()), 0,
                        0) ||
        component.IsFailed())
      return kX264DidNotStart;
    header = component.GetHeader();
    headerLength = component.GetHeaderLength();
    encoder = std::move(x264);
  } else {
    return -1;  // no encoder of ours for this codec
  }

  // At most one of these two is non-null, since an output has a single writer type.
  Mp4Writer* writer = Mp4FamilyWriter(output);
  FfmpegMuxerWriter* muxer = MuxerWriter(output);
  int32_t index = -1;
  if (writer) {
    index = writer->AddVideoTrack(uint32_t(format.width), uint32_t(format.height),
                                  frameFormat->frameRate);
  } else if (muxer && params.videoCodec == kCodecH264) {
    // The muxer is offered H.264 only. With MPEG-4 the index stays -1 and the opener fails,
    // although the encoder itself has started.
    index = muxer->AddVideoStream(format.width, format.height, frameFormat->frameRate);
  }
  if (index < 0)
    return -1;
  if (params.globalHeader && headerLength > 0)
    output->GetWriter()->SetVideoCodecData(header, headerLength);
  // Ownership passes on last, after every step that can fail; an earlier return destroys the
  // encoder with the local pointer.
  output->SetVideoEncoder(std::move(encoder), index);
  return index;
}

int32_t OpenVideoOutputAacEncoder(VideoOutputFile* output, ExportSoundFormat* soundFormat) {
  // An alias, not a copy: the new rate stored in `soundFormat` further down shows through it.
  // Whatever needs the requested rate has to read it before that.
  const ExportSoundFormat& format = *soundFormat;
  OutputStreamParams params;
  if (!FetchParams(*output, &params))
    return -1;
  const bool mp3 = params.audioCodec == kCodecMp3;
  std::unique_ptr<AudioEncoderStream> stream;
  const uint8_t* header = nullptr;
  size_t headerLength = 0;
  if (mp3) {
    stream = MakeConstantRateMp3(format);
  } else {
    // The constructor also fills `headerLength`. The header pointer is fetched while `aac` still
    // has its own type, because the base pointer it moves into is used only for the general stream
    // calls.
    auto aac = std::make_unique<AacStreamEncoder>(format.rateHz, format.channels, format.kbps,
                                                  params.audioGlobalHeader != 0, &headerLength);
    header = aac->Header();
    stream = std::move(aac);
  }
  if (stream->IsFailed())
    return -1;
  Mp4Writer* writer = Mp4FamilyWriter(output);
  FfmpegMuxerWriter* muxer = MuxerWriter(output);
  // The downcast holds because `mp3` chose the LAME branch above. If LAME settled on 48000 Hz for
  // a request of 47000, the track, the muxer stream and the sink would all be given 48000; AAC
  // keeps the requested rate.
  const int32_t encoderRate =
      mp3 ? static_cast<Mp3StreamEncoder&>(*stream).Writer().GetRate() : format.rateHz;
  int32_t index = -1;
  if (writer) {
    index = writer->AddAudioTrack(uint32_t(encoderRate));
  } else if (muxer) {
    // The stream is declared with the codec the encoder really runs.
    index = muxer->AddAudioStream(mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC, encoderRate,
                                  format.channels, format.kbps);
  }
  if (index < 0)
    return -1;
  // Changed only after the stream is accepted, so a failed open leaves the caller's format as it
  // was.
  soundFormat->rateHz = encoderRate;
  if (!mp3 && params.audioGlobalHeader && headerLength > 0)
    output->GetWriter()->SetAudioCodecData(header, headerLength);
  // AAC output begins with priming samples that are not part of the source, so their number goes
  // along with the stream; MP3 passes 0.
  output->SetSoundEncoder(std::make_unique<SoundStreamEncoder>(
                              std::move(stream), mp3, mp3 ? 0 : AacStreamEncoder::kPrimingSamples),
                          index);
  return index;
}

int32_t OpenVideoOutputAviEncoder(VideoOutputFile* output, VideoFrameDescription* frameFormat) {
  OutputStreamParams params;
  AviWriter* writer = OwnAviWriter(output);
  if (!writer || !FetchParams(*output, &params))
    return -1;
  ToEncoderFrameFormat(frameFormat);
  const LImageFormat& format = frameFormat->format;
  auto x264 = std::make_unique<X264StreamEncoder>();
  X264ComponentEncoder& component = x264->Component();
  // The fourth argument, which the MP4 and M2TS openers fill from `params.globalHeader`, is fixed
  // to false here, and accordingly no codec data is handed to the writer.
  if (!component.Open(format, params.videoRate, uint32_t(output->GetEncoderThreadCount()), false,
                      false, X264ComponentEncoder::kProfileMain, 0, 0) ||
      component.IsFailed()) {
    return -1;
  }
  // Built from the rounded size, so the header agrees with the frames the encoder takes. The
  // vector must outlive the SetVideoFormat call, which gets a bare pointer.
  const std::vector<uint8_t> header = AviWriter::H264BitmapInfoHeader(format.width, format.height);
  const int32_t index = writer->SetVideoFormat(header.data(), frameFormat->frameRate);
  if (index < 0)
    return -1;
  output->SetVideoEncoder(std::move(x264), index);
  return index;
}

int32_t OpenVideoOutputVobEncoder(VideoOutputFile* output, VideoFrameDescription* frameFormat) {
  const ExportSettings& settings = output->GetSettings();
  // Bit rate and peak come straight from the DVD settings, without OutputStreamParams. Size and
  // frame rate are passed on unrounded and with no default, so Open decides whether they are
  // acceptable.
  return OpenMpeg2Encoder(output, frameFormat, settings.dvdVideoBitRate, settings.dvdVideoMaxRate,
                          FfmpegVideoEncoder::Use::kDvd, kVobVideoStream);
}

int32_t OpenVideoOutputM2tsEncoder(VideoOutputFile* output, VideoFrameDescription* frameFormat) {
  OutputStreamParams params;
  M2tsWriter* writer = OwnM2tsWriter(output);
  if (!writer || !FetchParams(*output, &params))
    return -1;
  ToEncoderFrameFormat(frameFormat);
  if (!output->GetSettings().blurayHd) {
    const AVRational rate = FfmpegVideoEncoder::NearestFrameRate(frameFormat->frameRate);
    // The cast keeps this from being an integer division: a rate of 24000/1001 gives about 23.976,
    // not 23. Encoder, writer and sink then share the exact value, so a source at 23.98 is treated
    // as 23.976.
    frameFormat->frameRate = double(rate.num) / rate.den;
    // The peak is the highest MPEG-2 rate a Blu-ray player takes, or the average above it.
    constexpr uint32_t kBlurayMpeg2PeakKbps = 40000;
    const uint32_t kbps = params.videoRate.bitRateKbps;
    // The peak may not fall below the average: 25000 kbit/s peaks at 40000, while 45000 peaks at
    // 45000.
    const int32_t index =
        OpenMpeg2Encoder(output, frameFormat, kbps, std::max(kbps, kBlurayMpeg2PeakKbps),
                         FfmpegVideoEncoder::Use::kAnyFrame, M2tsWriter::kVideoStream);
    if (index >= 0)
      writer->SetVideoFrameRate(frameFormat->frameRate);
    return index;
  }
  auto x264 = std::make_unique<X264StreamEncoder>();
  X264ComponentEncoder& component = x264->Component();
  // The fifth argument is true only here, for the start-code form that a transport stream carries;
  // the MP4 and AVI openers pass false.
  if (!component.Open(frameFormat->format, params.videoRate,
                      uint32_t(output->GetEncoderThreadCount()), params.globalHeader != 0, true,
                      X264ComponentEncoder::kProfileMain, 0, 0) ||
      component.IsFailed()) {
    return -1;
  }
  writer->SetVideoFrameRate(frameFormat->frameRate);
  if (params.globalHeader && component.GetHeaderLength() > 0)
    writer->SetVideoCodecData(component.GetHeader(), component.GetHeaderLength());
  // The index is the writer's fixed video stream, so no call that adds a track is needed.
  output->SetVideoEncoder(std::move(x264), M2tsWriter::kVideoStream);
  return M2tsWriter::kVideoStream;
}

int32_t OpenVideoOutputMp3Encoder(VideoOutputFile* output, ExportSoundFormat* soundFormat) {
  AviWriter* writer = OwnAviWriter(output);
  if (!writer)
    return -1;
  std::unique_ptr<Mp3StreamEncoder> stream = MakeConstantRateMp3(*soundFormat);
  if (stream->IsFailed())
    return -1;
  // LAME writes at the rate it chooses from its table: the stream and the sink take that rate.
  const int32_t encoderRate = stream->Writer().GetRate();
  // Uses LAME's rate, not the requested one, so the header in the file matches the encoded frames.
  const std::vector<uint8_t> waveFormat =
      AviWriter::Mp3WaveFormat(soundFormat->channels, encoderRate, soundFormat->kbps);
  const int32_t index = writer->SetSoundFormat(waveFormat.data(), uint32_t(waveFormat.size()));
  if (index < 0)
    return -1;
  soundFormat->rateHz = encoderRate;
  // Whole frames without LAME's tag frame; the delay of the encoder and of the decoder is made up
  // by a later start of the picture.
  auto encoder = std::make_unique<SoundStreamEncoder>(std::move(stream), true);
  int64_t leading = 0;
  int64_t played = 0;
  // `leading` is known before any input, which is what makes this early call useful. `played` is
  // still undetermined at this point and is ignored.
  if (encoder->GetPlayedRange(&leading, &played)) {
    // The lead is counted in samples at the encoder's rate: 1152 samples at 48000 Hz would be 24
    // ms. The writer delays the picture and returns the silence still wanted in the sound, which
    // must be encoded now, before the sink can deliver the first source samples.
    const int64_t silence = writer->DelayVideoForSoundLead(leading, encoderRate);
    if (!encoder->EncodeLeadInSilence(silence, soundFormat->channels))
      return -1;
  }
  output->SetSoundEncoder(std::move(encoder), index);
  return index;
}

int32_t OpenVideoOutputAc3Encoder(VideoOutputFile* output, const ExportSoundFormat& format) {
  return OpenAc3Encoder(output, format, kVobSoundStream);
}

int32_t OpenVideoOutputLpcmEncoder(VideoOutputFile* output, ExportSoundFormat* soundFormat) {
  constexpr int kLpcmBits = 24;
  constexpr int64_t kLpcmRingSamples = 384001;
  // AC-3 has no 96000 Hz, the container's rate: the sound without the HD flag is resampled.
  constexpr int32_t kAc3RateHz = 48000;
  constexpr int32_t kAc3Channels = 2;
  // The Blu-ray settings have no sound bit rate of their own: without one, AC-3's usual stereo
  // rate.
  constexpr int32_t kAc3DefaultKbps = 192;
  // Checked for both branches, since either one registers its encoder under the M2TS writer's
  // sound stream.
  if (!OwnM2tsWriter(output))
    return -1;
  if (!output->GetSettings().blurayHd) {
    // Overwrites whatever the source had: 96000 Hz mono becomes 48000 Hz stereo. The sink is later
    // built from these values, so the pipeline delivers sound in this form.
    soundFormat->rateHz = kAc3RateHz;
    soundFormat->channels = kAc3Channels;
    // A missing rate, zero or negative, becomes 192; a given one such as 256 is kept.
    if (soundFormat->kbps <= 0)
      soundFormat->kbps = kAc3DefaultKbps;
    return OpenAc3Encoder(output, *soundFormat, M2tsWriter::kSoundStream);
  }
  const ExportSoundFormat& format = *soundFormat;
  // LPCM is not resampled or remixed here, so a format outside this list, 44100 Hz for instance,
  // fails instead of being adjusted.
  const bool supported =
      (format.channels == 1 || format.channels == 2) &&
      (format.rateHz == 48000 || format.rateHz == 96000 || format.rateHz == 192000);
  if (!supported)
    return -1;
  auto stream = std::make_unique<LpcmFrameEncoder>(format.rateHz, format.channels, kLpcmBits, true,
                                                   kLpcmRingSamples);
  output->SetSoundEncoder(std::make_unique<SoundStreamEncoder>(std::move(stream), false),
                          M2tsWriter::kSoundStream);
  return M2tsWriter::kSoundStream;
}

void OpenVideoOutputVideoEncoder(LVideoSink* out,
                                 const LCountedPtr<VideoOutputFile>& output,
                                 const VideoFrameDescription& frameFormat) {
  *out = LVideoSink(kSinkFailed);
  if (!output->GetWriter())
    return;
  // A copy for the openers to rewrite; the caller's description stays as it was, and the sink gets
  // the rewritten one.
  VideoFrameDescription format = frameFormat;
  // Has to come before the switch, because the H.264 openers read the thread count back from the
  // output. It is worked out from the frame size before rounding.
  output->SetEncoderThreadCount(EncoderThreadCount(output->IsMultiThreaded(),
                                                   ConfiguredProcessors(), format.format.width,
                                                   format.format.height));
  // For a writer kind not listed below, the output's present stream index stands: when it is not
  // negative, a sink is made without opening an encoder here. The sound counterpart starts from -1
  // and fails instead.
  int32_t index = output->GetVideoStreamIndex();
  switch (output->GetWriterKind()) {
    case kWriterKindAvi:
      index = OpenVideoOutputAviEncoder(output.Get(), &format);
      break;
    case kWriterKindMp4Family:
      index = OpenVideoOutputMp4Encoder(output.Get(), &format);
      // Tested before the general check below, which would turn this negative code into the plain
      // failure.
      if (index == kX264DidNotStart) {
        *out = LVideoSink(kSinkComponentBroken);
        return;
      }
      break;
    case kWriterKindVob:
      index = OpenVideoOutputVobEncoder(output.Get(), &format);
      break;
    case kWriterKindM2ts:
      index = OpenVideoOutputM2tsEncoder(output.Get(), &format);
      break;
    default:
      break;
  }
  if (index < 0)
    return;
  // Reached on success only, so a failed open adds nothing to the count.
  AddFfmpegOpenCodecs(1);
  *out = LVideoSink(new OutputFileVideoSink(output, format));
}

void OpenVideoOutputAudioEncoder(LSoundSink* out,
                                 const LCountedPtr<VideoOutputFile>& output,
                                 int32_t rateHz,
                                 int32_t channels) {
  *out = LSoundSink();
  OutputStreamParams params;
  if (!output->GetWriter() || !FetchParams(*output, &params))
    return;
  // Settles the wanted rate, channels and bit rate from the settings and the source; the opener
  // may still change them to suit its encoder.
  ExportSoundFormat format =
      ComputeExportSoundFormat(output->GetSettings(), params, rateHz, channels);
  int32_t index = -1;
  switch (output->GetWriterKind()) {
    case kWriterKindAvi:
      index = OpenVideoOutputMp3Encoder(output.Get(), &format);
      break;
    case kWriterKindMp4Family:
      index = OpenVideoOutputAacEncoder(output.Get(), &format);
      break;
    case kWriterKindVob:
      // Passed by const reference, unlike in the other cases: AC-3 for VOB takes the computed
      // format as it is, so the sink keeps that rate.
      index = OpenVideoOutputAc3Encoder(output.Get(), format);
      break;
    case kWriterKindM2ts:
      index = OpenVideoOutputLpcmEncoder(output.Get(), &format);
      break;
    default:
      break;
  }
  if (index < 0)
    return;
  AddFfmpegOpenCodecs(1);
  *out = MakeSink<OutputFileAudioSink>(output, format.rateHz, uint8_t(format.channels));
}
