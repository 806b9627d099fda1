/*
 * Turns planar float frames into an encoded audio file through FFmpeg. Create has Init pick the
 * codec, test it and open the file; the bit-rate setters after that only store values, which Start
 * hands to the real encoder. Write checks the caller's buffers, converts the samples when the
 * encoder wants another format and queues them, EncodeBuffered cuts the queue into frames, and
 * Encode moves the resulting packets to the muxer. Finish sends the remainder down the same path
 * before closing. Errors on that path go through Fail into `failure_`, which Write checks first.
 */
#include "platform/audiofile/output_file.h"

#include <unistd.h>

#include "platform/audiofile/aac_bit_rates.h"
#include "platform/audiofile/ffmpeg_entry_points.h"

namespace audiofile {
namespace {

// Variable-bit-rate quality 0..127 maps onto the AAC encoder's quality scale 0.1..2.0.
constexpr double kLowestAacQuality = 0.1;
constexpr double kAacQualitySpan = 1.9;

// The format must match exactly: one 32-bit float per frame in each channel's own buffer, at the
// file's rate and channel count. Nothing later resamples or remixes, so a looser match here would
// write wrong sound.
bool IsOutputClientFormat(const audiotypes::StreamDescription& format,
                          int32_t rateHz,
                          uint32_t channels) {
  return format.sampleRate == double(rateHz) && format.formatId == audiotypes::kFormatLinearPcm &&
         format.formatFlags == kClientFormatFlags && format.bytesPerPacket == 4 &&
         format.framesPerPacket == 1 && format.bytesPerFrame == 4 &&
         format.channelsPerFrame == channels && format.bitsPerChannel == 32;
}

// The encoder's sample format for `choice`: Apple Lossless keeps 16 bits in 16-bit planes and 24
// in 32-bit planes; other encoders take their first format.
AVSampleFormat SampleFormatFor(const AVCodec* encoder, const OutputChoice& choice) {
  if (choice.codecId == AV_CODEC_ID_ALAC)
    return choice.bitsPerRawSample == 16 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P;
  return encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
}

// The encoder's own layout for `channels` when it lists layouts, else the default order.
void LayoutFor(const AVCodec* encoder, int channels, AVChannelLayout* layout) {
  if (encoder->ch_layouts) {
    // The list ends with an entry of zero channels. A layout that fails to copy is passed over,
    // and the default order serves if no entry works.
    for (const AVChannelLayout* known = encoder->ch_layouts; known->nb_channels; ++known) {
      if (known->nb_channels == channels && Ff().av_channel_layout_copy(layout, known) == 0)
        return;
    }
  }
  Ff().av_channel_layout_default(layout, channels);
}

}  // namespace

Status OutputFile::Create(const char* path,
                          uint32_t fileType,
                          const audiotypes::StreamDescription& format,
                          uint32_t flags,
                          OutputFile** file) {
  *file = nullptr;
  if (!path || !path[0])
    return kBadParameter;
  // Checked before Init, which opens the path for writing and would truncate an existing file.
  if (!(flags & kCreateEraseFile) && access(path, F_OK) == 0)
    return kCannotCreate;
  OutputFile* created = new OutputFile();
  Status status = created->Init(path, fileType, format);
  if (status != kOk) {
    // A failed Init leaves `ready_` false, so the destructor only releases what was allocated and
    // does not try to finish a file.
    delete created;
    return status;
  }
  *file = created;
  return kOk;
}

OutputFile::~OutputFile() {
  if (ready_ && !finished_)
    Finish();
  // All planes share one block that the first pointer owns, so that block is freed before the
  // array of pointers.
  if (convertedData_)
    Ff().av_freep(&convertedData_[0]);
  Ff().av_freep(&convertedData_);
  Ff().av_freep(&channelData_);
  if (fifo_)
    Ff().av_audio_fifo_free(fifo_);
  Ff().swr_free(&converter_);
  Ff().av_frame_free(&frame_);
  Ff().av_packet_free(&packet_);
  Ff().avcodec_free_context(&codec_);
  // Freeing the muxer context also frees `stream_` but not the I/O context, which is closed first.
  // After Finish `pb` is already null and the close does nothing.
  if (format_) {
    Ff().avio_closep(&format_->pb);
    Ff().avformat_free_context(format_);
  }
  Ff().av_channel_layout_uninit(&layout_);
}

Status OutputFile::Init(const char* path,
                        uint32_t fileType,
                        const audiotypes::StreamDescription& format) {
  if (format.sampleRate < 1 || format.sampleRate > INT32_MAX || format.channelsPerFrame < 1 ||
      format.channelsPerFrame > 255) {
    return kUnsupportedDataFormat;
  }
  Status status = ChooseOutput(fileType, format, &choice_);
  if (status != kOk)
    return status;
  encoder_ = Ff().avcodec_find_encoder(choice_.codecId);
  if (!encoder_)
    return kUnsupportedDataFormat;
  // A fractional rate is cut to whole hertz: 44100.5 becomes 44100. The client format is then
  // compared with the cut value, which FileFormat also reports.
  rateHz_ = int32_t(format.sampleRate);
  channels_ = format.channelsPerFrame;
  fileFormat_ = format;
  fileFormat_.sampleRate = rateHz_;
  if (choice_.isAac) {
    fileFormat_.framesPerPacket = 1024;
    fileFormat_.formatFlags = 0;
  }
  sampleFormat_ = SampleFormatFor(encoder_, choice_);
  LayoutFor(encoder_, int(channels_), &layout_);

  // A trial run of the encoder refuses rates and channel counts it cannot take now, not at the
  // first write.
  AVCodecContext* trial = Ff().avcodec_alloc_context3(encoder_);
  if (!trial)
    return kNoMemory;
  Configure(trial);
  const int opened = Ff().avcodec_open2(trial, encoder_, nullptr);
  Ff().avcodec_free_context(&trial);
  if (opened < 0)
    return kUnsupportedDataFormat;

  if (Ff().avformat_alloc_output_context2(&format_, nullptr, choice_.muxer, path) < 0 || !format_)
    return kCannotCreate;
  packet_ = Ff().av_packet_alloc();
  frame_ = Ff().av_frame_alloc();
  channelData_ = static_cast<void**>(Ff().av_calloc(channels_, sizeof(void*)));
  if (!packet_ || !frame_ || !channelData_)
    return kNoMemory;
  // Opening the path comes last, so that a refused format or a failed allocation does not create
  // or truncate the file.
  if (Ff().avio_open(&format_->pb, path, AVIO_FLAG_WRITE) < 0)
    return kCannotCreate;
  ready_ = true;
  return kOk;
}

// Shared by the trial in Init and the real encoder in Start. The trial runs before any bit-rate
// setter can be called, so it sees the defaults.
void OutputFile::Configure(AVCodecContext* context) const {
  context->sample_rate = rateHz_;
  context->sample_fmt = AVSampleFormat(sampleFormat_);
  Ff().av_channel_layout_copy(&context->ch_layout, &layout_);
  context->time_base = AVRational{1, rateHz_};
  if (choice_.bitsPerRawSample)
    context->bits_per_raw_sample = choice_.bitsPerRawSample;
  if (choice_.isAac) {
    // Variable mode takes precedence over a stored bit rate, and the quality counts only once that
    // mode has been set. Quality 127 gives 0.1 + 1.9 = 2.0, times 118 (FF_QP2LAMBDA) is 236;
    // quality 0 gives 11.8, cut to 11.
    if (bitRateModeSet_ && bitRateMode_ == kBitRateModeVariable) {
      context->flags |= AV_CODEC_FLAG_QSCALE;
      const double quality =
          kLowestAacQuality + kAacQualitySpan * double(vbrQuality_) / double(kMaxVbrQuality);
      context->global_quality = int(FF_QP2LAMBDA * quality);
    } else if (bitRate_ > 0) {
      context->bit_rate = bitRate_;
    }
  }
}

// Returns the first failure, not necessarily `status`: a trailer error after an encoder error is
// still reported as kEncodeFailed.
Status OutputFile::Fail(Status status) {
  if (failure_ == kOk)
    failure_ = status;
  return failure_;
}

Status OutputFile::SetClientFormat(const audiotypes::StreamDescription& format) {
  if (!IsOutputClientFormat(format, rateHz_, channels_))
    return kBadClientFormat;
  clientFormatSet_ = true;
  return kOk;
}

// `*count` is read only when `ranges` is given; with null `ranges` a count of 0 is passed on, so
// the caller need not set it beforehand.
Status OutputFile::GetApplicableBitRates(BitRateRange* ranges, uint32_t* count) const {
  if (!count)
    return kBadParameter;
  if (!choice_.isAac) {
    *count = 0;
    return kPropertyNotSupported;
  }
  *count = AacApplicableBitRates(rateHz_, channels_, ranges, ranges ? *count : 0);
  return kOk;
}

Status OutputFile::SetBitRateControlMode(uint32_t mode) {
  if (!choice_.isAac)
    return kPropertyNotSupported;
  // Start copies the settings into the encoder once, so a change after that would have no effect
  // and is refused.
  if (started_ || mode > kBitRateModeVariable)
    return kBadParameter;
  bitRateMode_ = mode;
  bitRateModeSet_ = true;
  return kOk;
}

Status OutputFile::SetVbrQuality(uint32_t quality) {
  if (!choice_.isAac)
    return kPropertyNotSupported;
  if (started_ || quality > kMaxVbrQuality)
    return kBadParameter;
  vbrQuality_ = quality;
  return kOk;
}

// Any value is stored as it is; 0 goes back to the encoder's default.
Status OutputFile::SetBitRate(uint32_t bitsPerSecond) {
  if (!choice_.isAac)
    return kPropertyNotSupported;
  if (started_)
    return kBadParameter;
  bitRate_ = bitsPerSecond;
  return kOk;
}

Status OutputFile::Start() {
  // Set before anything can fail, so that a failed start is not tried again; `failure_` then stops
  // later writes.
  started_ = true;
  codec_ = Ff().avcodec_alloc_context3(encoder_);
  if (!codec_)
    return Fail(kNoMemory);
  Configure(codec_);
  // Containers with a global header keep the codec's setup data there instead of in the packets.
  // The flag must be set before the encoder opens, because opening produces that data.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER)
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (Ff().avcodec_open2(codec_, encoder_, nullptr) < 0)
    return Fail(kEncodeFailed);
  stream_ = Ff().avformat_new_stream(format_, nullptr);
  if (!stream_)
    return Fail(kNoMemory);
  if (Ff().avcodec_parameters_from_context(stream_->codecpar, codec_) < 0)
    return Fail(kEncodeFailed);
  // Only a request: writing the header may change the stream's time base, which is why Encode
  // rescales each packet's timestamps.
  stream_->time_base = codec_->time_base;
  if (Ff().avformat_write_header(format_, nullptr) < 0)
    return Fail(kWriteFailed);
  headerWritten_ = true;
  if (format_->pb->error)
    return Fail(kWriteFailed);

  const bool anySize =
      codec_->frame_size <= 0 || (encoder_->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  // For an encoder with a fixed size of 1024 the FIFO starts with room for 2048 frames; it grows
  // by itself when a write needs more.
  frameSize_ = anySize ? kAnySizeChunkFrames : codec_->frame_size;
  fifo_ = Ff().av_audio_fifo_alloc(AVSampleFormat(sampleFormat_), int(channels_), frameSize_ * 2);
  if (!fifo_)
    return Fail(kNoMemory);
  // The converter changes only the sample format. Rate and layout are the same on both sides, so
  // each frame in gives one frame out at once.
  if (sampleFormat_ != AV_SAMPLE_FMT_FLTP) {
    if (Ff().swr_alloc_set_opts2(&converter_, &layout_, AVSampleFormat(sampleFormat_), rateHz_,
                                 &layout_, AV_SAMPLE_FMT_FLTP, rateHz_, 0, nullptr) < 0 ||
        Ff().swr_init(converter_) < 0) {
      return Fail(kEncodeFailed);
    }
  }
  return kOk;
}

Status OutputFile::Encode(AVFrame* frame) {
  if (Ff().avcodec_send_frame(codec_, frame) < 0)
    return Fail(kEncodeFailed);
  // Emptying the encoder after every frame keeps it ready for the next one. EAGAIN means it wants
  // more input, EOF that the drain is complete.
  for (;;) {
    const int result = Ff().avcodec_receive_packet(codec_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
      break;
    if (result < 0)
      return Fail(kEncodeFailed);
    packet_->stream_index = stream_->index;
    Ff().av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    // The muxer takes over the packet's data and leaves `packet_` blank for the next round.
    if (Ff().av_interleaved_write_frame(format_, packet_) < 0)
      return Fail(kWriteFailed);
  }
  if (format_->pb->error)
    return Fail(kWriteFailed);
  return kOk;
}

// With a frame size of 1024 and 2500 frames buffered, two full frames go out and 452 stay for the
// next write. With `all` set those 452 follow as a short last frame.
Status OutputFile::EncodeBuffered(bool all) {
  for (;;) {
    const int buffered = Ff().av_audio_fifo_size(fifo_);
    if (buffered == 0 || (!all && buffered < frameSize_))
      return kOk;
    const int count = buffered < frameSize_ ? buffered : frameSize_;
    // Sample count, format and layout must be set before av_frame_get_buffer, which sizes the
    // planes from them.
    frame_->nb_samples = count;
    frame_->format = sampleFormat_;
    frame_->sample_rate = rateHz_;
    if (Ff().av_channel_layout_copy(&frame_->ch_layout, &layout_) < 0 ||
        Ff().av_frame_get_buffer(frame_, 0) < 0) {
      Ff().av_frame_unref(frame_);
      return Fail(kNoMemory);
    }
    Ff().av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->extended_data), count);
    // The encoder's time base is one sample, so timestamps are plain frame counts: 0, 1024, 2048.
    frame_->pts = nextPts_;
    nextPts_ += count;
    Status status = Encode(frame_);
    Ff().av_frame_unref(frame_);
    if (status != kOk)
      return status;
  }
}

Status OutputFile::Write(uint32_t frames, const BufferList* buffers) {
  if (failure_ != kOk)
    return failure_;
  if (finished_)
    return kBadParameter;
  if (!clientFormatSet_)
    return kBadClientFormat;
  if (!buffers || buffers->count != channels_ || !buffers->buffers || frames > INT32_MAX)
    return kBadParameter;
  for (uint32_t c = 0; c < channels_; ++c) {
    const audiotypes::AudioBuffer& buffer = buffers->buffers[c];
    // Dividing the byte size avoids the overflow that multiplying a large `frames` by 4 could
    // cause. A buffer of 4096 bytes holds 1024 frames.
    if (!buffer.data || buffer.channels != 1 || buffer.byteSize / sizeof(float) < frames)
      return kBadParameter;
    channelData_[c] = buffer.data;
  }
  // Starts only after the arguments have passed, so a bad call neither freezes the settings nor
  // sets `failure_`. A write of zero frames does start the encoder and writes the header.
  if (!started_ && Start() != kOk)
    return failure_;
  if (frames == 0)
    return kOk;
  void** samples = channelData_;
  if (converter_) {
    if (int(frames) > convertedCapacity_) {
      if (convertedData_)
        Ff().av_freep(&convertedData_[0]);
      Ff().av_freep(&convertedData_);
      // Cleared before allocating, so that a failure does not leave a capacity for a buffer
      // already freed.
      convertedCapacity_ = 0;
      if (Ff().av_samples_alloc_array_and_samples(&convertedData_, nullptr, int(channels_),
                                                  int(frames), AVSampleFormat(sampleFormat_),
                                                  0) < 0) {
        return Fail(kNoMemory);
      }
      convertedCapacity_ = int(frames);
    }
    if (Ff().swr_convert(converter_, convertedData_, int(frames),
                         const_cast<const uint8_t**>(reinterpret_cast<uint8_t**>(channelData_)),
                         int(frames)) != int(frames)) {
      return Fail(kEncodeFailed);
    }
    samples = reinterpret_cast<void**>(convertedData_);
  }
  if (Ff().av_audio_fifo_write(fifo_, samples, int(frames)) < int(frames))
    return Fail(kNoMemory);
  return EncodeBuffered(false);
}

Status OutputFile::Finish() {
  if (finished_)
    return failure_;
  // Set first, so that the work runs once; a second call just returns the same result.
  finished_ = true;
  if (!ready_)
    return Fail(kCannotCreate);
  if (!started_)
    Start();
  if (started_ && failure_ == kOk) {
    // The short last frame must go in before the null frame, since a draining encoder accepts no
    // more input.
    if (EncodeBuffered(true) == kOk)
      Encode(nullptr);
  }
  // The trailer goes out even after a failure, so that what was written stays as readable as it
  // can be; the failure is still reported.
  if (headerWritten_ && format_->pb && Ff().av_write_trailer(format_) < 0)
    Fail(kWriteFailed);
  if (format_->pb) {
    // Flushing brings out errors of writes still held in the buffer, and they must be read before
    // the close frees the context.
    Ff().avio_flush(format_->pb);
    if (format_->pb->error)
      Fail(kWriteFailed);
    if (Ff().avio_closep(&format_->pb) < 0)
      Fail(kWriteFailed);
  }
  return failure_;
}

}  // namespace audiofile
