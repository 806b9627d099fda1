// FFmpeg is not instrumented, and the ThreadSanitizer build leaves its own accesses alone: by
// suppressions that name its functions, and by ignoring the calling thread's accesses during a
// decoder call. A race of ours on memory that FFmpeg allocates for us or reads from us must still
// be reported. Each case hands a buffer from one thread to another, once without order (a race of
// ours) and once with a release and an acquire (none): in the ThreadSanitizer build each runs as a
// child under the project's suppressions; in the other builds the ordered hand-over runs here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/ffmpeg/decoder_call.h"
#include "platform/ffmpeg/ffmpeg_api.h"
#include "tests/support/race_report_child_for_testing.h"

namespace ffmpeg {
namespace {

constexpr int kPictureWidth = 16;
constexpr int kPictureHeight = 2;
constexpr int kPictureBytes = kPictureWidth * kPictureHeight;

// What the writing thread puts in a buffer of kPictureBytes.
std::vector<uint8_t> WrittenBytes() {
  std::vector<uint8_t> bytes(kPictureBytes);
  for (int i = 0; i < kPictureBytes; ++i)
    bytes[i] = uint8_t(0x40 + i);
  return bytes;
}

// Our writes, each named in the report of a race on what it writes.
__attribute__((noinline)) void WriteFirstUse(uint8_t* buffer) {
  const std::vector<uint8_t> bytes = WrittenBytes();
  std::copy(bytes.begin(), bytes.end(), buffer);
}

__attribute__((noinline)) void WritePacketBytes(uint8_t* packetBytes) {
  const std::vector<uint8_t> bytes = WrittenBytes();
  std::copy(bytes.begin(), bytes.end(), packetBytes);
}

// Our read of a frame, named in the report of a race with a decoder call that writes it.
__attribute__((noinline)) int ReadFrameFields(const AVFrame* frame) {
  return frame->width + frame->height + frame->format;
}

// A buffer that another thread allocates with av_malloc and hands over, written here first; what
// it holds then (empty when none was handed over).
std::vector<uint8_t> WriteAvMallocBufferOfAnotherThread(bool ordered) {
  const Api& api = SystemApi();
  tarvel::test::PointerHandOver handOver(ordered);
  std::thread allocator([&] { handOver.Give(api.av_malloc(kPictureBytes)); });
  auto* buffer = static_cast<uint8_t*>(handOver.Take());
  if (buffer)
    WriteFirstUse(buffer);
  allocator.join();
  if (!buffer)
    return {};
  std::vector<uint8_t> held(buffer, buffer + kPictureBytes);
  api.av_free(buffer);
  return held;
}

// Grey pictures of kPictureWidth x kPictureHeight stored raw, decoded through CallDecoder as the
// program's decoders are.
class RawPictureDecoder {
 public:
  RawPictureDecoder() {
    const AVCodec* raw = api_.avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO);
    context_ = api_.avcodec_alloc_context3(raw);
    context_->width = kPictureWidth;
    context_->height = kPictureHeight;
    context_->pix_fmt = AV_PIX_FMT_GRAY8;
    EXPECT_EQ(api_.avcodec_open2(context_, raw, nullptr), 0);
    packet_ = api_.av_packet_alloc();
    frame_ = api_.av_frame_alloc();
  }
  ~RawPictureDecoder() {
    api_.av_frame_free(&frame_);
    api_.av_packet_free(&packet_);
    CallDecoder(api_.avcodec_free_context, &context_);
  }
  RawPictureDecoder(const RawPictureDecoder&) = delete;
  RawPictureDecoder& operator=(const RawPictureDecoder&) = delete;

  // The picture's bytes row after row, decoded from `bytes` (kPictureBytes and FFmpeg's padding,
  // which the decoder copies); empty when it was not decoded.
  std::vector<uint8_t> Decode(uint8_t* bytes) {
    packet_->data = bytes;
    packet_->size = kPictureBytes;
    const AVPacket* packet = packet_;
    if (CallDecoder(api_.avcodec_send_packet, context_, packet) != 0 ||
        CallDecoder(api_.avcodec_receive_frame, context_, frame_) != 0)
      return {};
    std::vector<uint8_t> picture;
    for (int row = 0; row < kPictureHeight; ++row) {
      const uint8_t* line = frame_->data[0] + row * frame_->linesize[0];
      picture.insert(picture.end(), line, line + kPictureWidth);
    }
    return picture;
  }

  AVFrame* Frame() { return frame_; }

