/*
 * Bridges a calling style where one call takes input and may give one result to FFmpeg's
 * send/receive pairs, and carries a deinterlacing filter of its own. The decode functions go
 * through DecodeOne and the encode functions through EncodeOne, the ones with a byte buffer by way
 * of EncodeIntoBuffer, so "try again" and "end of stream" are handled in those two. Frames and
 * packets needed only inside a call are allocated and freed there; between calls, state stays in
 * the caller's FFmpeg contexts. Deinterlacing runs plane by plane, then line by line.
 * FfmpegRareAdapter hands out file-local functions as untyped pointers.
 */
#include "video/ffmpeg/ffmpeg_adapters.h"

#include <cstring>
#include <vector>

#include "platform/audiofile/format_input.h"
#include "platform/ffmpeg/decoder_call.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

const ffmpeg::Api& Ff() {
  return FfmpegLibrary::Instance()->api;
}

// A size of 0 counts as empty even when the data pointer is set, so such a packet starts or
// continues a drain.
bool IsEmpty(const AVPacket* packet) {
  return !packet || !packet->data || packet->size <= 0;
}

// One step of the 2.x decode call over send/receive (see the header).
int DecodeOne(AVCodecContext* context, AVFrame* frame, int* got, const AVPacket* packet) {
  *got = 0;
  int used = 0;
  if (IsEmpty(packet)) {
    // The first null packet starts the drain. Later ones are answered with AVERROR_EOF, which is
    // no failure here: frames may still be waiting to be received.
    int sent = ffmpeg::CallDecoder(Ff().avcodec_send_packet, context, nullptr);
    if (sent < 0 && sent != AVERROR_EOF)
      return sent;
  } else {
    int sent = ffmpeg::CallDecoder(Ff().avcodec_send_packet, context, packet);
    if (sent == AVERROR(EAGAIN)) {
      used = 0;  // full: hand out a waiting frame; the caller sends this packet again
    } else if (sent < 0) {
      return sent;
    } else {
      // The decoder takes a packet whole, so a 500-byte packet is reported as 500 bytes used,
      // whether or not a frame comes out below.
      used = packet->size;
    }
  }
  // Drops what the frame still held from an earlier call, so the caller must be done with that
  // picture or sound by now.
  Ff().av_frame_unref(frame);
  int received = ffmpeg::CallDecoder(Ff().avcodec_receive_frame, context, frame);
  if (received == 0) {
    *got = 1;
    return used;
  }
  // EAGAIN means the decoder wants more input, EOF that it is drained. Neither is an error: *got
  // stays 0 and the packet still counts as used.
  if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
    return used;
  return received;
}

// Takes one packet out of the encoder into `packet` (*got 1), after sending `frame` (null: drain).
int EncodeOne(AVCodecContext* context, AVPacket* packet, const AVFrame* frame, int* got) {
  *got = 0;
  int sent = Ff().avcodec_send_frame(context, frame);
  // A repeated null frame gives EOF and a full encoder gives EAGAIN. In both cases a packet may be
  // ready, so receiving goes on.
  if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN))
    return sent;
  int received = Ff().avcodec_receive_packet(context, packet);
  if (received == 0) {
    *got = 1;
    return 0;
  }
  // The encoder is holding frames back or is drained; the caller sees 0 with *got still 0.
  if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
    return 0;
  return received;
}

// Encodes into a caller's buffer: the packet's byte count, 0 without a packet.
int EncodeIntoBuffer(AVCodecContext* context, uint8_t* buffer, int size, const AVFrame* frame) {
  AVPacket* packet = Ff().av_packet_alloc();
  if (!packet)
    return AVERROR(ENOMEM);
  int got = 0;
  int result = EncodeOne(context, packet, frame, &got);
  if (result == 0 && got) {
    // Checked before the copy, so a packet larger than the buffer writes nothing. It is freed
    // below like any other, and a later call does not return it.
    if (packet->size > size) {
      result = AVERROR(ENOSPC);
    } else {
      memcpy(buffer, packet->data, packet->size);
      result = packet->size;
    }
  }
  // Reached with or without a packet, so the temporary packet is released on failure too.
  Ff().av_packet_free(&packet);
  return result;
}

