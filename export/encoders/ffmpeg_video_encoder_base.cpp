/*
 * Feeds frames to an open FFmpeg video encoder and hands its packets back one at a time. Encode
 * checks the frame, brings it into the stream's matrix, points a reused AVFrame at its planes and
 * passes it to EncodePending, which copies the coded bytes into a buffer of this class for
 * GetPacket to lend out. There is room for one packet, so a caller takes the packet after each
 * Encode, before the next one replaces it. After StartFlushing, Encode refuses frames and
 * GetPacket itself asks the codec for what it still holds.
 */
#include "export/encoders/ffmpeg_video_encoder_base.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "image/buffer/image_buffer.h"
#include "image/buffer/plane_layout.h"
#include "image/convert/yuv_matrix_change.h"
#include "image/format/image_format.h"
#include "image/format/yuv_matrix.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr AVRational kMilliseconds = {1, 1000};
// Byte 4 of the quality-statistics side data: the picture type.
constexpr size_t kPictureTypeByte = 4;
// These match FFmpeg's AV_PICTURE_TYPE_I, P and B.
constexpr uint8_t kPictureI = 1;
constexpr uint8_t kPictureP = 2;
constexpr uint8_t kPictureB = 3;

}  // namespace

void TagYuvMatrix(AVCodecContext* context) {
  if (ResolveYuvMatrix(YuvMatrix::kUnspecified, context->width, context->height) !=
      YuvMatrix::kBt709)
    return;
  context->colorspace = AVCOL_SPC_BT709;
  context->color_primaries = AVCOL_PRI_BT709;
  context->color_trc = AVCOL_TRC_BT709;
}

const LImageBuffer* InTaggedYuvMatrix(const LImageBuffer& image,
                                      const AVCodecContext* context,
                                      LImageBuffer* scratch) {
  return InYuvMatrix(image,
                     context->colorspace == AVCOL_SPC_BT709 ? YuvMatrix::kBt709 : YuvMatrix::kBt601,
                     scratch);
}

// Either allocation may be left out when the library lacks the function. Encode then fails on the
// null frame, and EncodePending on the null packet.
FfmpegVideoEncoderBase::FfmpegVideoEncoderBase() {
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  if (library->avcodec_alloc_frame)
    frame_ = library->avcodec_alloc_frame();
  if (library->api.av_packet_alloc)
    packet_ = library->api.av_packet_alloc();
}

FfmpegVideoEncoderBase::~FfmpegVideoEncoderBase() {
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  if (context_) {
    // The count drops only when the close reports success, while the context is freed either way.
    if (library->api.avcodec_close && library->api.avcodec_close(context_) >= 0)
      AddFfmpegOpenCodecs(-1);
    library->api.avcodec_free_context(&context_);
  }
  if (frame_ && library->avcodec_free_frame)
    library->avcodec_free_frame(&frame_);
  if (packet_)
    library->api.av_packet_free(&packet_);
  free(outputBuffer_);
}

void FfmpegVideoEncoderBase::AdoptOpenContext(AVCodecContext* context) {
  context_ = context;
}

bool FfmpegVideoEncoderBase::Encode(const LImageBuffer& given, int64_t timeMs) {
  if (flushing_ || !context_ || !frame_ || !given.IsValid() ||
      given.GetFormat().width != context_->width || given.GetFormat().height != context_->height)
    return false;
  const LImageBuffer* converted = InTaggedYuvMatrix(given, context_, &matrixChanged_);
  if (!converted)
    return false;
  const LImageBuffer& image = *converted;
  const LImageFormat& format = image.GetFormat();
  const ImagePlane planes[3] = {ImagePlane::kMain, ImagePlane::kU, ImagePlane::kV};
  const int planeCount = IsPlanarImageFormat(format.formatId) ? 3 : 1;
  // The AVFrame is reused, so old pointers are cleared first: a picture that is not planar sets
  // only the first plane.
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    frame_->data[i] = nullptr;
    frame_->linesize[i] = 0;
  }
  for (int i = 0; i < planeCount; ++i) {
    const LConstRowIterator rows = image.GetPlaneRows(planes[i], 0);
    if (!rows.HasRow())
      return false;
    frame_->data[i] = const_cast<uint8_t*>(rows.first);
    frame_->linesize[i] = int(rows.stride);
  }
  frame_->format = context_->pix_fmt;
  frame_->width = context_->width;
  frame_->height = context_->height;
  // Encoders working at a fixed quality read it from each frame, not only from the context.
  frame_->quality = context_->global_quality;

  const int64_t timeStamp =
      FfmpegLibrary::Instance()->av_rescale_q(timeMs, kMilliseconds, context_->time_base);
  // Time stamps must rise strictly. In a 1/25 time base 80 ms is tick 2 and 90 ms (2.25) rounds to
  // 2 as well, so the second frame is dropped. The INT64_MIN start lets the first frame through.
  if (timeStamp <= lastTimeStamp_)
    return true;
  frame_->pts = timeStamp;
  // Leaves the choice of picture type to the encoder, also when the reused frame had one set.
  frame_->pict_type = AV_PICTURE_TYPE_NONE;
  if (!EncodePending(frame_))
    return false;
  // Stored only after success, so a frame that failed can be given again with the same time.
  lastTimeStamp_ = timeStamp;
  return true;
}

