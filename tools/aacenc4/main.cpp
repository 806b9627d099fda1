// aacenc4: the AAC encoder tool that AacEncoderProcess runs, on libavcodec's native AAC (LC)
// encoder.
//
//   aacenc4 -C CHANNELS -R RATE -b KBPS [-r] -X -Z -o - -
//
// Reads interleaved 16-bit little-endian PCM on standard input and writes each raw AAC packet
// after its length as a 32-bit little-endian integer. -r, -X and -Z are accepted and change
// nothing. Exit status 0 at the end of the input, 1 on bad arguments or an encoder or write
// error.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/tool_io/tool_io.h"

namespace {

struct Options {
  int channels = 0;
  int rateHz = 0;
  int kbps = 0;
};

bool ParseNumber(const char* text, int* out) {
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (!*text || *end || value <= 0 || value > 1000000)
    return false;
  *out = int(value);
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  bool input = false;
  bool output = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    bool hasValue = i + 1 < argc;
    if (!strcmp(a, "-C") && hasValue) {
      if (!ParseNumber(argv[++i], &options->channels))
        return false;
    } else if (!strcmp(a, "-R") && hasValue) {
      if (!ParseNumber(argv[++i], &options->rateHz))
        return false;
    } else if (!strcmp(a, "-b") && hasValue) {
      if (!ParseNumber(argv[++i], &options->kbps))
        return false;
    } else if (!strcmp(a, "-o") && hasValue) {
      output = !strcmp(argv[++i], "-");
    } else if (!strcmp(a, "-r") || !strcmp(a, "-X") || !strcmp(a, "-Z")) {
    } else if (!strcmp(a, "-")) {
      input = true;
    } else {
      return false;
    }
  }
  return input && output && options->channels > 0 && options->channels <= 8 &&
         options->rateHz > 0 && options->kbps > 0;
}

bool WritePacket(const AVPacket* packet) {
  uint32_t size = uint32_t(packet->size);
  uint8_t prefix[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  return WriteExactly(STDOUT_FILENO, prefix, 4) && WriteExactly(STDOUT_FILENO, packet->data, size);
}

bool Drain(AVCodecContext* context, AVPacket* packet) {
  int result;
  while ((result = avcodec_receive_packet(context, packet)) == 0) {
    bool written = WritePacket(packet);
    av_packet_unref(packet);
    if (!written)
      return false;
  }
  return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

// Reads up to one frame of samples; the frames read (0 at the end of the input).
int ReadFrame(int channels, int frameSamples, std::vector<int16_t>* pcm) {
  pcm->resize(size_t(frameSamples) * channels);
  const size_t frameBytes = size_t(channels) * 2;
  size_t done = 0;
  while (done < pcm->size() * 2) {
    ssize_t n =
        read(STDIN_FILENO, reinterpret_cast<char*>(pcm->data()) + done, pcm->size() * 2 - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += size_t(n);
  }
  return int(done / frameBytes);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    static const char kUsage[] = "usage: aacenc4 -C CHANNELS -R RATE -b KBPS [-r] -X -Z -o - -\n";
    return write(STDERR_FILENO, kUsage, sizeof kUsage - 1) < 0 ? 1 : 1;
  }
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return 1;
  context->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context->sample_rate = options.rateHz;
  context->bit_rate = int64_t(options.kbps) * 1000;
  context->profile = FF_PROFILE_AAC_LOW;
  av_channel_layout_default(&context->ch_layout, options.channels);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = packet && frame && avcodec_open2(context, codec, nullptr) == 0;
  std::vector<int16_t> pcm;
  const int channels = options.channels;
  int frames;
  while (ok && (frames = ReadFrame(channels, context->frame_size, &pcm)) > 0) {
    frame->nb_samples = frames;
    frame->format = AV_SAMPLE_FMT_FLTP;
    ok = av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) == 0 &&
         av_frame_get_buffer(frame, 0) == 0;
    for (int c = 0; ok && c < channels; ++c) {
      float* plane = reinterpret_cast<float*>(frame->extended_data[c]);
      for (int i = 0; i < frames; ++i)
        plane[i] = float(pcm[size_t(i) * channels + c]) / 32768.0f;
    }
    ok = ok && avcodec_send_frame(context, frame) == 0 && Drain(context, packet);
    av_frame_unref(frame);
  }
  ok = ok && avcodec_send_frame(context, nullptr) == 0 && Drain(context, packet);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return ok ? 0 : 1;
}
