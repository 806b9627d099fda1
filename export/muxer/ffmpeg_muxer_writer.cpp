/*
 * Turns export settings into a libavformat muxer and feeds it packets that are already encoded.
 * Construction picks the format and makes the format context; streams and their codec data are
 * added next, and Begin fixes them by writing the header. After that, packets go in with their
 * times converted to the stream's time base, and the bytes come back through WriteCallback and
 * SeekCallback to the output handle. A null context_ marks a writer that could not start or failed
 * in Begin, and the later steps check it and refuse. Sound times are counted in samples here, not
 * taken from the packets.
 */
#include "export/muxer/ffmpeg_muxer_writer.h"

#include <unistd.h>

#include <cstring>

#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/output/export_sound_format.h"
#include "export/output/output_file_handle.h"
#include "export/settings/export_codecs.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr int kMuxerBufferBytes = 32768;
constexpr double kMuxerDefaultFrameRate = 30.0;
constexpr int kAacFrameSize = 1024;
constexpr int kMp3FrameSize = 1152;
constexpr int kMp3LowRateFrameSize = 576;
constexpr int32_t kMp3LowRateLimit = 32000;

// Packs four characters with the first in the lowest byte, so Tag('H', '2', '6', '4') is
// 0x34363248. The uint8_t casts keep a negative char from spreading its sign bits over the other
// bytes.
constexpr uint32_t Tag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

const ffmpeg::Api& MuxerApi() {
  return FfmpegLibrary::Instance()->api;
}

}  // namespace

// On null the constructor makes no format context. The codec conditions differ by container: Ogg
// needs Theora and WebM needs VP8, while MOV, ASF and the iPod container pass whatever the codec
// is.
const char* FfmpegMuxerWriter::FormatNameFor(const ExportSettings& settings,
                                             const OutputStreamParams& params) {
  switch (settings.containerId) {
    case kContainerAvi:
      return settings.aviCompressorSource == 0 && settings.aviVideoChoice == 2 ? "avi" : nullptr;
    case kContainerAsf:
      return "asf";
    case kContainerMp4:
      // The PSP form is tested first, so it wins when both flags are set.
      if (settings.mp4Psp)
        return "psp";
      if (settings.mp4Ipod)
        return "ipod";
      return params.videoCodec == kCodecH264 ? "mp4" : nullptr;
    case kContainerMov:
      return "mov";
    case kContainerFlv:
      return params.videoCodec == kCodecH264 ? "flv" : nullptr;
    case kContainerMatroska:
      return params.videoCodec == kCodecH264 ? "matroska" : nullptr;
    case kContainerOgg:
      return params.videoCodec == kCodecTheora ? "ogg" : nullptr;
    case kContainerWebm:
      return params.videoCodec == kCodecVp8 ? "webm" : nullptr;
    case kContainerIpod:
      return "ipod";
    default:
      return nullptr;
  }
}

// Each early return leaves context_ null, so a caller learns of the failure when adding a stream
// or in Begin, not here.
FfmpegMuxerWriter::FfmpegMuxerWriter(OutputFileHandle* handle, const ExportSettings& settings)
    : ContainerWriter(handle), settings_(settings), params_(PresetOutputStreamParams()) {
  if (!GetOutputStreamParams(settings_, &params_))
    return;
  const char* name = FormatNameFor(settings_, params_);
  const ffmpeg::Api& api = MuxerApi();
  if (!name || !api.av_guess_format || !api.avformat_alloc_context)
    return;
  outputFormat_ = api.av_guess_format(name, nullptr, nullptr);
  if (!outputFormat_)
    return;
  context_ = api.avformat_alloc_context();
  if (!context_)
    return;
  context_->oformat = outputFormat_;
  // The "faststart" pass reopens the file by this name: the output's temporary file.
  auto strdup = reinterpret_cast<char* (*)(const char*)>(
      FfmpegLibrary::Instance()->LookUp(ffmpeg::kAvUtil, "av_strdup"));
  // avformat_free_context frees url with libavutil's allocator, so the copy has to come from
  // av_strdup.
  if (strdup)
    context_->url = strdup(handle_->TempPath());
}

// The trailer goes out through the I/O context, so it must be written before CloseContext frees
// that. Finish returns true without writing it, so a failure here can only reach the output as the
// handle's error.
FfmpegMuxerWriter::~FfmpegMuxerWriter() {
  const ffmpeg::Api& api = MuxerApi();
  if (context_ && headerWritten_ && context_->nb_streams > 0 && context_->streams &&
      api.av_write_trailer && api.av_write_trailer(context_) < 0)
    handle_->SetError();
  CloseContext();
  // avformat_free_context does not free these two. A null one, from a stream that was not added,
  // is accepted.
  if (api.avcodec_free_context) {
    api.avcodec_free_context(&videoContext_);
    api.avcodec_free_context(&audioContext_);
  }
}