// The 2.x deinterlacing line: -1 4 2 4 -1 over five lines, rounded, clipped to 0..255.
void DeinterlaceLine(uint8_t* out,
                     const uint8_t* m4,
                     const uint8_t* m3,
                     const uint8_t* m2,
                     const uint8_t* m1,
                     const uint8_t* line,
                     int width) {
  for (int x = 0; x < width; ++x) {
    // The weights add up to 8, so a flat area keeps its value: for 100 the sum is 800, and (800 +
    // 4) >> 3 is 100 again.
    int sum = -m4[x] + (m3[x] << 2) + (m2[x] << 1) + (m1[x] << 2) - line[x];
    sum = (sum + 4) >> 3;
    // The negative weights can push the result outside a byte. The sum runs from -510 to 2550,
    // which gives -64 to 319 before clipping.
    out[x] = static_cast<uint8_t>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
  }
}

// Keeps the even lines and rebuilds each odd line from its neighbours (the 2.x bottom-field
// filter). `source` must not overlap `destination`.
void DeinterlacePlane(uint8_t* destination,
                      int destinationStride,
                      const uint8_t* source,
                      int sourceStride,
                      int width,
                      int height) {
  const uint8_t* m2 = source;
  const uint8_t* m1 = source;
  const uint8_t* zero = source + sourceStride;
  const uint8_t* p1 = zero + sourceStride;
  const uint8_t* p2 = p1 + sourceStride;
  for (int y = 0; y < height - 2; y += 2) {
    memcpy(destination, m1, width);
    destination += destinationStride;
    DeinterlaceLine(destination, m2, m1, zero, p1, p2, width);
    // Moves the window down two lines: the old p1 is the next even line to keep, the old p2 the
    // next odd line to rebuild.
    m2 = m1;
    m1 = p1;
    zero = p2;
    p1 += 2 * sourceStride;
    p2 += 2 * sourceStride;
    destination += destinationStride;
  }
  memcpy(destination, m1, width);
  destination += destinationStride;
  DeinterlaceLine(destination, m2, m1, zero, zero, zero, width);
}

// These formats keep one byte per sample in separate planes, which the byte-wise filter relies on.
// A format added here also needs its chroma size handled in FfmpegPictureDeinterlace.
bool DeinterlaceAccepts(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_GRAY8:
      return true;
    default:
      return false;
  }
}

int FindStreamInfo(AVFormatContext* context) {
  return Ff().avformat_find_stream_info(context, nullptr);
}

void CloseInputFile(AVFormatContext* context) {
  // Only the address of this function's own parameter is passed on, so the caller's pointer keeps
  // its old value and must not be used again.
  audiofile::CloseFormatInput(Ff(), &context);
}

AVStream* NewStream(AVFormatContext* context, int id) {
  AVStream* stream = Ff().avformat_new_stream(context, nullptr);
  if (stream)
    stream->id = id;
  return stream;
}

int PictureGetSize(AVPixelFormat format, int width, int height) {
  // Alignment 1 means rows without padding, the same layout FfmpegPictureFill uses: 4x4 YUV420P
  // takes 16 + 4 + 4 = 24 bytes.
  return Ff().av_image_get_buffer_size(format, width, height, 1);
}

}  // namespace

int FfmpegDecodeVideo2(AVCodecContext* context, AVFrame* frame, int* got, const AVPacket* packet) {
  return DecodeOne(context, frame, got, packet);
}

int FfmpegDecodeAudio4(AVCodecContext* context, AVFrame* frame, int* got, const AVPacket* packet) {
  return DecodeOne(context, frame, got, packet);
}

