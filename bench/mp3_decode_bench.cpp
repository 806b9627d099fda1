// Our MP3 reader against libmpg123 and FFmpeg's libavcodec on the same files in the same run: one
// hour of mono 64 kbit/s and of stereo 128 kbit/s MP3 (a minute of test signal made by sox and
// lame, its frames repeated 60 times). For each decoder: the time to open the file, the CPU time
// to decode the whole file (process CPU, median of 5 runs; real-time factor and ours / peer), then
// the latency of 1000 seeks to random positions, each followed by the read of one frame's worth of
// samples (median and 99th percentile).
// Its own main(): no Google Benchmark registration is used.
#include <fcntl.h>
#include <mpg123.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/formats/mp3/mp3_file_reader.h"
#include "bench/bench_support.h"

extern char** environ;

namespace {

constexpr int kRepeats = 60;  // one minute of signal, 60 times
constexpr int kSeeks = 1000;
constexpr int kReadFrames = 8192;
constexpr int kFramesAfterSeek = 1152;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return bytes;
}

// Frame length from a Layer III header at `p`, 0 when it is none.
size_t FrameBytes(const uint8_t* p) {
  static const int kMpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRates[3] = {44100, 48000, 32000};
  if (p[0] != 0xFF || (p[1] & 0xFE) != 0xFA)  // MPEG-1 Layer III only (what the bench makes)
    return 0;
  const int kbps = kMpeg1[p[2] >> 4];
  const int rateIndex = (p[2] >> 2) & 3;
  if (!kbps || rateIndex > 2)
    return 0;
  return size_t(144 * kbps * 1000 / kRates[rateIndex] + ((p[2] >> 1) & 1));
}

// One hour of MP3: the frames of a one-minute lame encode (without its "Info" frame) 60 times.
std::string MakeHour(const std::string& dir, int channels, int kbps) {
  const std::string name = dir + "/hour_" + std::to_string(channels) + "ch_" + std::to_string(kbps);
  const std::string wav = name + ".wav";
  const std::string minute = name + "_minute.mp3";
  const std::string c = std::to_string(channels);
  if (!Run({"sox",  "-D",    "-n",       "-r",    "44100", "-c",        c,     "-b",    "16",
            wav,    "synth", "60",       "sine",  "440",   "sine",      "550", "synth", "60",
            "sine", "mix",   "300-3000", "synth", "60",    "pinknoise", "mix", "vol",   "0.5"}) ||
      !Run({"lame", "--quiet", "-b", std::to_string(kbps), wav, minute})) {
    fprintf(stderr, "sox or lame failed\n");
    exit(1);
  }
  std::vector<uint8_t> bytes = ReadBytes(minute);
  size_t first = 0;
  while (first + 4 < bytes.size() && !FrameBytes(bytes.data() + first))
    ++first;
  first += FrameBytes(bytes.data() + first);  // drop the "Info" frame
  std::vector<uint8_t> frames(bytes.begin() + long(first), bytes.end());
  const std::string hour = name + ".mp3";
  FILE* f = fopen(hour.c_str(), "wb");
  for (int i = 0; i < kRepeats; ++i)
    fwrite(frames.data(), 1, frames.size(), f);
  fclose(f);
  unlink(wav.c_str());
  unlink(minute.c_str());
  return hour;
}

struct Result {
  double openMs = 0;
  double decodeSeconds = 0;
  int64_t frames = 0;
  double seekP50Ms = 0;
  double seekP99Ms = 0;
};

void Percentiles(std::vector<double> ms, Result* r) {
  std::sort(ms.begin(), ms.end());
  r->seekP50Ms = ms[ms.size() / 2];
  r->seekP99Ms = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
}

std::vector<double> SeekTargets() {
  std::mt19937_64 random(42);
  std::vector<double> fractions;
  for (int i = 0; i < kSeeks; ++i)
    fractions.push_back(std::uniform_real_distribution<double>(0.0, 0.999)(random));
  return fractions;
}

Result Ours(const std::string& path) {
  Result r;
  std::vector<double> openMs;
  for (int i = 0; i < bench::kRuns; ++i) {
    auto t = Clock::now();
    LSoundSource opened = OpenMp3File(path.c_str(), false);
    openMs.push_back(Seconds(t) * 1000);
  }
  r.openMs = bench::Median(openMs);
  LSoundSource source;
  std::vector<float> buffer;
  r.decodeSeconds = bench::MedianCpuSeconds([&] {
    source = OpenMp3File(path.c_str(), false);
    buffer.resize(size_t(kReadFrames) * source.GetChannels());
    // Read to the end as the engine's consumers do: the length is asked anew after every block.
    r.frames = 0;
    for (int64_t left; (left = source->GetLength() - source->GetPosition()) > 0;) {
      const int64_t n = std::min<int64_t>(kReadFrames, left);
      source->Read(buffer.data(), n);
      r.frames += n;
    }
  });
  const int64_t length = source->GetLength();
  std::vector<double> ms;
  for (double f : SeekTargets()) {
    auto t = Clock::now();
    source->Seek(int64_t(f * double(length)));
    source->Read(buffer.data(), kFramesAfterSeek);
    ms.push_back(Seconds(t) * 1000);
  }
  Percentiles(ms, &r);
  return r;
}