const char* FfmpegMuxerWriter::GetFormatName() const {
  return outputFormat_ ? outputFormat_->name : "";
}

// The header describes the streams, so none can be added after it. On success the caller owns the
// codec context and the format context owns the stream. If the stream cannot be made,
// avcodec_free_context also sets *context back to null.
AVStream* FfmpegMuxerWriter::NewStream(AVCodecContext** context) {
  const ffmpeg::Api& api = MuxerApi();
  auto newStream = reinterpret_cast<AVStream* (*)(AVFormatContext*, int)>(
      FfmpegLibrary::Instance()->LookUp(ffmpeg::kAvFormat, "av_new_stream"));
  if (!context_ || headerWritten_ || !newStream || !api.avcodec_alloc_context3)
    return nullptr;
  *context = api.avcodec_alloc_context3(nullptr);
  if (!*context)
    return nullptr;
  AVStream* stream = newStream(context_, int(context_->nb_streams));
  if (!stream)
    api.avcodec_free_context(context);
  return stream;
}

int32_t FfmpegMuxerWriter::AddVideoStream(int32_t width, int32_t height, double framesPerSecond) {
  if (videoStream_)
    return -1;
  AVCodecContext* codec = nullptr;
  AVStream* stream = NewStream(&codec);
  if (!stream)
    return -1;
  const double rate = framesPerSecond > 0 ? framesPerSecond : kMuxerDefaultFrameRate;
  codec->codec_type = AVMEDIA_TYPE_VIDEO;
  codec->codec_id = AV_CODEC_ID_H264;
  // 4:2:0 pictures store one chroma sample for two pixels each way, so both sides must be even:
  // 321 becomes 322 and 320 stays.
  codec->width = width + (width & 1);
  codec->height = height + (height & 1);
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->time_base = FfmpegMpeg4Encoder::TimeBaseForRate(rate);
  const char* name = GetFormatName();
  if (strcmp(name, "avi") == 0)
    codec->codec_tag = Tag('H', '2', '6', '4');
  stream->time_base = codec->time_base;
  // The frame rate is the time base turned over, which takes one tick as one frame: 1/25 gives
  // 25/1.
  stream->avg_frame_rate = {codec->time_base.den, codec->time_base.num};
  videoStream_ = stream;
  videoContext_ = codec;
  videoIndex_ = stream->index;
  return videoIndex_;
}

int32_t FfmpegMuxerWriter::AddAudioStream(AVCodecID codecId,
                                          int32_t rateHz,
                                          int32_t channels,
                                          int32_t kbps) {
  const ffmpeg::Api& api = MuxerApi();
  if (audioStream_ || rateHz <= 0 || channels <= 0 || !api.av_channel_layout_default)
    return -1;
  AVCodecContext* codec = nullptr;
  AVStream* stream = NewStream(&codec);
  if (!stream)
    return -1;
  codec->codec_type = AVMEDIA_TYPE_AUDIO;
  codec->codec_id = codecId;
  codec->sample_rate = rateHz;
  api.av_channel_layout_default(&codec->ch_layout, channels);
  codec->bit_rate = int64_t(kbps) * 1000;
  // WriteStreamPacket moves the sound's clock by frame_size, so it must match what one packet
  // holds. For MP3, 22050 Hz gives 576 samples and 32000 Hz already gives 1152.
  if (codecId == AV_CODEC_ID_MP3)
    codec->frame_size = rateHz < kMp3LowRateLimit ? kMp3LowRateFrameSize : kMp3FrameSize;
  else
    codec->frame_size = kAacFrameSize;
  codec->time_base = {1, rateHz};
  stream->time_base = codec->time_base;
  audioStream_ = stream;
  audioContext_ = codec;
  audioIndex_ = stream->index;
  return audioIndex_;
}

