/*
 * Decodes a file's audio stream into planar float at the stream's own rate and channel count, and
 * hands it out by frame position. Init opens the file, decodes a first frame to fix the time
 * origin, and finds the length. From then on DecodeStep moves packets through the decoder,
 * AddFrame queues the result in the FIFO, and Read empties it. The position is derived from
 * decodedFrames_ and the FIFO's fill, so the two must change together. A seek is Reposition
 * followed by DecodeUpTo; Read refuses to work until SetClientFormat has succeeded.
 */
#include "platform/audiofile/input_file.h"

#include <cstring>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "platform/audiofile/ffmpeg_entry_points.h"
#include "platform/audiofile/format_input.h"

namespace audiofile {
namespace {

// The containers of the system's audio-file service: WAVE, AIFF and AIFC, CAF, MP3, ADTS, AC-3,
// AMR, Sun audio, FLAC, and MPEG-4/QuickTime files without a video stream (a cover picture does
// not count). FFmpeg opens many more; those go to the program's other decoders.
bool IsAudioFileContainer(const AVFormatContext* format) {
  static const char* const kAudioContainers[] = {"wav", "aiff", "caf", "mp3", "aac",
                                                 "ac3", "amr",  "au",  "flac"};
  const char* name = format->iformat ? format->iformat->name : "";
  for (const char* container : kAudioContainers) {
    if (strcmp(name, container) == 0)
      return true;
  }
  // This demuxer carries one comma-separated name for its whole family, so the full string is
  // compared.
  if (strcmp(name, "mov,mp4,m4a,3gp,3g2,mj2") != 0)
    return false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return false;
  }
  return true;
}

constexpr int kFifoStartFrames = 8192;

uint32_t FormatIdOf(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_AAC:
      return kFormatAac;
    case AV_CODEC_ID_ALAC:
      return kFormatAppleLossless;
    case AV_CODEC_ID_MP3:
      return kFormatMpegLayer3;
    case AV_CODEC_ID_FLAC:
      return kFormatFlac;
    case AV_CODEC_ID_PCM_ALAW:
      return kFormatALaw;
    case AV_CODEC_ID_PCM_MULAW:
      return kFormatMuLaw;
    default:
      break;
  }
  // The remaining PCM codecs differ in sample width, byte order and layout but share the "pcm"
  // prefix in their descriptor names, so they need no list here.
  const AVCodecDescriptor* descriptor = Ff().avcodec_descriptor_get(id);
  if (descriptor && descriptor->name && descriptor->name[0] == 'p' && descriptor->name[1] == 'c' &&
      descriptor->name[2] == 'm' && id != AV_CODEC_ID_PCM_ALAW && id != AV_CODEC_ID_PCM_MULAW) {
    return audiotypes::kFormatLinearPcm;
  }
  return kFormatOther;
}

// The samples the demuxer tells the decoder to drop from the start and end of `packet`.
int64_t TrimmedSamples(const AVPacket* packet) {
  // The side data begins with two little-endian 32-bit counts, start then end: 1105 and 95 give
  // 1200. A packet without it, or with fewer than 8 bytes of it, trims nothing.
  size_t size = 0;
  const uint8_t* skip = Ff().av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
  return skip && size >= 8 ? int64_t(AV_RL32(skip)) + int64_t(AV_RL32(skip + 4)) : 0;
}

// A frame is 4 bytes whatever the channel count, because each channel has a buffer of its own.
// Rate and channels must equal the file's: Read copies out of the FIFO and converts nothing.
bool IsClientFormat(const audiotypes::StreamDescription& format,
                    int32_t rateHz,
                    uint32_t channels) {
  return format.sampleRate == double(rateHz) && format.formatId == audiotypes::kFormatLinearPcm &&
         format.formatFlags == kClientFormatFlags && format.bytesPerPacket == 4 &&
         format.framesPerPacket == 1 && format.bytesPerFrame == 4 &&
         format.channelsPerFrame == channels && format.bitsPerChannel == 32;
}

}  // namespace