int FfmpegDecodeAudio3(AVCodecContext* context, int16_t* samples, int* bytes, AVPacket* packet) {
  // *bytes is capacity on entry and result on return, so it is read before being cleared. Clearing
  // it early makes the failure returns report 0 bytes.
  const int capacity = *bytes;
  *bytes = 0;
  AVFrame* frame = Ff().av_frame_alloc();
  if (!frame)
    return AVERROR(ENOMEM);
  int got = 0;
  int result = DecodeOne(context, frame, &got, packet);
  if (result >= 0 && got) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const int sampleBytes = Ff().av_get_bytes_per_sample(format);
    // nb_samples counts per channel: 1024 stereo samples of 2 bytes need 1024 * 2 * 2 = 4096
    // bytes.
    const int needed = frame->nb_samples * channels * sampleBytes;
    if (needed > capacity) {
      result = AVERROR(ENOSPC);
    } else if (Ff().av_sample_fmt_is_planar(format)) {
      auto* out = reinterpret_cast<uint8_t*>(samples);
      // Sample i of channel c lands at byte (i * channels + c) * sampleBytes, so stereo comes out
      // as left 0, right 0, left 1, right 1.
      for (int i = 0; i < frame->nb_samples; ++i)
        for (int c = 0; c < channels; ++c, out += sampleBytes)
          memcpy(out, frame->extended_data[c] + i * sampleBytes, sampleBytes);
      *bytes = needed;
    } else {
      memcpy(samples, frame->extended_data[0], needed);
      *bytes = needed;
    }
  }
  Ff().av_frame_free(&frame);
  return result;
}

AVFrame* FfmpegAllocFrame() {
  return Ff().av_frame_alloc();
}

void FfmpegGetFrameDefaults(AVFrame* frame) {
  // Releases the buffers the frame refers to and resets its fields; the frame itself stays
  // allocated.
  Ff().av_frame_unref(frame);
}

void FfmpegFreeFrame(AVFrame** frame) {
  Ff().av_frame_free(frame);
}

int64_t FfmpegFrameBestEffortTimestamp(const AVFrame* frame) {
  return frame->best_effort_timestamp;
}

int FfmpegCopyPacket(AVPacket* destination, const AVPacket* source) {
  // The destination gets its own reference, or its own copy of the bytes when the source has no
  // counted buffer, and must be released with FfmpegFreePacket.
  return Ff().av_packet_ref(destination, source);
}

void FfmpegFreePacket(AVPacket* packet) {
  if (packet)
    Ff().av_packet_unref(packet);
}

int FfmpegEncodeVideo2(AVCodecContext* context, AVPacket* packet, const AVFrame* frame, int* got) {
  return EncodeOne(context, packet, frame, got);
}

int FfmpegEncodeVideo(AVCodecContext* context, uint8_t* buffer, int size, const AVFrame* frame) {
  return EncodeIntoBuffer(context, buffer, size, frame);
}

int FfmpegEncodeAudio(AVCodecContext* context, uint8_t* buffer, int size, const short* samples) {
  if (!samples)
    return EncodeIntoBuffer(context, buffer, size, nullptr);
  const int bytesPerSample = Ff().av_get_bytes_per_sample(context->sample_fmt);
  const int channels = context->ch_layout.nb_channels;
  // frame_size gives the number of samples to read from the caller. Codecs that accept a variable
  // frame size report 0, which leaves no length to go by.
  if (bytesPerSample <= 0 || channels <= 0 || context->frame_size <= 0)
    return AVERROR(EINVAL);
  AVFrame* frame = Ff().av_frame_alloc();
  if (!frame)
    return AVERROR(ENOMEM);
  // Format, sample count and channel layout must be set before av_frame_get_buffer, which works
  // out the plane sizes from them.
  frame->format = context->sample_fmt;
  frame->nb_samples = context->frame_size;
  int result = Ff().av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
  if (result >= 0)
    result = Ff().av_frame_get_buffer(frame, 0);
  if (result >= 0) {
    // Planar formats come as one plane after the other, packed ones interleaved.
    const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
    // Bytes of one channel: 1152 samples of 2 bytes make 2304. Planar input therefore has channel
    // 1 starting at byte 2304, while packed stereo is one block of 4608.
    const size_t frameBytes = static_cast<size_t>(frame->nb_samples) * bytesPerSample;
    if (Ff().av_sample_fmt_is_planar(context->sample_fmt)) {
      for (int channel = 0; channel < channels; ++channel)
        memcpy(frame->extended_data[channel], in + channel * frameBytes, frameBytes);
    } else {
      memcpy(frame->data[0], in, frameBytes * channels);
    }
    result = EncodeIntoBuffer(context, buffer, size, frame);
  }
  Ff().av_frame_free(&frame);
  return result;
}