// The buffer is ours only until avio_alloc_context succeeds. From then on it goes with the I/O
// context, and avio_close frees it.
bool FfmpegMuxerWriter::OpenOutput() {
  const ffmpeg::Api& api = MuxerApi();
  if (!api.av_malloc || !api.avio_alloc_context)
    return false;
  auto* buffer = static_cast<unsigned char*>(api.av_malloc(kMuxerBufferBytes));
  if (!buffer)
    return false;
  AVIOContext* io = api.avio_alloc_context(buffer, kMuxerBufferBytes, 1, handle_, nullptr,
                                           &WriteCallback, &SeekCallback);
  if (!io) {
    api.av_free(buffer);
    return false;
  }
  io->seekable = AVIO_SEEKABLE_NORMAL;
  context_->pb = io;
  return true;
}

// OpenOutput stands last in the condition, so a refused second call does not replace the I/O
// context in use. A failure after it closes the format context, and the writer cannot be begun
// again.
bool FfmpegMuxerWriter::Begin() {
  const ffmpeg::Api& api = MuxerApi();
  if (!outputFormat_ || !context_ || headerWritten_ || !OpenOutput())
    return false;
  AVCodecContext* const contexts[2] = {videoContext_, audioContext_};
  AVStream* const streams[2] = {videoStream_, audioStream_};
  for (int i = 0; i < 2; ++i) {
    // The parameters are copied here, extradata included, so codec data set later does not reach
    // the muxer.
    if (streams[i] &&
        (!api.avcodec_parameters_from_context ||
         api.avcodec_parameters_from_context(streams[i]->codecpar, contexts[i]) < 0)) {
      CloseContext();
      return false;
    }
  }
  AVDictionary* options = nullptr;
  // The PSP, iPod and MOV names do not start with "mp4", so they do not get this option.
  if (strncmp(outputFormat_->name, "mp4", 3) == 0 && api.av_dict_set)
    api.av_dict_set(&options, "movflags", "faststart", 0);
  const int result = api.avformat_write_header ? api.avformat_write_header(context_, &options) : -1;
  // avformat_write_header leaves the options it did not use in the dictionary, which is ours to
  // free on success and on failure.
  if (api.av_dict_free)
    api.av_dict_free(&options);
  if (result < 0) {
    CloseContext();
    return false;
  }
  headerWritten_ = true;
  return true;
}

bool FfmpegMuxerWriter::WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) {
  if (!context_ || !headerWritten_)
    return false;
  // An index of -1 for a stream that was not added matches its unset index, but the stream pointer
  // is null, so the packet is refused.
  AVStream* stream = nullptr;
  if (streamIndex == videoIndex_)
    stream = videoStream_;
  else if (streamIndex == audioIndex_)
    stream = audioStream_;
  if (!stream || handle_->Fd() == -1)
    return false;
  // An empty packet counts as written but does not move the sound's clock.
  if (packet.size == 0)
    return true;
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  const ffmpeg::Api& api = library->api;
  if (!api.av_packet_alloc)
    return false;
  const AVRational from = {packet.timeBaseNum, packet.timeBaseDen};
  // The target is the stream's present time base, because avformat_write_header may have replaced
  // the one set when the stream was added.
  auto rescale = [&](int64_t time, AVRational base) {
    if (time == kNoPacketTime)
      return int64_t(AV_NOPTS_VALUE);
    return library->av_rescale_q ? library->av_rescale_q(time, base, stream->time_base) : 0;
  };
  AVPacket* out = api.av_packet_alloc();
  if (!out)
    return false;
  out->stream_index = streamIndex;
  // The sound's priming: a negative start where the format has an edit list for it, else a later
  // start of every stream.
  const bool negativeStart = (outputFormat_->flags & AVFMT_TS_NEGATIVE) != 0;
  const int64_t leading = audioStream_ ? audioLeading_ : 0;
  const AVRational samples = {1, audioContext_ ? audioContext_->sample_rate : 1};
  // With 1024 priming samples at 48000 Hz and a stream time base of 1/1000, the shift is 21 ticks:
  // video starts at 21 and sound at 0. Where negative times are allowed, video stays at 0 and
  // sound starts 1024 samples before it.
  const int64_t shift = negativeStart || leading == 0 ? 0 : rescale(leading, samples);
  out->pts = rescale(packet.presentationTime, from);
  out->dts = rescale(packet.decodingTime, from);
  if (out->pts != AV_NOPTS_VALUE)
    out->pts += shift;
  if (out->dts != AV_NOPTS_VALUE)
    out->dts += shift;
  // Sound: each packet is one frame of the codec, placed after the samples of those before it (as
  // the own MP4 writer places them).
  if (stream == audioStream_) {
    // Each time comes from the running total, so rounding does not add up: at 48000 Hz in a 1/1000
    // base, frames of 1024 samples start at 0, 21, 43 and 64. This replaces the packet's own
    // times, shifted or not.
    const int64_t start = audioSamples_ - (negativeStart ? leading : 0);
    out->pts = out->dts = rescale(start, samples);
    out->duration = rescale(audioContext_->frame_size, samples);
    audioSamples_ += audioContext_->frame_size;
  }
  packetWritten_ = true;
  out->pos = -1;
  out->flags = (packet.flags & kPacketKeyFrame) ? AV_PKT_FLAG_KEY : 0;
  out->data = const_cast<uint8_t*>(packet.data);
  out->size = int(packet.size);
  const char* name = outputFormat_->name;
  const bool interleave =
      strcmp(name, "flv") == 0 || strcmp(name, "asf") == 0 || strcmp(name, "wmv") == 0;
  // The interleaving call queues packets and orders them by decoding time across the streams. The
  // other passes them on as they come, so there the order of calls is what the muxer gets.
  auto write = interleave ? library->av_interleaved_write_frame : library->av_write_frame;
  const int result = write ? write(context_, out) : -1;
  // The bytes stay the caller's.
  out->data = nullptr;
  out->size = 0;
  api.av_packet_free(&out);
  return result == 0;
}

