/*
 * Sets up FFmpeg's MPEG-2 video encoder and feeds its output on as packets that own their bytes.
 * Open checks the picture against the DVD limits when the use is DVD, and otherwise moves the
 * frame rate to the nearest one in the table. Mpeg2StreamEncoder wraps such a codec: frames go in
 * through EncodeFrame and packets come out through TakeNextPacket. HasPendingOutput belongs after
 * the last frame, as its first call starts the flush.
 */
#include "export/vob/ffmpeg_video_encoder.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "export/output/encoder_threads.h"
#include "image/buffer/image_buffer.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

constexpr uint32_t kMaxDvdKbps = 9800;
constexpr int kDvdWidth = 720;
constexpr int kPalHeight = 576;
constexpr int kNtscHeight = 480;
constexpr int kMpeg2BufferBits = 1835008;
constexpr int kMpeg2InitialOccupancy = 0x150000;
constexpr int kPalGopFrames = 15;
constexpr int kNtscGopFrames = 18;
// The rates MPEG-2 has frame rate codes for, in rising order, which decides ties in
// NearestFrameRate.
constexpr AVRational kMpeg2FrameRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                           {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

}  // namespace

// The strict comparison keeps the earlier entry on a tie: 40 is as far from 30 as from 50 and
// gives 30/1. Rates below the table give its first entry, 24000/1001.
AVRational FfmpegVideoEncoder::NearestFrameRate(double framesPerSecond) {
  AVRational best = kMpeg2FrameRates[0];
  for (const AVRational& rate : kMpeg2FrameRates) {
    if (std::abs(double(rate.num) / rate.den - framesPerSecond) <
        std::abs(double(best.num) / best.den - framesPerSecond)) {
      best = rate;
    }
  }
  return best;
}

bool FfmpegVideoEncoder::Open(const VideoFrameDescription& description,
                              uint32_t kbps,
                              uint32_t maxKbps,
                              Use use) {
  const bool dvd = use == Use::kDvd;
  // An encoder that holds a context is not opened again. The rate cap binds DVD use alone: 9800
  // passes, 9801 is refused.
  if (GetCodecContext() || (dvd && maxKbps > kMaxDvdKbps))
    return false;
  const LImageFormat& format = description.format;
  AVRational timeBase = FfmpegMpeg4Encoder::TimeBaseForRate(description.frameRate);
  if (!dvd) {
    const AVRational rate = NearestFrameRate(description.frameRate);
    // A time base is the length of one frame, so the rate is turned over: 30000/1001 frames per
    // second becomes 1001/30000 s.
    timeBase = {rate.den, rate.num};
  }
  // Numerator and denominator are compared exactly, so an equal but unreduced fraction such as
  // 40/1000 would not count as 25 frames per second.
  const bool at25 = timeBase.num == 1 && timeBase.den == 25;
  const bool pal = format.height == kPalHeight && at25;
  const bool ntsc = format.height == kNtscHeight && timeBase.num == 1001 && timeBase.den == 30000;
  if (dvd && (format.width != kDvdWidth || !(pal || ntsc)))
    return false;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.avcodec_find_encoder || !api.avcodec_alloc_context3 || !api.avcodec_open2)
    return false;
  const AVCodec* codec = api.avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  AVCodecContext* context = codec ? api.avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return false;
  context->codec_type = AVMEDIA_TYPE_VIDEO;
  context->codec_id = AV_CODEC_ID_MPEG2VIDEO;
  context->width = format.width;
  context->height = format.height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->sample_aspect_ratio = {format.aspect.num, format.aspect.den};
  context->time_base = timeBase;
  context->bit_rate = int64_t(kbps) * 1000;
  context->rc_max_rate = int64_t(maxKbps) * 1000;
  context->rc_buffer_size = kMpeg2BufferBits;
  // The buffer starts three quarters full: 1376256 of 1835008 bits.
  context->rc_initial_buffer_occupancy = kMpeg2InitialOccupancy;
  // Chosen by rate alone, whatever the height. Both lengths last about 0.6 s at their DVD rates:
  // 15 frames at 25, 18 at 29.97. Other rates get 18 as well.
  context->gop_size = at25 ? kPalGopFrames : kNtscGopFrames;

  std::lock_guard<std::recursive_mutex> lock(FfmpegLibraryMutex);
  context->thread_count = ExportEncoderThreadRule();
  TagYuvMatrix(context);
  if (api.avcodec_open2(context, codec, nullptr) < 0) {
    api.avcodec_free_context(&context);
    return false;
  }
  AddFfmpegOpenCodecs(1);
  AdoptOpenContext(context);
  return true;
}

bool Mpeg2StreamEncoder::EncodeFrame(const LImageBuffer& frame, int64_t timeMs) {
  return codec_.Encode(frame, timeMs);
}

// The result tells whether a codec context exists, not whether a packet is waiting; a false from
// TakeNextPacket is what shows that none came. The flag keeps repeated calls from starting the
// flush again.
bool Mpeg2StreamEncoder::HasPendingOutput() {
  if (!flushing_) {
    codec_.StartFlushing();
    flushing_ = true;
  }
  return codec_.GetCodecContext() != nullptr;
}

bool Mpeg2StreamEncoder::TakeNextPacket(EncodedPacket* packet) {
  FfmpegVideoPacket coded;
  if (!codec_.GetPacket(&coded) || coded.size <= 0)
    return false;
  // The bytes are copied into the packet's own buffer, so the packet does not depend on the
  // codec's memory.
  packet->ownedBuffer = std::make_unique<uint8_t[]>(size_t(coded.size));
  memcpy(packet->ownedBuffer.get(), coded.data, size_t(coded.size));
  packet->data = packet->ownedBuffer.get();
  packet->size = uint64_t(coded.size);
  // Stamps go out one tick lower than the codec gives them, so 1 becomes 0, and the decoding time
  // repeats the presentation time.
  packet->presentationTime = coded.timeStamp - 1;
  packet->decodingTime = packet->presentationTime;
  packet->timeBaseNum = coded.timeBaseNum;
  packet->timeBaseDen = coded.timeBaseDen;
  packet->flags = uint32_t(coded.flags);
  return true;
}