Status InputFile::Open(const char* path, InputFile** file) {
  *file = nullptr;
  if (!path || !path[0])
    return kBadParameter;
  InputFile* opened = new InputFile();
  Status status = opened->Init(path);
  if (status != kOk) {
    // Init can stop at any step; the destructor releases what it had made by then.
    delete opened;
    return status;
  }
  *file = opened;
  return kOk;
}

InputFile::~InputFile() {
  // The sample planes are one block that starts at converted_[0], so that block goes before the
  // array of pointers to it.
  if (converted_)
    Ff().av_freep(&converted_[0]);
  Ff().av_freep(&converted_);
  Ff().av_freep(&channelData_);
  if (fifo_)
    Ff().av_audio_fifo_free(fifo_);
  Ff().swr_free(&converter_);
  Ff().av_frame_free(&frame_);
  Ff().av_packet_free(&packet_);
  Ff().avcodec_free_context(&codec_);
  CloseFormatInput(Ff(), &format_);
  Ff().av_channel_layout_uninit(&layout_);
  Ff().av_channel_layout_uninit(&converterLayout_);
}

Status InputFile::Init(const char* path) {
  if (OpenFormatInput(Ff(), &format_, path, nullptr) < 0)
    return kCannotOpen;
  if (Ff().avformat_find_stream_info(format_, nullptr) < 0)
    return kCannotOpen;
  if (!IsAudioFileContainer(format_))
    return kUnsupportedFileType;
  const AVCodec* decoder = nullptr;
  streamIndex_ = Ff().av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (streamIndex_ < 0 || !decoder)
    return kCannotOpen;
  // Spares the demuxer the other streams' packets. The loops that read packets still compare the
  // stream index.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (int(i) != streamIndex_)
      format_->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* stream = format_->streams[streamIndex_];
  codec_ = Ff().avcodec_alloc_context3(decoder);
  packet_ = Ff().av_packet_alloc();
  frame_ = Ff().av_frame_alloc();
  if (!codec_ || !packet_ || !frame_)
    return kNoMemory;
  if (Ff().avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
    return kCannotOpen;
  // With the time base the decoder can move a frame's timestamp forward when it drops leading
  // samples, and originPts_ relies on those timestamps.
  codec_->pkt_timebase = stream->time_base;
  if (Ff().avcodec_open2(codec_, decoder, nullptr) < 0)
    return kCannotOpen;

  // Rate, channel count and layout are fixed here for the life of the object; a later frame that
  // differs is converted to them.
  rateHz_ = codec_->sample_rate;
  const int channels = codec_->ch_layout.nb_channels;
  if (rateHz_ < 1 || channels < 1)
    return kCannotOpen;
  channels_ = uint32_t(channels);
  // Such a layout has a count but no channel positions. The default for that count stands in, for
  // instance stereo for 2.
  if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    Ff().av_channel_layout_default(&layout_, channels);
  } else if (Ff().av_channel_layout_copy(&layout_, &codec_->ch_layout) < 0) {
    return kNoMemory;
  }
  // The size is only a start: av_audio_fifo_write enlarges the FIFO when a frame does not fit.
  fifo_ = Ff().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, kFifoStartFrames);
  channelData_ = static_cast<void**>(Ff().av_calloc(channels_, sizeof(void*)));
  if (!fifo_ || !channelData_)
    return kNoMemory;

  fileFormat_.sampleRate = rateHz_;
  fileFormat_.formatId = FormatIdOf(codec_->codec_id);
  fileFormat_.channelsPerFrame = channels_;
  fileFormat_.framesPerPacket = codec_->frame_size > 0 ? uint32_t(codec_->frame_size) : 0;
  // The decoded sample can be wider than the stored one: 24-bit PCM comes out in 32-bit samples,
  // and bits_per_raw_sample still says 24.
  const int bits = codec_->bits_per_raw_sample > 0
                       ? codec_->bits_per_raw_sample
                       : Ff().av_get_bytes_per_sample(codec_->sample_fmt) * 8;
  fileFormat_.bitsPerChannel =
      fileFormat_.formatId == audiotypes::kFormatLinearPcm ? uint32_t(bits) : 0;

  // Decode the first frame: its timestamp is where frame 0 lies on the stream's time line. A
  // stream that ends before giving out a sample holds no sound, whatever its header says.
  while (!ended_ && Ff().av_audio_fifo_size(fifo_) == 0) {
    Status status = DecodeStep();
    if (status != kOk)
      return status;
  }
  if (Ff().av_audio_fifo_size(fifo_) == 0)
    return kNoSound;
  // Needs the first frame decoded, as that step records the first packet's offset and whether
  // packets trim. With a declared length that frame stays queued; after counting, the file is put
  // back at frame 0.
  Status status = FindLength();
  if (status == kOk)
    (void)LengthFrames();  // an end within the first reads' worth is known from the start
  return status;
}