// Without a sound stream audioIndex_ is -1, so the test for a non-negative index keeps a
// streamIndex of -1 from matching it.
void FfmpegMuxerWriter::SetPlayedRange(int32_t streamIndex, int64_t leadingSamples, int64_t) {
  // Once a packet is written the streams' times are set.
  if (streamIndex == audioIndex_ && audioIndex_ >= 0 && !packetWritten_ && leadingSamples >= 0)
    audioLeading_ = leadingSamples;
}

// The bytes are followed by zeroed padding because FFmpeg's readers may read past the end. FFmpeg
// frees extradata with the codec context, so it must come from av_malloc; av_freep drops the
// earlier copy when the data is set twice. The length limit is that of extradata_size, an int.
void FfmpegMuxerWriter::SetCodecData(AVCodecContext* context,
                                     const uint8_t* bytes,
                                     uint64_t length) {
  const ffmpeg::Api& api = MuxerApi();
  if (!context || !context_ || !outputFormat_ || !api.av_malloc || length > INT32_MAX)
    return;
  auto* copy = static_cast<uint8_t*>(api.av_malloc(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!copy)
    return;
  memcpy(copy, bytes, size_t(length));
  memset(copy + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  api.av_freep(&context->extradata);
  context->extradata = copy;
  context->extradata_size = int(length);
}

void FfmpegMuxerWriter::SetVideoCodecData(const uint8_t* bytes, uint64_t length) {
  SetCodecData(videoContext_, bytes, length);
}

void FfmpegMuxerWriter::SetAudioCodecData(const uint8_t* bytes, uint64_t length) {
  SetCodecData(audioContext_, bytes, length);
}

// The streams go with the format context, hence the cleared pointers; the codec contexts stay for
// the destructor. A second call does nothing, so the destructor may follow a failed Begin.
void FfmpegMuxerWriter::CloseContext() {
  if (!context_)
    return;
  const ffmpeg::Api& api = MuxerApi();
  if (context_->pb) {
    // Our I/O context has no URL context behind it: avio_close must find none to close.
    context_->pb->opaque = nullptr;
    api.avio_close(context_->pb);
    context_->pb = nullptr;
  }
  api.avformat_free_context(context_);
  context_ = nullptr;
  videoStream_ = nullptr;
  audioStream_ = nullptr;
}

// A negative result tells libavformat that the write failed. The null check also covers bytes that
// avio_close flushes after CloseContext has cleared opaque.
int FfmpegMuxerWriter::WriteCallback(void* opaque, uint8_t* bytes, int length) {
  auto* handle = static_cast<OutputFileHandle*>(opaque);
  if (!handle || length < 0)
    return -1;
  return handle->Write(bytes, uint64_t(length)) ? length : -1;
}

// AVSEEK_SIZE, a question for the file's size, is refused like a relative seek. A failing lseek
// still returns the offset, and the failure is kept in the handle's error.
int64_t FfmpegMuxerWriter::SeekCallback(void* opaque, int64_t offset, int whence) {
  auto* handle = static_cast<OutputFileHandle*>(opaque);
  if (!handle || whence != SEEK_SET)
    return -1;
  if (offset < 0)
    return offset;
  if (handle->Fd() != -1 && lseek(handle->Fd(), offset, SEEK_SET) < 0)
    handle->SetError();
  return offset;
}
