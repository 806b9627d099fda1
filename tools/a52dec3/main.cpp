// a52dec3: the AC-3 decoder tool that Ac3DecoderProcess runs, on Debian's libavcodec.
//
//   a52dec3 -o raw
//
// Reads length-prefixed messages on standard input (a 32-bit big-endian length, then that many
// bytes of AC-3 data) and answers each with one message: the interleaved 16-bit native-order
// samples of the frames it decoded, in the stream's channel order, none when it decoded none. Exit
// status 0 at the end of the input, 1 on bad arguments, a message that is cut short, or a write
// error.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/tool_io/av_frames.h"
#include "tools/tool_io/tool_io.h"

namespace {

constexpr uint32_t kMaxMessage = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  if (argc != 3 || strcmp(argv[1], "-o") != 0 || strcmp(argv[2], "raw") != 0) {
    static const char kUsage[] = "usage: a52dec3 -o raw\n";
    return write(STDERR_FILENO, kUsage, sizeof kUsage - 1) < 0 ? 1 : 1;
  }
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AC3);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return 1;
  context->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = packet && frame && avcodec_open2(context, codec, nullptr) == 0 &&
            context->sample_fmt == AV_SAMPLE_FMT_FLTP;
  MessageRead read;
  while (ok && (read = ReadFramedPacket(STDIN_FILENO, packet, kMaxMessage)) != MessageRead::kEnd) {
    ok = read == MessageRead::kMessage;
    // A frame the decoder refuses is skipped, as a damaged frame in a stream is.
    ok = ok && (avcodec_send_packet(context, packet) == 0 || true) &&
         WriteReadyFramesFramed(context, frame);
    av_packet_unref(packet);
  }
  if (ok && avcodec_send_packet(context, nullptr) == 0)
    ok = WriteReadyFramesFramed(context, frame);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return ok ? 0 : 1;
}
