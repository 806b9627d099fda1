/*
 * Remixes sound between channel layouts through libswresample, one block at a time. The
 * constructor turns the two layout ids into masks, sets up the resampler and settles whether the
 * source is ready. Read then cuts a request into blocks and hands each to ReadBlock, which pulls
 * input frames and converts them; a block that cannot be converted becomes silence, so the
 * caller's buffer is filled either way.
 */
#include "video/media/channel_layout_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/stage_input.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_channel_layouts.h"

namespace {

// Interleaved 32-bit float samples.
constexpr AVSampleFormat kFloatSamples = AV_SAMPLE_FMT_FLT;

}  // namespace

ChannelLayoutSource::ChannelLayoutSource(const LSoundSource& source,
                                         int32_t inputCode,
                                         int32_t outputCode)
    : LFilterSource(source,
                    StageFormatOf(source).rateHz,
                    StageFormatOf(source).channels,
                    kDefaultMaxAmplitude) {
  if (IsInputUnusable(source))
    status_ = kSourceInputUnusable;
  // Must come before channels_ takes the output count: the buffer holds input frames. For 5.1 to
  // stereo it needs 8192 x 6 floats, not 8192 x 2.
  buffer_.resize(size_t(channels_) * kBlockFrames);
  const uint64_t in = ChannelLayoutMaskFromCode(inputCode);
  const uint64_t out = ChannelLayoutMaskFromCode(outputCode);
  FfmpegLibrary* library = FfmpegLibrary::Instance();
  if (in != 0 && out != 0 && library->av_get_channel_layout_nb_channels) {
    inChannels_ = uint8_t(library->av_get_channel_layout_nb_channels(in));
    outChannels_ = uint8_t(library->av_get_channel_layout_nb_channels(out));
    // Set even if the resampler then fails, so the silence Read gives has the output layout's
    // channel count.
    if (outChannels_ > 0)
      channels_ = outChannels_;
    // Also tests the functions that only ReadBlock and the destructor call, so these can use them
    // unchecked once resampler_ exists.
    if (library->swr_alloc && library->swr_alloc_set_opts && library->swr_init &&
        library->swr_free && library->swr_convert && library->av_samples_alloc && library->av_freep)
      resampler_ = library->swr_alloc();
    if (resampler_) {
      // The output side comes first in the arguments. Rate and sample format are equal on both
      // sides, so only the channels change.
      resampler_ = library->swr_alloc_set_opts(resampler_, int64_t(out), kFloatSamples, rate_,
                                               int64_t(in), kFloatSamples, rate_, 0, nullptr);
      ready_ = resampler_ && library->swr_init(resampler_) >= 0;
    }
  }
  // A converter that cannot remix what its input delivers would hand on samples it never wrote.
  if (inChannels_ != source.GetChannels() || outChannels_ == 0)
    ready_ = false;
  if (!ready_)
    status_ = kSourceInputUnusable;
}

ChannelLayoutSource::~ChannelLayoutSource() {
  if (resampler_)
    FfmpegLibrary::Instance()->swr_free(&resampler_);
}

void ChannelLayoutSource::Read(float* out, int64_t frames) {
  while (frames > 0) {
    const int64_t block = std::min(frames, kBlockFrames);
    // An unusable source is not read at all: the tests before ReadBlock end the condition, and the
    // input does not advance.
    if (status_ != kSourceUsable || !ready_ || !ReadBlock(out, block))
      std::fill_n(out, size_t(block) * channels_, 0.0f);
    out += size_t(block) * channels_;
    frames -= block;
  }
}

bool ChannelLayoutSource::ReadBlock(float* out, int64_t frames) {
  if (input_.GetChannels() == 0)
    return false;
  input_->Read(buffer_.data(), frames);
  FfmpegLibrary* library = FfmpegLibrary::Instance();
  uint8_t* input = nullptr;
  uint8_t* output = nullptr;
  bool done = false;
  // Alignment 1 means no padding, so each buffer is exactly frames x channels floats. Interleaved
  // samples need just one plane pointer.
  if (library->av_samples_alloc(&input, nullptr, inChannels_, int(frames), kFloatSamples, 1) >= 0 &&
      library->av_samples_alloc(&output, nullptr, outChannels_, int(frames), kFloatSamples, 1) >=
          0) {
    std::memcpy(input, buffer_.data(), size_t(frames) * inChannels_ * sizeof(float));
    const uint8_t* planes[] = {input};
    const int converted =
        library->swr_convert(resampler_, &output, int(frames), planes, int(frames));
    if (converted >= 0) {
      const size_t samples = size_t(converted) * outChannels_;
      std::memcpy(out, output, samples * sizeof(float));
      // Silences whatever the converter did not deliver: 8000 of 8192 stereo frames would leave
      // 384 floats to clear.
      std::fill(out + samples, out + size_t(frames) * outChannels_, 0.0f);
      done = true;
    }
  }
  // Reached on failure as well, so an input buffer is released even if the output allocation
  // failed.
  if (input)
    library->av_freep(&input);
  if (output)
    library->av_freep(&output);
  return done;
}

LSoundSource& ChannelLayoutEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  return MakeChannelLayoutSource(out, *this, input);
}

LSoundSource& MakeChannelLayoutSource(LSoundSource& out,
                                      const ChannelLayoutEffect& request,
                                      const LSoundSource& source) {
  // Handing back the source itself keeps its own status visible to the caller, instead of hiding
  // it behind a converter's.
  if (source.GetStatus() != kSourceUsable) {
    out = source;
    return out;
  }
  out = MakeSource<ChannelLayoutSource>(source, request.inputCode, request.outputCode);
  return out;
}
