// aacdec3: the AAC decoder tool that AacDecoderProcess runs, on libavcodec's AAC decoder.
//
//   aacdec3 -s RATE -l LENGTH -d -w -
//
// Reads raw AAC (LC) packets of a stream at RATE Hz as length-prefixed messages on standard input
// (a 32-bit big-endian length, then the packet) and answers each with one message: the
// interleaved 16-bit native-order samples of the frames it decoded, none when it decoded none. The
// stream carries no configuration, so the channel configuration is the first (1 to 7) under which
// the first packet decodes. LENGTH, -d and -w are accepted and change nothing. Exit status 0 at the
// end of the input, 1 on bad arguments, a message that is cut short, a stream that does not decode,
// or a write error.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/tool_io/av_frames.h"
#include "tools/tool_io/tool_io.h"

namespace {

constexpr uint32_t kMaxMessage = 1 << 20;

bool ParseArguments(int argc, char** argv, int* rateHz) {
  if (argc != 8 || strcmp(argv[1], "-s") != 0 || strcmp(argv[3], "-l") != 0 ||
      strcmp(argv[5], "-d") != 0 || strcmp(argv[6], "-w") != 0 || strcmp(argv[7], "-") != 0)
    return false;
  char* end = nullptr;
  long rate = strtol(argv[2], &end, 10);
  *rateHz = int(rate);
  return *argv[2] && !*end && rate > 0 && rate <= 192000;
}

// The sampling-frequency index of ISO/IEC 14496-3 for `rateHz`.
int RateIndex(int rateHz) {
  static const int kFloors[] = {92017, 75132, 55426, 46009, 37566, 27713,
                                23004, 18783, 13856, 11502, 9391};
  int index = 0;
  for (int floor : kFloors) {
    if (rateHz >= floor)
      return index;
    ++index;
  }
  return index;
}

// A decoder for AAC LC at `rateHz` with `channelConfig`; null when it does not open.
AVCodecContext* OpenDecoder(int rateHz, int channelConfig) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return nullptr;
  const int index = RateIndex(rateHz);
  context->extradata = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
  if (context->extradata) {
    context->extradata_size = 2;
    context->extradata[0] = uint8_t(2 << 3 | index >> 1);
    context->extradata[1] = uint8_t((index & 1) << 7 | channelConfig << 3);
  }
  if (!context->extradata || avcodec_open2(context, codec, nullptr) != 0)
    avcodec_free_context(&context);
  return context;
}

// Whether `packet` decodes to a frame under `channelConfig`.
bool DecodesUnder(int rateHz, int channelConfig, AVPacket* packet, AVFrame* frame) {
  AVCodecContext* context = OpenDecoder(rateHz, channelConfig);
  bool decoded = context && avcodec_send_packet(context, packet) == 0 &&
                 avcodec_receive_frame(context, frame) == 0;
  av_frame_unref(frame);
  avcodec_free_context(&context);
  return decoded;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  int rateHz = 0;
  if (!ParseArguments(argc, argv, &rateHz)) {
    static const char kUsage[] = "usage: aacdec3 -s RATE -l LENGTH -d -w -\n";
    return write(STDERR_FILENO, kUsage, sizeof kUsage - 1) < 0 ? 1 : 1;
  }
  av_log_set_level(AV_LOG_QUIET);
  AVCodecContext* context = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = packet && frame;
  MessageRead read;
  while (ok && (read = ReadFramedPacket(STDIN_FILENO, packet, kMaxMessage)) != MessageRead::kEnd) {
    ok = read == MessageRead::kMessage;
    for (int config = 1; ok && !context && config <= 7; ++config) {
      if (DecodesUnder(rateHz, config, packet, frame))
        context = OpenDecoder(rateHz, config);
    }
    ok = ok && context;
    // A packet the decoder refuses is skipped, as a damaged frame in a stream is.
    ok = ok && (avcodec_send_packet(context, packet) == 0 || true) &&
         WriteReadyFramesFramed(context, frame);
    av_packet_unref(packet);
  }
  if (ok && context && avcodec_send_packet(context, nullptr) == 0)
    ok = WriteReadyFramesFramed(context, frame);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return ok ? 0 : 1;
}