void FfmpegVideoEncoderBase::StartFlushing() {
  flushing_ = true;
}

bool FfmpegVideoEncoderBase::GetPacket(FfmpegVideoPacket* packet) {
  if (!context_)
    return false;
  // Each call while flushing asks for one delayed packet, but only once the waiting one is taken.
  // An error leaves a negative size, which fails this test from then on and ends the flush.
  if (flushing_ && pendingSize_ == 0)
    EncodePending(nullptr);
  if (pendingSize_ < 1)
    return false;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  int32_t flags = (packet_->flags & AV_PKT_FLAG_KEY) ? kVideoPacketKey : 0;
  size_t statsSize = 0;
  const uint8_t* stats =
      api.av_packet_get_side_data
          ? api.av_packet_get_side_data(packet_, AV_PKT_DATA_QUALITY_STATS, &statsSize)
          : nullptr;
  if (stats && statsSize > kPictureTypeByte) {
    const uint8_t type = stats[kPictureTypeByte];
    if (type == kPictureI)
      flags = kVideoPacketKey;
    else if (type == kPictureP)
      flags |= kVideoPacketP;
    else if (type == kPictureB)
      flags |= kVideoPacketB;
  }
  // packet_ still holds the time because it is only emptied by the next EncodePending.
  packet->timeStamp = packet_->pts + 1;
  packet->lastInputTimeStamp = lastTimeStamp_;
  packet->timeBaseNum = context_->time_base.num;
  packet->timeBaseDen = context_->time_base.den;
  packet->data = outputBuffer_;
  packet->size = pendingSize_;
  packet->flags = flags;
  // Frees the slot but not the bytes, which stay in outputBuffer_ for the caller to read.
  pendingSize_ = 0;
  return true;
}

bool FfmpegVideoEncoderBase::EncodePending(const AVFrame* frame) {
  const FfmpegLibrary* library = FfmpegLibrary::Instance();
  if (!library->avcodec_encode_video2 || !packet_) {
    pendingSize_ = -1;
    return false;
  }
  // Emptied first because avcodec_encode_video2 would take data left in the packet as a buffer to
  // write into.
  library->api.av_packet_unref(packet_);
  int got = 0;
  const int result = library->avcodec_encode_video2(context_, packet_, frame, &got);
  if (result < 0) {
    pendingSize_ = result;
    return false;
  }
  pendingSize_ = 0;
  // No output is still success: the encoder may be holding the frame back, or has nothing left to
  // flush.
  if (!got || packet_->size <= 0)
    return true;
  // The bytes stay ours until the next call, whatever FFmpeg does with its packet meanwhile.
  if (size_t(packet_->size) > outputSize_) {
    uint8_t* grown = static_cast<uint8_t*>(realloc(outputBuffer_, size_t(packet_->size)));
    // When realloc fails the old block stays valid and owned, so the member and its size are left
    // alone.
    if (!grown)
      return false;
    outputBuffer_ = grown;
    outputSize_ = size_t(packet_->size);
  }
  memcpy(outputBuffer_, packet_->data, size_t(packet_->size));
  pendingSize_ = packet_->size;
  return true;
}