 private:
  const Api& api_ = SystemApi();
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
};

// A packet's bytes that another thread writes and hands over, decoded here; the picture (empty
// when none was handed over).
std::vector<uint8_t> DecodePacketWrittenByAnotherThread(bool ordered) {
  std::vector<uint8_t> bytes(kPictureBytes + AV_INPUT_BUFFER_PADDING_SIZE);
  RawPictureDecoder decoder;
  tarvel::test::PointerHandOver handOver(ordered);
  std::thread writer([&] {
    WritePacketBytes(bytes.data());
    handOver.Give(bytes.data());
  });
  auto* given = static_cast<uint8_t*>(handOver.Take());
  std::vector<uint8_t> picture;
  if (given)
    picture = decoder.Decode(given);
  writer.join();
  return picture;
}

// A frame that another thread reads and hands back, then decoded into here; the picture (empty when
// none was handed back).
std::vector<uint8_t> DecodeIntoFrameReadByAnotherThread(bool ordered) {
  std::vector<uint8_t> bytes = WrittenBytes();
  bytes.resize(kPictureBytes + AV_INPUT_BUFFER_PADDING_SIZE);
  RawPictureDecoder decoder;
  tarvel::test::PointerHandOver handOver(ordered);
  std::thread reader([&] {
    ReadFrameFields(decoder.Frame());
    handOver.Give(decoder.Frame());
  });
  const bool handedBack = handOver.Take() != nullptr;
  std::vector<uint8_t> picture;
  if (handedBack)
    picture = decoder.Decode(bytes.data());
  reader.join();
  return picture;
}

// The children that the tests below run, each on its own.
TEST(FfmpegRaceReportChild, DISABLED_AvMallocBufferUnordered) {
  EXPECT_EQ(WriteAvMallocBufferOfAnotherThread(false), WrittenBytes());
}

TEST(FfmpegRaceReportChild, DISABLED_AvMallocBufferOrdered) {
  EXPECT_EQ(WriteAvMallocBufferOfAnotherThread(true), WrittenBytes());
}

TEST(FfmpegRaceReportChild, DISABLED_DecodedPacketUnordered) {
  EXPECT_EQ(DecodePacketWrittenByAnotherThread(false), WrittenBytes());
}

TEST(FfmpegRaceReportChild, DISABLED_DecodedPacketOrdered) {
  EXPECT_EQ(DecodePacketWrittenByAnotherThread(true), WrittenBytes());
}

TEST(FfmpegRaceReportChild, DISABLED_DecodedFrameUnordered) {
  EXPECT_EQ(DecodeIntoFrameReadByAnotherThread(false), WrittenBytes());
}

TEST(FfmpegRaceReportChild, DISABLED_DecodedFrameOrdered) {
  EXPECT_EQ(DecodeIntoFrameReadByAnotherThread(true), WrittenBytes());
}

#if defined(__SANITIZE_THREAD__)
// Runs the unordered and the ordered child of `handOver`: the first must end with a race report
// that names `ourWrite`, the second with none.
void ExpectOnlyTheUnorderedHandOverReported(const std::string& handOver, const char* ourWrite) {
  tarvel::test::ExpectOnlyTheUnorderedChildReported(
      "FfmpegRaceReportChild.DISABLED_" + handOver + "Unordered",
      "FfmpegRaceReportChild.DISABLED_" + handOver + "Ordered", ourWrite);
}
#endif

TEST(FfmpegRaceReport, OurFirstUseOfAnAvMallocBufferWithoutOrderToItsAllocationIsReported) {
#if defined(__SANITIZE_THREAD__)
  ExpectOnlyTheUnorderedHandOverReported("AvMallocBuffer", "WriteFirstUse");
#else
  EXPECT_EQ(WriteAvMallocBufferOfAnotherThread(true), WrittenBytes());
#endif
}

// The decoder call reads the packet it is sent and writes the frame it fills.
TEST(FfmpegRaceReport,
     OurAccessesWithoutOrderToTheDecoderCallOfThePacketAndFrameItTakesAreReported) {
#if defined(__SANITIZE_THREAD__)
  ExpectOnlyTheUnorderedHandOverReported("DecodedPacket", "WritePacketBytes");
  ExpectOnlyTheUnorderedHandOverReported("DecodedFrame", "ReadFrameFields");
#else
  EXPECT_EQ(DecodePacketWrittenByAnotherThread(true), WrittenBytes());
  EXPECT_EQ(DecodeIntoFrameReadByAnotherThread(true), WrittenBytes());
#endif
}

}  // namespace
}  // namespace ffmpeg