Result Mpg123(const std::string& path) {
  Result r;
  mpg123_init();
  mpg123_handle* h = nullptr;
  auto open = [&] {
    if (h) {
      mpg123_close(h);
      mpg123_delete(h);
    }
    h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
    return mpg123_open(h, path.c_str()) == MPG123_OK;
  };
  std::vector<double> openMs;
  for (int i = 0; i < bench::kRuns; ++i) {
    auto t = Clock::now();
    if (!open())
      return r;
    openMs.push_back(Seconds(t) * 1000);
  }
  r.openMs = bench::Median(openMs);
  long rate;
  int channels = 1, encoding;
  std::vector<unsigned char> buffer;
  r.decodeSeconds = bench::MedianCpuSeconds([&] {
    open();
    mpg123_getformat(h, &rate, &channels, &encoding);
    buffer.resize(size_t(kReadFrames) * channels * sizeof(float));
    size_t got = 0;
    int64_t bytes = 0;
    int rc;
    while ((rc = mpg123_read(h, buffer.data(), buffer.size(), &got)) == MPG123_OK ||
           rc == MPG123_NEW_FORMAT)
      bytes += int64_t(got);
    bytes += int64_t(got);
    r.frames = bytes / int64_t(channels * sizeof(float));
  });
  size_t got = 0;
  std::vector<double> ms;
  for (double f : SeekTargets()) {
    auto t = Clock::now();
    mpg123_seek(h, off_t(f * double(r.frames)), SEEK_SET);
    mpg123_read(h, buffer.data(), size_t(kFramesAfterSeek) * channels * sizeof(float), &got);
    ms.push_back(Seconds(t) * 1000);
  }
  Percentiles(ms, &r);
  mpg123_close(h);
  mpg123_delete(h);
  return r;
}

// An opened FFmpeg demuxer and decoder of the file's audio stream.
struct AvDecoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* context = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;

  explicit AvDecoder(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
      return;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
  }
  ~AvDecoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
  }
  // Decodes until `wanted` samples came out (or the end); returns how many did.
  int64_t Drain(int64_t wanted) {
    int64_t decoded = 0;
    while (decoded < wanted && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) {
        while (avcodec_receive_frame(context, frame) >= 0)
          decoded += frame->nb_samples;
      }
      av_packet_unref(packet);
    }
    return decoded;
  }
};

Result Libavcodec(const std::string& path) {
  Result r;
  std::vector<double> openMs;
  for (int i = 0; i < bench::kRuns; ++i) {
    auto t = Clock::now();
    AvDecoder opened(path);
    openMs.push_back(Seconds(t) * 1000);
  }
  r.openMs = bench::Median(openMs);
  r.decodeSeconds = bench::MedianCpuSeconds([&] {
    AvDecoder decoder(path);
    r.frames = decoder.Drain(INT64_MAX);
  });
  AvDecoder decoder(path);
  if (decoder.stream < 0)
    return r;
  const AVRational timeBase = decoder.format->streams[decoder.stream]->time_base;
  std::vector<double> ms;
  for (double f : SeekTargets()) {
    auto t = Clock::now();
    const int64_t target =
        av_rescale_q(int64_t(f * double(r.frames)), AVRational{1, 44100}, timeBase);
    av_seek_frame(decoder.format, decoder.stream, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.context);
    decoder.Drain(kFramesAfterSeek);
    ms.push_back(Seconds(t) * 1000);
  }
  Percentiles(ms, &r);
  return r;
}

}  // namespace

int main() {
  av_log_set_level(AV_LOG_ERROR);  // not the demuxer's notes on estimated durations
  // Under $TMPDIR like the other benchmarks' inputs (a tmpfs there keeps disk waits out of the
  // seek latencies).
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mp3benchXXXXXX";
  char* dir = pattern.data();
  if (!mkdtemp(dir))
    return 1;
  struct Input {
    const char* name;
    int channels;
    int kbps;
  };
  const Input inputs[] = {{"mono 64 kbit/s", 1, 64}, {"stereo 128 kbit/s", 2, 128}};
  printf("%-18s %-10s %9s %12s %10s %10s %12s %12s\n", "file (1 hour)", "decoder", "open ms",
         "decode cpu s", "x realtime", "ours/peer", "seek p50 ms", "seek p99 ms");
  for (const Input& in : inputs) {
    const std::string path = MakeHour(dir, in.channels, in.kbps);
    const Result ours = Ours(path);
    const Result peers[] = {Mpg123(path), Libavcodec(path)};
    const char* names[] = {"libmpg123", "libavcodec"};
    auto row = [&](const char* name, const Result& r) {
      printf("%-18s %-10s %9.2f %12.2f %10.0f %10.2f %12.3f %12.3f\n", in.name, name, r.openMs,
             r.decodeSeconds, double(r.frames) / 44100.0 / r.decodeSeconds,
             ours.decodeSeconds / r.decodeSeconds, r.seekP50Ms, r.seekP99Ms);
    };
    row("ours", ours);
    for (int i = 0; i < 2; ++i)
      row(names[i], peers[i]);
    unlink(path.c_str());
  }
  rmdir(dir);
  printf(
      "(decode: process CPU, median of %d runs; ours/peer below 1: ours uses less; open and seek\n"
      " times are wall-clock latencies)\n",
      bench::kRuns);
  return 0;
}
