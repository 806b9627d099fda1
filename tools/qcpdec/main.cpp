// qcpdec: the QCP file decoder that the sound file opener runs, on libavformat's QCP reader and
// libavcodec's QCELP decoder.
//
//   qcpdec IN
//
// Decodes the QCP file IN into a 16-bit WAV file named as IN with its extension replaced by
// ".wav" (or ".wav" appended when it has none). Exit status 0, or 1 on bad arguments, a file that
// cannot be read or decoded, or a write error.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tool_io/av_frames.h"
#include "tools/tool_io/wav16_writer.h"

namespace {

std::string WavPathOf(const std::string& input) {
  const size_t slash = input.rfind('/');
  const size_t dot = input.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? input.substr(0, dot) : input) + ".wav";
}

// Writes every frame the decoder has ready; false on an error.
bool Drain(AVCodecContext* context, AVFrame* frame, Wav16Writer* wav) {
  while (avcodec_receive_frame(context, frame) == 0) {
    std::vector<int16_t> samples;
    bool ok = AppendFrameAsInt16(frame, &samples) &&
              wav->Write(samples.data(), size_t(frame->nb_samples));
    av_frame_unref(frame);
    if (!ok)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  if (argc != 2) {
    fputs("usage: qcpdec IN\n", stderr);
    return 1;
  }
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, argv[1], nullptr, nullptr) != 0)
    return 1;
  const AVCodec* codec = nullptr;
  int stream = avformat_find_stream_info(format, nullptr) >= 0
                   ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                   : -1;
  AVCodecContext* context = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = context && packet && frame &&
            avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0 &&
            avcodec_open2(context, codec, nullptr) == 0;
  Wav16Writer wav;
  const std::string output = WavPathOf(argv[1]);
  ok = ok && wav.Open(output.c_str(), context->sample_rate, context->ch_layout.nb_channels);
  while (ok && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream)
      ok = avcodec_send_packet(context, packet) == 0 && Drain(context, frame, &wav);
    av_packet_unref(packet);
  }
  ok = ok && avcodec_send_packet(context, nullptr) == 0 && Drain(context, frame, &wav);
  ok = wav.Close() && ok;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  if (!ok)
    remove(output.c_str());
  return ok ? 0 : 1;
}
