/*
 * Turns interleaved float sound into stamped AC-3 packets. The stream counts as failed until Open
 * succeeds, so Write, Finish and GetPacket all refuse before then. Write only fills the ring; the
 * encoding happens in GetPacket, which takes one codec frame at a time. Finish just sets a flag
 * that lets GetPacket drain a last short frame.
 */
#include "export/encoders/ffmpeg_ac3_encoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "video/ffmpeg/ffmpeg_library.h"

FfmpegAc3Encoder::FfmpegAc3Encoder(int32_t rateHz, int channels, int kbps, int64_t ringSamples)
    : AudioEncoderStream(rateHz, channels, kbps), ring_(ringSamples), kbps_(kbps) {
  failed_ = true;
}

FfmpegAc3Encoder::~FfmpegAc3Encoder() {
  if (!context_)
    return;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  // A context is kept only after Open has raised the open-codec count, so a successful close here
  // lowers it exactly once.
  if (api.avcodec_close(context_) >= 0)
    AddFfmpegOpenCodecs(-1);
  api.avcodec_free_context(&context_);
}

bool FfmpegAc3Encoder::Open() {
  if (context_ || rate_ < 1 || channels_ < 1 || channels_ > 2 || kbps_ < 1)
    return false;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.avcodec_find_encoder || !api.avcodec_alloc_context3 || !api.avcodec_open2)
    return false;
  const AVCodec* codec = api.avcodec_find_encoder(AV_CODEC_ID_AC3);
  AVCodecContext* context = codec ? api.avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return false;
  context->codec_type = AVMEDIA_TYPE_AUDIO;
  context->codec_id = AV_CODEC_ID_AC3;
  context->bit_rate = int64_t(kbps_) * 1000;
  context->bit_rate_tolerance = 0;
  // Equal lower and upper limits hold the rate constant: 192 kbit/s gives 192000 for all three
  // fields.
  context->rc_min_rate = context->rc_max_rate = context->bit_rate;
  context->sample_rate = rate_;
  const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  context->ch_layout = channels_ == 1 ? mono : stereo;
  // Planar float, the one format FFmpeg's AC-3 encoder takes.
  context->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // The frame size is known only once the codec is open, and it sizes the buffers below, so a
  // codec that reports none is refused before the count is raised.
  if (api.avcodec_open2(context, codec, nullptr) < 0 || context->frame_size <= 0) {
    api.avcodec_free_context(&context);
    return false;
  }
  AddFfmpegOpenCodecs(1);
  context_ = context;
  const size_t frameSamples = size_t(context->frame_size) * size_t(channels_);
  interleaved_ = std::make_unique<float[]>(frameSamples);
  planar_ = std::make_unique<float[]>(frameSamples);
  output_ = std::make_unique<uint8_t[]>(kOutputBytes);
  failed_ = false;
  return true;
}

bool FfmpegAc3Encoder::Write(const float* samples, int64_t frames) {
  // The ring counts single floats, so 1000 stereo frames are 2000 samples.
  return !failed_ && ring_.Write(samples, frames * channels_);
}

bool FfmpegAc3Encoder::Finish() {
  if (failed_)
    return false;
  finished_ = true;
  return true;
}

bool FfmpegAc3Encoder::GetPacket(EncodedAudioPacket* packet) {
  if (failed_ || !context_)
    return false;
  const int64_t frameSamples = int64_t(context_->frame_size) * channels_;
  const int64_t available = ring_.AvailableSamples();
  // Before Finish a partial frame stays in the ring for later sound. An empty ring gives no packet
  // even after Finish, which ends the drain.
  if (available == 0 || (available < frameSamples && !finished_))
    return false;
  const int64_t taken = std::min(available, frameSamples);
  ring_.Read(interleaved_.get(), taken);
  std::fill(interleaved_.get() + taken, interleaved_.get() + frameSamples, 0.0f);
  for (int64_t i = 0; i < frameSamples; ++i) {
    const int64_t channel = i % channels_;
    // With stereo frames of 1536, sample 5 belongs to channel 1 at frame 2 and lands at 1536 + 2 =
    // 1538.
    planar_[channel * context_->frame_size + i / channels_] = interleaved_[i];
  }
  // The cast only fits the parameter type: the data stays planar float, as the context's sample
  // format says.
  const int bytes = FfmpegLibrary::Instance()->avcodec_encode_audio(
      context_, output_.get(), int(kOutputBytes), reinterpret_cast<const short*>(planar_.get()));
  if (bytes < 1)
    return false;
  memcpy(packet->Reserve(size_t(bytes)), output_.get(), size_t(bytes));
  StampPacket(packet, size_t(bytes));
  // The decoded frames begin with the encoder's delay: each packet plays that much earlier than
  // the samples before it would say.
  packet->timeStampSamples -= kAc3EncoderDelaySamples;
  return true;
}