int FfmpegPictureFill(FfmpegPicture* picture,
                      const uint8_t* buffer,
                      AVPixelFormat format,
                      int width,
                      int height) {
  // Only pointers into the buffer are stored, so the buffer must outlive the picture.
  return Ff().av_image_fill_arrays(picture->data, picture->linesize, buffer, format, width, height,
                                   1);
}

void FfmpegPictureCopy(FfmpegPicture* destination,
                       const FfmpegPicture* source,
                       AVPixelFormat format,
                       int width,
                       int height) {
  Ff().av_image_copy(destination->data, destination->linesize,
                     const_cast<const uint8_t**>(source->data), source->linesize, format, width,
                     height);
}

int FfmpegPictureDeinterlace(FfmpegPicture* destination,
                             const FfmpegPicture* source,
                             AVPixelFormat format,
                             int width,
                             int height) {
  // A height that is a multiple of 4 stays even when 4:2:0 halves it for chroma, as
  // DeinterlacePlane needs.
  if (!DeinterlaceAccepts(format) || (width & 3) != 0 || (height & 3) != 0)
    return -1;
  std::vector<uint8_t> copy;
  for (int plane = 0; plane < 3; ++plane) {
    // The size shrinks once, at the first chroma plane, and holds for the second. An 8x8 YUV420P
    // picture is filtered as 8x8, 4x4 and 4x4; YUV444P keeps its full size.
    if (plane == 1) {
      if (format == AV_PIX_FMT_GRAY8)
        break;
      if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
        width >>= 1;
        height >>= 1;
      } else if (format == AV_PIX_FMT_YUV422P || format == AV_PIX_FMT_YUVJ422P) {
        width >>= 1;
      } else if (format == AV_PIX_FMT_YUV411P) {
        width >>= 2;
      }
    }
    const uint8_t* input = source->data[plane];
    int inputStride = source->linesize[plane];
    // Decided per plane by comparing start pointers, so planes that overlap with different starts
    // are not recognised as in place.
    if (destination->data[plane] == source->data[plane]) {
      // In place: filter from a copy of the plane, since each output line reads lines after it.
      copy.resize(static_cast<size_t>(width) * height);
      for (int y = 0; y < height; ++y)
        memcpy(copy.data() + static_cast<size_t>(y) * width, input + y * inputStride, width);
      input = copy.data();
      inputStride = width;
    }
    DeinterlacePlane(destination->data[plane], destination->linesize[plane], input, inputStride,
                     width, height);
  }
  return 0;
}

const AVOption* FfmpegSetInt(void* object, const char* name, int64_t value) {
  const AVOption* option = Ff().av_opt_find(object, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN);
  // A name that is not found and a value that is refused, such as one out of range, look the same
  // to the caller.
  if (!option || Ff().av_opt_set_int(object, name, value, AV_OPT_SEARCH_CHILDREN) < 0)
    return nullptr;
  return option;
}

void* FfmpegRareAdapter(const char* name) {
  // The pointer loses its type here, so the user must cast it back to the exact signature of the
  // function returned.
  if (strcmp(name, "av_find_stream_info") == 0)
    return reinterpret_cast<void*>(&FindStreamInfo);
  if (strcmp(name, "av_close_input_file") == 0)
    return reinterpret_cast<void*>(&CloseInputFile);
  if (strcmp(name, "av_new_stream") == 0)
    return reinterpret_cast<void*>(&NewStream);
  if (strcmp(name, "avpicture_get_size") == 0)
    return reinterpret_cast<void*>(&PictureGetSize);
  return nullptr;
}
