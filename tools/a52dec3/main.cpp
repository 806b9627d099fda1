// a52dec3: the AC-3 decoder tool that Ac3DecoderProcess runs, on Debian's libavcodec.
//
//   a52dec3 -o raw
//
// Reads length-prefixed messages on standard input (a 32-bit big-endian length, then that many
// bytes of AC-3 data) and answers each decoded frame as one message of interleaved 16-bit
// native-order samples in the stream's channel order. Exit status 0 at the end of the input, 1 on
// bad arguments, a message that is cut short, or a write error.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMaxMessage = 1 << 20;

bool ReadExactly(void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(STDIN_FILENO, static_cast<char*>(out) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteExactly(const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, at, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int16_t ToInt16(float sample) {
  float scaled = std::nearbyint(sample * 32768.0f);
  return static_cast<int16_t>(scaled > 32767.0f    ? 32767.0f
                              : scaled < -32768.0f ? -32768.0f
                                                   : scaled);
}

// Writes the frame as one message of interleaved 16-bit samples.
bool WriteFrame(const AVFrame* frame) {
  int channels = frame->ch_layout.nb_channels;
  std::vector<int16_t> samples(static_cast<size_t>(frame->nb_samples) * channels);
  for (int i = 0; i < frame->nb_samples; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i) * channels + c] =
          ToInt16(reinterpret_cast<const float*>(frame->extended_data[c])[i]);
  uint32_t size = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  uint8_t prefix[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  return WriteExactly(prefix, 4) && WriteExactly(samples.data(), size);
}

// Takes every decoded frame; false on a write error.
bool Drain(AVCodecContext* context, AVFrame* frame) {
  while (avcodec_receive_frame(context, frame) == 0) {
    bool written = WriteFrame(frame);
    av_frame_unref(frame);
    if (!written)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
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
  uint8_t prefix[4];
  while (ok && ReadExactly(prefix, 4)) {
    uint32_t size = uint32_t(prefix[0]) << 24 | uint32_t(prefix[1]) << 16 |
                    uint32_t(prefix[2]) << 8 | prefix[3];
    ok = size <= kMaxMessage && av_new_packet(packet, static_cast<int>(size)) == 0 &&
         ReadExactly(packet->data, size);
    // A frame the decoder refuses is skipped, as a damaged frame in a stream is.
    ok = ok && (avcodec_send_packet(context, packet) == 0 || true) && Drain(context, frame);
    av_packet_unref(packet);
  }
  if (ok && avcodec_send_packet(context, nullptr) == 0)
    ok = Drain(context, frame);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return ok ? 0 : 1;
}