// Counts the frames that fit between the first audio packet and the end of the file. For 16-bit
// stereo starting at byte 44 of 176444, that is 176400 * 8 / (16 * 2) = 44100. Bytes after the
// sound are counted too, so the result serves as an upper limit. It is -1 when the codec has no
// fixed sample size, or when the file's size or the packet's offset is unknown.
int64_t InputFile::FramesTheFileHolds() const {
  // G.726 samples take 2 to 5 bits each, as the stream's header says.
  const AVCodecID id = codec_->codec_id;
  const int bits = id == AV_CODEC_ID_ADPCM_G726 || id == AV_CODEC_ID_ADPCM_G726LE
                       ? format_->streams[streamIndex_]->codecpar->bits_per_coded_sample
                       : Ff().av_get_bits_per_sample(id);
  const int64_t size = format_->pb ? Ff().avio_size(format_->pb) : -1;
  if (bits <= 0 || size < 0 || firstPacketPos_ < 0 || size < firstPacketPos_)
    return -1;
  return (size - firstPacketPos_) * 8 / (int64_t(bits) * channels_);
}

Status InputFile::FindLength() {
  const AVStream* stream = format_->streams[streamIndex_];
  // The MP3 demuxer's duration also counts the encoder delay and padding that it marks on the
  // packets for the decoder to drop: then the packets are counted, less what they drop. A FLAC
  // stream's length is the count its header claims, which may be any number: the frames that are
  // there are counted.
  const bool estimated = format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
                         (packetsTrim_ && codec_->codec_id == AV_CODEC_ID_MP3) ||
                         codec_->codec_id == AV_CODEC_ID_FLAC;
  // The stream's own duration comes first, then the container's, which is in microseconds: 2500000
  // at 48000 Hz makes 120000 frames. It stays -1 when neither can be used.
  int64_t declared = -1;
  if (!estimated && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    declared = Ff().av_rescale_q(stream->duration, stream->time_base, AVRational{1, rateHz_});
  else if (!estimated && format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
    declared = Ff().av_rescale(format_->duration, rateHz_, AV_TIME_BASE);
  if (declared > 0) {
    // A header may claim more than the file holds: fixed-size samples are counted in the file.
    const int64_t held = FramesTheFileHolds();
    lengthFrames_ = held >= 0 && held < declared ? held : declared;
    return kOk;
  }
  // Nothing in the container tells exactly: add up the packets, or failing that count the
  // decoded frames; then go back to the start.
  int64_t packetFrames = 0;
  // Counting reads packets without decoding them, so moving the demuxer alone is enough here; the
  // Reposition that follows on either path flushes the decoder.
  if (SeekToStart() == kOk && CountPacketFrames(&packetFrames)) {
    lengthFrames_ = packetFrames;
  } else {
    Status status = Reposition(0);
    while (status == kOk && !ended_) {
      status = DecodeStep();
      // Only the count matters in this pass. Emptying the FIFO after each step keeps a long file
      // from piling up in memory.
      Ff().av_audio_fifo_drain(fifo_, Ff().av_audio_fifo_size(fifo_));
    }
    if (status != kOk)
      return status;
    lengthFrames_ = decodedFrames_;
  }
  // Counting left the demuxer at the end of the file. DecodeUpTo(0) still decodes one frame,
  // because the position is unsettled until a frame arrives.
  Status status = Reposition(0);
  if (status == kOk)
    status = DecodeUpTo(0);
  return status == kOk ? kOk : kCannotOpen;
}

// Decodes ahead to see whether the sound stops before the stated length, and can only lower that
// length: with 10000 stated and the decoder ending at 9800, it becomes 9800. The caller's position
// stays put, since decodedFrames_ and the FIFO grow by the same amount.
int64_t InputFile::LengthFrames() {
  const int64_t ahead = lengthFrames_ - Position() < kLengthLookAheadFrames
                            ? lengthFrames_ - Position()
                            : kLengthLookAheadFrames;
  // A failed step ends the look-ahead; the read that reaches it reports the failure.
  while (!ended_ && Ff().av_audio_fifo_size(fifo_) < ahead && DecodeStep() == kOk) {
  }
  if (soundEnd_ >= 0 && soundEnd_ < lengthFrames_)
    lengthFrames_ = soundEnd_;
  return lengthFrames_;
}

// Sums packet durations and takes off what the packets trim: 100 packets of 1152 frames with 1105
// and 95 trimmed give 114000. One packet without a duration makes the sum useless and the result
// false, and the caller then counts decoded frames. The demuxer is left at the end of the file.
bool InputFile::CountPacketFrames(int64_t* frames) {
  const AVStream* stream = format_->streams[streamIndex_];
  int64_t total = 0;
  int64_t trimmed = 0;
  bool complete = true;
  while (Ff().av_read_frame(format_, packet_) >= 0) {
    if (packet_->stream_index == streamIndex_) {
      if (packet_->duration > 0)
        total += packet_->duration;
      else
        complete = false;
      trimmed += TrimmedSamples(packet_);
    }
    Ff().av_packet_unref(packet_);
  }
  *frames = Ff().av_rescale_q(total, stream->time_base, AVRational{1, rateHz_}) - trimmed;
  return complete && *frames > 0;
}

// Moves the demuxer only; decoder and FIFO keep their contents. The first packet's timestamp is
// preferred because the first frame's can lie later, when the decoder dropped leading samples. If
// the timestamp seek fails, a seek to byte 0 is tried.
Status InputFile::SeekToStart() {
  const int64_t pts = firstPacketKnown_ ? firstPacketPts_ : (originKnown_ ? originPts_ : 0);
  if (Ff().av_seek_frame(format_, streamIndex_, pts, AVSEEK_FLAG_BACKWARD) >= 0)
    return kOk;
  return Ff().av_seek_frame(format_, streamIndex_, 0, AVSEEK_FLAG_BYTE) >= 0 ? kOk : kSeekFailed;
}

Status InputFile::SetClientFormat(const audiotypes::StreamDescription& format) {
  if (!IsClientFormat(format, rateHz_, channels_))
    return kBadClientFormat;
  clientFormatSet_ = true;
  return kOk;
}

// The next frame that Read will deliver: with 4096 decoded and 1000 still queued, it is 3096.
int64_t InputFile::Position() const {
  return decodedFrames_ - Ff().av_audio_fifo_size(fifo_);
}

// Turns a timestamp into a frame number counted from the origin. In a 1/1000 time base at 48000
// Hz, origin 20 and timestamp 520 give 500 units, or frame 24000. False when the frame has no
// timestamp or the origin was never found.
bool InputFile::FrameStart(const AVFrame* frame, int64_t* start) const {
  const int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE || !originKnown_)
    return false;
  const AVStream* stream = format_->streams[streamIndex_];
  *start = Ff().av_rescale_q(pts - originPts_, stream->time_base, AVRational{1, rateHz_});
  return true;
}

// Adds at most one decoded frame. Reaching the end also returns kOk, with ended_ set, so callers
// that loop must test ended_ or they would spin.
Status InputFile::DecodeStep() {
  while (!ended_) {
    // The decoder is asked before a packet is read, since one packet can yield several frames.
    // AVERROR(EAGAIN) means it wants more input.
    int result = Ff().avcodec_receive_frame(codec_, frame_);
    if (result == 0) {
      Status status = AddFrame(frame_);
      Ff().av_frame_unref(frame_);
      return status;
    }
    if (result != AVERROR(EAGAIN) || draining_) {
      // The end, or a decoder that cannot go on: what follows reads as the end of the file.
      ended_ = true;
      soundEnd_ = decodedFrames_;
      break;
    }
    result = Ff().av_read_frame(format_, packet_);
    if (result < 0) {
      // No packets are left, but the decoder may hold delayed frames; the null packet makes it
      // give them out before it reports its end.
      draining_ = true;
      Ff().avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == streamIndex_) {
      // Both values are recorded once, during Init's first decoding, and so belong to the start of
      // the stream: SeekToStart goes back to the timestamp, and FramesTheFileHolds measures from
      // the offset.
      if (!firstPacketKnown_ && packet_->pts != AV_NOPTS_VALUE) {
        firstPacketPts_ = packet_->pts;
        firstPacketKnown_ = true;
      }
      if (firstPacketPos_ < 0 && packet_->pos >= 0)
        firstPacketPos_ = packet_->pos;
      if (TrimmedSamples(packet_) > 0)
        packetsTrim_ = true;
      // A damaged packet is skipped; the decoder carries on with the next one.
      Ff().avcodec_send_packet(codec_, packet_);
    }
    Ff().av_packet_unref(packet_);
  }
  return kOk;
}

// Keeps the converter while the frames' sample format, rate and layout stay the same, so what it
// holds between calls carries over; a change in one of them builds a new one.
Status InputFile::ConfigureConverter(const AVFrame* frame) {
  if (converter_ && frame->format == converterFormat_ && frame->sample_rate == converterRateHz_ &&
      Ff().av_channel_layout_compare(&frame->ch_layout, &converterLayout_) == 0) {
    return kOk;
  }
  Ff().swr_free(&converter_);
  Ff().av_channel_layout_uninit(&converterLayout_);
  AVChannelLayout inLayout{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    Ff().av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
  } else if (Ff().av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
    return kNoMemory;
  }
  int result =
      Ff().swr_alloc_set_opts2(&converter_, &layout_, AV_SAMPLE_FMT_FLTP, rateHz_, &inLayout,
                               AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
  Ff().av_channel_layout_uninit(&inLayout);
  if (result < 0 || Ff().swr_init(converter_) < 0) {
    Ff().swr_free(&converter_);
    return kDecodeFailed;
  }
  converterFormat_ = frame->format;
  converterRateHz_ = frame->sample_rate;
  // The frame's own layout is stored, not the default that may have replaced it, because the next
  // frame is compared with this one.
  if (Ff().av_channel_layout_copy(&converterLayout_, &frame->ch_layout) < 0)
    return kNoMemory;
  return kOk;
}

Status InputFile::AddFrame(AVFrame* frame) {
  // Only the first frame decoded from the start may set the origin; after a seek, a frame lies
  // somewhere else on the time line.
  if (!originKnown_ && frame->best_effort_timestamp != AV_NOPTS_VALUE && decodedFrames_ == 0 &&
      !resync_) {
    originPts_ = frame->best_effort_timestamp;
    originKnown_ = true;
  }
  if (resync_) {
    // First frame after a seek: its timestamp says where the decoder really landed, which can be
    // well before the target. Without one, the place is known only after a rewind, where it is
    // frame 0.
    resync_ = false;
    int64_t start = 0;
    if (FrameStart(frame, &start)) {
      decodedFrames_ = start;
    } else if (rewound_) {
      decodedFrames_ = 0;
    } else {
      return kSeekFailed;  // no timestamp to tell where the decoder is
    }
  }

  // Planar float at the stream's rate and layout goes to the FIFO as it is; anything else
  // through the converter first.
  uint8_t** planes = frame->extended_data;
  int64_t count = frame->nb_samples;
  const bool direct = frame->format == AV_SAMPLE_FMT_FLTP && frame->sample_rate == rateHz_ &&
                      Ff().av_channel_layout_compare(&frame->ch_layout, &layout_) == 0;
  if (!direct) {
    Status status = ConfigureConverter(frame);
    if (status != kOk)
      return status;
    // An upper bound that includes samples the converter still holds. swr_convert may return
    // fewer, so `made` is what counts from there on.
    const int capacity = Ff().swr_get_out_samples(converter_, frame->nb_samples);
    if (capacity < 0)
      return kDecodeFailed;
    if (capacity > convertedCapacity_) {
      if (converted_)
        Ff().av_freep(&converted_[0]);
      Ff().av_freep(&converted_);
      // Zeroed before allocating, so that a failure does not leave a capacity for buffers already
      // freed.
      convertedCapacity_ = 0;
      if (Ff().av_samples_alloc_array_and_samples(&converted_, nullptr, int(channels_), capacity,
                                                  AV_SAMPLE_FMT_FLTP, 0) < 0) {
        return kNoMemory;
      }
      convertedCapacity_ = capacity;
    }
    const int made =
        Ff().swr_convert(converter_, converted_, convertedCapacity_,
                         const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (made < 0)
      return kDecodeFailed;
    planes = converted_;
    count = made;
  }
  int64_t skip = 0;
  // Drops what lies before a seek target: with dropBefore_ 10000 and a frame of 1024 starting at
  // 9216, 784 are skipped and 240 queued. A frame wholly before the target is not queued at all.
  if (decodedFrames_ < dropBefore_)
    skip = dropBefore_ - decodedFrames_ < count ? dropBefore_ - decodedFrames_ : count;
  if (skip < count) {
    for (uint32_t c = 0; c < channels_; ++c)
      channelData_[c] = reinterpret_cast<float*>(planes[c]) + skip;
    if (Ff().av_audio_fifo_write(fifo_, channelData_, int(count - skip)) < count - skip)
      return kNoMemory;
  }
  // Skipped frames count as decoded too. In that example the total becomes 10240 with 240 queued,
  // which puts the position at exactly 10000.
  decodedFrames_ += count;
  return kOk;
}

// On entry each byteSize is the room in its buffer; on success it is the bytes filled. `*frames`
// is zero after a failure. kOk with zero frames marks the end of the sound, unless no room was
// given.
Status InputFile::Read(uint32_t* frames, BufferList* buffers) {
  if (!frames)
    return kBadParameter;
  const uint32_t wanted = *frames;
  *frames = 0;
  if (!clientFormatSet_)
    return kBadClientFormat;
  if (!buffers || buffers->count != channels_ || !buffers->buffers)
    return kBadParameter;
  uint32_t room = wanted;
  for (uint32_t c = 0; c < channels_; ++c) {
    const audiotypes::AudioBuffer& buffer = buffers->buffers[c];
    if (!buffer.data || buffer.channels != 1)
      return kBadParameter;
    if (buffer.byteSize / sizeof(float) < room)
      room = buffer.byteSize / sizeof(float);
  }
  // The length is where the file says its sound ends: the rest of the last packet (codec
  // padding) is not delivered.
  const int64_t left = lengthFrames_ - Position();
  // With a length of 100000 and the position at 99500, a request for 1024 becomes 500. After a
  // seek past the end `left` is negative or zero, and nothing is delivered.
  if (left < int64_t(room))
    room = left > 0 ? uint32_t(left) : 0;
  // If a step fails, the frames already queued stay in the FIFO and the position is unchanged. If
  // the sound ends first, the read below comes out short.
  while (!ended_ && Ff().av_audio_fifo_size(fifo_) < int64_t(room)) {
    Status status = DecodeStep();
    if (status != kOk)
      return status;
  }
  for (uint32_t c = 0; c < channels_; ++c)
    channelData_[c] = buffers->buffers[c].data;
  const int got = Ff().av_audio_fifo_read(fifo_, channelData_, int(room));
  if (got < 0)
    return kDecodeFailed;
  for (uint32_t c = 0; c < channels_; ++c)
    buffers->buffers[c].byteSize = uint32_t(got) * sizeof(float);
  *frames = uint32_t(got);
  return kOk;
}

// Seeks to kSeekPrerollFrames before the target, so the decoder has run for a while when it
// reaches it. Targets too near the start, or a stream without an origin, go back to the beginning,
// and rewound_ records that.
Status InputFile::Reposition(int64_t frame) {
  const AVStream* stream = format_->streams[streamIndex_];
  const int64_t target = frame - kSeekPrerollFrames;
  rewound_ = target <= 0 || !originKnown_;
  if (rewound_) {
    Status status = SeekToStart();
    if (status != kOk)
      return status;
  } else {
    const int64_t pts =
        originPts_ + Ff().av_rescale_q(target, AVRational{1, rateHz_}, stream->time_base);
    if (Ff().av_seek_frame(format_, streamIndex_, pts, AVSEEK_FLAG_BACKWARD) < 0)
      return kSeekFailed;
  }
  // Follows the seek so that no old frame mixes with the new place; flushing also lets a drained
  // decoder take packets again.
  Ff().avcodec_flush_buffers(codec_);
  Ff().av_audio_fifo_reset(fifo_);
  draining_ = false;
  ended_ = false;
  // decodedFrames_ still holds the old place until AddFrame sees the next frame, so a decoding
  // step must follow before Position() is used.
  resync_ = true;
  return kOk;
}

// Decodes until `frame` is reached, with AddFrame discarding what comes before it. While resync_
// is set at least one step is made, even for frame 0. dropBefore_ is cleared afterwards, failed or
// not, so that later reads lose nothing.
Status InputFile::DecodeUpTo(int64_t frame) {
  dropBefore_ = frame;
  Status status = kOk;
  while (status == kOk && !ended_ && (resync_ || decodedFrames_ < frame))
    status = DecodeStep();
  dropBefore_ = 0;
  if (status == kOk && ended_ && decodedFrames_ < frame)
    decodedFrames_ = frame;  // past the end: the reads that follow deliver nothing
  return status;
}

Status InputFile::Seek(int64_t frame) {
  if (frame < 0)
    frame = 0;
  const int64_t position = Position();
  if (frame == position)
    return kOk;
  // A short way forward is decoded through without a seek. From position 1000 with 600 queued,
  // going to 1500 just drains 500; going to 2000 drains all 600 and decodes from 1600 on.
  if (frame > position && frame - position <= kDecodeOnFrames) {
    const int64_t buffered = Ff().av_audio_fifo_size(fifo_);
    const int64_t drop = frame - position < buffered ? frame - position : buffered;
    Ff().av_audio_fifo_drain(fifo_, int(drop));
    return DecodeUpTo(frame);
  }
  Status status = Reposition(frame);
  if (status == kOk)
    status = DecodeUpTo(frame);
  if (status == kOk && Position() > frame && !rewound_) {
    // The demuxer landed after the target (a coarse index): go through from the start.
    status = Reposition(0);
    if (status == kOk)
      status = DecodeUpTo(frame);
  }
  // Covers both a demuxer that cannot seek and a landing frame without a timestamp. Going through
  // from the start is slower but needs neither. rewound_ is set by then, so a second rewind is not
  // tried.
  if (status == kSeekFailed && !rewound_) {
    status = Reposition(0);
    if (status == kOk)
      status = DecodeUpTo(frame);
  }
  return status;
}

}  // namespace audiofile
