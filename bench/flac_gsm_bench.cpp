// Our FLAC reader and GSM 06.10 codec beside their peers on the same input in the same run:
// - FLAC decode of 10 minutes of 44.1 kHz stereo coded at level 8: ours (to interleaved floats)
//   against libFLAC in-process (also to floats), and the `flac -d` and ffmpeg command lines;
// - seek latency to 50 minutes in a 1-hour file (level 5, seek point every 10 s): ours on a freshly
//   opened file and again on the same file, libFLAC's seek on a fresh decoder, and ffmpeg -ss;
//   then 1000 seeks to random positions of the same file, each followed by a read of 4096 frames,
//   on one open file (median and 99th percentile of the wall-clock latency);
// - GSM 06.10 encode and decode of one hour of 8 kHz speech (espeak-ng, repeated) against libgsm.
// Fixtures are made once with libFLAC's encoder and espeak-ng under $TMPDIR and kept for later
// runs. Times are CPU seconds (of this process, or of the child for the command lines), medians of
// 5 runs; a table of ours / peer follows the runs.
#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <gsm.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "audio/formats/flac/flac_file_reader.h"
#include "audio/formats/gsm/gsm_decoder.h"
#include "audio/formats/gsm/gsm_encoder.h"
#include "audio/formats/gsm/gsm_packing.h"
#include "audio/stream/sound_source.h"
#include "bench/bench_support.h"

extern char** environ;

namespace {

constexpr int kRateHz = 44100;
constexpr int64_t kTenMinutes = int64_t(kRateHz) * 600;
constexpr int64_t kOneHour = int64_t(kRateHz) * 3600;
constexpr int64_t kSeekTarget = int64_t(kRateHz) * 3000;  // 50 minutes
constexpr int64_t kSeekReadFrames = 4096;
constexpr int64_t kGsmHourSamples = 8000 * 3600;

std::string FixtureDir() {
  const char* tmp = getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel_flac_gsm_bench";
  mkdir(dir.c_str(), 0700);
  return dir;
}

// Runs a program (looked up in PATH) with its output discarded; returns the CPU seconds it used,
// -1 when it could not start or did not exit 0.
double RunQuiet(const std::vector<std::string>& argv) {
  const pid_t pid = bench::SpawnQuietly(argv);
  return pid < 0 ? -1.0 : bench::WaitChildCpuSeconds(pid);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Music-like stereo: a few drifting partials with an envelope, a little noise, left and right
// correlated but not equal.
void Synthesize(int64_t first, int64_t frames, std::vector<FLAC__int32>* out) {
  out->resize(size_t(frames) * 2);
  uint32_t noise = uint32_t(first) * 2654435761u + 1;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(first + i) / kRateHz;
    const double pitch = 220.0 * (1.0 + 0.5 * std::sin(t * 0.21));
    const double envelope = 0.55 + 0.45 * std::sin(t * 3.1);
    double v = 0.0;
    for (int h = 1; h <= 5; ++h)
      v += std::sin(2 * M_PI * pitch * h * t + h) / h;
    noise = noise * 1664525u + 1013904223u;
    const double n = (double(noise >> 8) / double(1 << 24) - 0.5) * 0.02;
    (*out)[size_t(i) * 2] = FLAC__int32(9000.0 * envelope * v + 3000.0 * n);
    (*out)[size_t(i) * 2 + 1] = FLAC__int32(8000.0 * envelope * v * 0.9 - 3000.0 * n);
  }
}

// Encodes `frames` of the synthetic signal with libFLAC at `level`, with a seek point every 10 s.
bool MakeFlac(const std::string& path, int64_t frames, unsigned level) {
  if (Exists(path))
    return true;
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, kRateHz);
  FLAC__stream_encoder_set_compression_level(encoder, level);
  FLAC__stream_encoder_set_total_samples_estimate(encoder, uint64_t(frames));
  FLAC__StreamMetadata* table = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
  FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(table, 10 * kRateHz,
                                                                           uint64_t(frames));
  FLAC__stream_encoder_set_metadata(encoder, &table, 1);
  bool ok = FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr) ==
            FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  std::vector<FLAC__int32> block;
  constexpr int64_t kChunk = 1 << 16;
  for (int64_t done = 0; ok && done < frames; done += kChunk) {
    const int64_t n = frames - done < kChunk ? frames - done : kChunk;
    Synthesize(done, n, &block);
    ok = FLAC__stream_encoder_process_interleaved(encoder, block.data(), unsigned(n));
  }
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  FLAC__metadata_object_delete(table);
  if (!ok)
    unlink(path.c_str());
  return ok;
}

// One hour of 8 kHz speech as 16-bit samples: espeak-ng sentences repeated.
std::vector<int16_t> MakeSpeechHour() {
  const std::string dir = FixtureDir();
  const std::string voice = dir + "/voice.wav";
  const std::string raw = dir + "/voice8k.raw";
  if (!Exists(raw)) {
    RunQuiet({"espeak-ng", "-v", "en", "-s", "160", "-w", voice,
              "Please transcribe this dictation about the quarterly figures. The meeting moved to "
              "Thursday at ten, and the report is due on the first of next month."});
    RunQuiet({"sox", voice, "-r", "8000", "-c", "1", "-b", "16", "-t", "raw", raw});
  }
  std::vector<int16_t> piece;
  if (FILE* f = fopen(raw.c_str(), "rb")) {
    int16_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 2, 4096, f)) > 0)
      piece.insert(piece.end(), buffer, buffer + got);
    fclose(f);
  }
  std::vector<int16_t> hour(kGsmHourSamples);
  for (size_t i = 0; i < hour.size() && !piece.empty(); ++i)
    hour[i] = piece[i % piece.size()];
  return hour;
}

struct Fixtures {
  std::string tenMinutes;
  std::string oneHour;
  std::vector<int16_t> speech;
  std::vector<float> speechFloats;
  std::vector<uint8_t> speechCoded;  // ".gsm" frames of the speech, from libgsm
};

Fixtures* g_fixtures = nullptr;

// --- FLAC decoding ---

int64_t DecodeOurs(const std::string& path) {
  LSoundSource source = OpenFlacFile(path.c_str());
  const int64_t length = source->GetLength();
  std::vector<float> buffer(8192 * 2);
  for (int64_t done = 0; done < length; done += 8192) {
    const int64_t n = length - done < 8192 ? length - done : 8192;
    source->Read(buffer.data(), n);
  }
  benchmark::DoNotOptimize(buffer.data());
  return length;
}

struct LibFlacSink {
  std::vector<float> buffer;
  int64_t frames = 0;
};

FLAC__StreamDecoderWriteStatus LibFlacWrite(const FLAC__StreamDecoder*,
                                            const FLAC__Frame* frame,
                                            const FLAC__int32* const channels[],
                                            void* context) {
  LibFlacSink* sink = static_cast<LibFlacSink*>(context);
  const unsigned n = frame->header.blocksize;
  const unsigned count = frame->header.channels;
  sink->buffer.resize(size_t(n) * count);
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned c = 0; c < count; ++c)
      sink->buffer[size_t(i) * count + c] = float(channels[c][i]) / 32767.0f;
  }
  sink->frames += n;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void LibFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

FLAC__StreamDecoder* OpenLibFlac(const std::string& path, LibFlacSink* sink) {
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  FLAC__stream_decoder_set_md5_checking(decoder, false);
  FLAC__stream_decoder_init_file(decoder, path.c_str(), LibFlacWrite, nullptr, LibFlacError, sink);
  return decoder;
}

void BM_FlacDecode(benchmark::State& state, int engine) {
  const std::string& path = g_fixtures->tenMinutes;
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    double childSeconds = 0;
    switch (engine) {
      case 0:
        DecodeOurs(path);
        break;
      case 1: {
        LibFlacSink sink;
        FLAC__StreamDecoder* decoder = OpenLibFlac(path, &sink);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
        break;
      }
      case 2:
        childSeconds = RunQuiet({"flac", "-d", "-s", "-c", path});
        break;
      default:
        childSeconds = RunQuiet({"ffmpeg", "-nostdin", "-i", path, "-f", "null", "-"});
        break;
    }
    state.SetIterationTime(bench::ProcessCpuSeconds() - start + childSeconds);
  }
  state.counters["x_realtime"] = benchmark::Counter(double(kTenMinutes) / kRateHz,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// --- FLAC seeking ---

void BM_FlacSeek(benchmark::State& state, int engine) {
  const std::string& path = g_fixtures->oneHour;
  std::vector<float> buffer(kSeekReadFrames * 2);
  LSoundSource reused;
  if (engine == 1) {
    reused = OpenFlacFile(path.c_str());
    reused->Seek(kSeekTarget);  // builds the seek index up to the target
  }
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    double childSeconds = 0;
    switch (engine) {
      case 0: {  // a freshly opened file each time
        LSoundSource source = OpenFlacFile(path.c_str());
        source->Seek(kSeekTarget);
        source->Read(buffer.data(), kSeekReadFrames);
        break;
      }
      case 1:  // the same file, seeking away and back
        reused->Seek(kSeekTarget / 5);
        reused->Seek(kSeekTarget);
        reused->Read(buffer.data(), kSeekReadFrames);
        break;
      case 2: {
        LibFlacSink sink;
        FLAC__StreamDecoder* decoder = OpenLibFlac(path, &sink);
        FLAC__stream_decoder_process_until_end_of_metadata(decoder);
        FLAC__stream_decoder_seek_absolute(decoder, uint64_t(kSeekTarget));
        FLAC__stream_decoder_process_single(decoder);
        FLAC__stream_decoder_delete(decoder);
        break;
      }
      default:
        childSeconds = RunQuiet(
            {"ffmpeg", "-nostdin", "-ss", "3000", "-i", path, "-t", "0.1", "-f", "null", "-"});
        break;
    }
    benchmark::DoNotOptimize(buffer.data());
    state.SetIterationTime(bench::ProcessCpuSeconds() - start + childSeconds);
  }
}

// 1000 random seeks in the one-hour file on one open file each, ours and libFLAC taking turns
// target by target (so both meet the same machine load): wall-clock latency of the seek and a read
// of kSeekReadFrames frames (the first seek included), and the thread CPU time of the same, which a
// loaded machine's waits do not inflate. On a shared machine the wall-clock tail is mostly the
// scheduler: each seek also counts the thread's involuntary context switches and major page
// faults (and the seeks that blocked, i.e. waited for the disk), and the p99 is given again over
// the seeks with no preemption and no major fault.
void PrintRandomSeeks(const std::string& path) {
  std::mt19937_64 random(42);
  std::vector<int64_t> targets;
  for (int i = 0; i < 1000; ++i)
    targets.push_back(
        int64_t(std::uniform_real_distribution<double>(0.0, 0.999)(random) * double(kOneHour)));
  using Clock = std::chrono::steady_clock;
  struct Latencies {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> undisturbedWall;  // seeks without a preemption or a major fault
    int preempted = 0;
    int blocked = 0;  // seeks that waited (for the disk, mostly)
    long majorFaults = 0;
  };
  auto timed = [](Latencies* into, auto&& run) {
    rusage before;
    getrusage(RUSAGE_THREAD, &before);
    const auto wall = Clock::now();
    const double cpu = bench::ThreadCpuSeconds();
    run();
    const double cpuMs = (bench::ThreadCpuSeconds() - cpu) * 1e3;
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
    rusage after;
    getrusage(RUSAGE_THREAD, &after);
    const long switches = after.ru_nivcsw - before.ru_nivcsw;
    const long faults = after.ru_majflt - before.ru_majflt;
    into->cpu.push_back(cpuMs);
    into->wall.push_back(wallMs);
    into->preempted += switches > 0;
    into->blocked += after.ru_nvcsw > before.ru_nvcsw;
    into->majorFaults += faults;
    if (switches == 0 && faults == 0)
      into->undisturbedWall.push_back(wallMs);
  };
  std::vector<float> buffer(kSeekReadFrames * 2);
  Latencies ours, peer;
  LSoundSource source = OpenFlacFile(path.c_str());
  LibFlacSink sink;
  FLAC__StreamDecoder* decoder = OpenLibFlac(path, &sink);
  FLAC__stream_decoder_process_until_end_of_metadata(decoder);
  for (size_t i = 0; i < targets.size(); ++i) {
    const int64_t target = targets[i];
    auto oursSeek = [&] {
      source->Seek(target);
      source->Read(buffer.data(), kSeekReadFrames);
    };
    auto peerSeek = [&] {
      FLAC__stream_decoder_seek_absolute(decoder, uint64_t(target));
      FLAC__stream_decoder_process_single(decoder);
    };
    // Whoever goes second finds the first one's pages in the cache: the two take turns going first.
    if (i % 2 == 0) {
      timed(&ours, oursSeek);
      timed(&peer, peerSeek);
    } else {
      timed(&peer, peerSeek);
      timed(&ours, oursSeek);
    }
  }
  FLAC__stream_decoder_delete(decoder);
  std::printf("\n%-27s %8s %8s %8s %9s %8s %8s %9s %7s %7s\n", "1000 random seeks, 1 h FLAC",
              "first ms", "p50 ms", "p99 ms", "p99 calm", "CPU p50", "CPU p99", "preempted",
              "blocked", "majflt");
  for (const auto& [who, l] : {std::pair{"ours", &ours}, std::pair{"libFLAC", &peer}}) {
    std::printf("%-27s %8.3f %8.3f %8.3f %9.3f %8.3f %8.3f %9d %7d %7ld\n", who, l->wall[0],
                bench::Percentile(l->wall, 0.5), bench::Percentile(l->wall, 0.99),
                bench::Percentile(l->undisturbedWall, 0.99), bench::Percentile(l->cpu, 0.5),
                bench::Percentile(l->cpu, 0.99), l->preempted, l->blocked, l->majorFaults);
  }
  std::printf("(p99 calm: over the seeks with no involuntary context switch and no major fault)\n");
}

// --- GSM 06.10 ---

void BM_GsmEncode(benchmark::State& state, bool ours) {
  const Fixtures& f = *g_fixtures;
  std::vector<uint8_t> coded(kGsmHourSamples / kGsmFrameSamples * kGsmFileFrameBytes);
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    if (ours) {
      GsmEncoderState encoder;
      for (int64_t i = 0; i * kGsmFrameSamples < kGsmHourSamples; ++i) {
        GsmFrame frame;
        GsmEncodeFrame(&encoder, f.speechFloats.data() + i * kGsmFrameSamples, &frame);
        GsmPackFileFrame(frame, coded.data() + i * kGsmFileFrameBytes);
      }
    } else {
      gsm handle = gsm_create();
      for (int64_t i = 0; i * kGsmFrameSamples < kGsmHourSamples; ++i) {
        gsm_encode(handle, const_cast<gsm_signal*>(f.speech.data() + i * kGsmFrameSamples),
                   coded.data() + i * kGsmFileFrameBytes);
      }
      gsm_destroy(handle);
    }
    benchmark::DoNotOptimize(coded.data());
    state.SetIterationTime(bench::ProcessCpuSeconds() - start);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(3600.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GsmDecode(benchmark::State& state, bool ours) {
  const Fixtures& f = *g_fixtures;
  std::vector<float> floats(kGsmFrameSamples);
  std::vector<int16_t> samples(kGsmFrameSamples);
  const int64_t frames = int64_t(f.speechCoded.size()) / kGsmFileFrameBytes;
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    if (ours) {
      GsmDecoderState decoder;
      for (int64_t i = 0; i < frames; ++i) {
        GsmFrame frame;
        GsmUnpackFileFrame(f.speechCoded.data() + i * kGsmFileFrameBytes, &frame);
        GsmDecodeFrame(&decoder, frame, floats.data());
      }
    } else {
      gsm handle = gsm_create();
      for (int64_t i = 0; i < frames; ++i) {
        gsm_decode(handle, const_cast<gsm_byte*>(f.speechCoded.data() + i * kGsmFileFrameBytes),
                   samples.data());
      }
      gsm_destroy(handle);
    }
    benchmark::DoNotOptimize(floats.data());
    benchmark::DoNotOptimize(samples.data());
    state.SetIterationTime(bench::ProcessCpuSeconds() - start);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(3600.0, benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps each benchmark's median time per iteration (ms; the manual time, which is CPU time) for
// the table.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !median)
        continue;
      milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  Fixtures fixtures;
  g_fixtures = &fixtures;
  const std::string dir = FixtureDir();
  fixtures.tenMinutes = dir + "/ten_minutes_level8.flac";
  fixtures.oneHour = dir + "/one_hour_level5.flac";
  if (!MakeFlac(fixtures.tenMinutes, kTenMinutes, 8) || !MakeFlac(fixtures.oneHour, kOneHour, 5)) {
    std::fprintf(stderr, "could not make the FLAC fixtures in %s\n", dir.c_str());
    return 1;
  }
  fixtures.speech = MakeSpeechHour();
  for (int16_t s : fixtures.speech)
    fixtures.speechFloats.push_back(float(s) / 32768.0f);
  fixtures.speechCoded.resize(kGsmHourSamples / kGsmFrameSamples * kGsmFileFrameBytes);
  gsm coder = gsm_create();
  for (int64_t i = 0; i * kGsmFrameSamples < kGsmHourSamples; ++i)
    gsm_encode(coder, fixtures.speech.data() + i * kGsmFrameSamples,
               fixtures.speechCoded.data() + i * kGsmFileFrameBytes);
  gsm_destroy(coder);

  const char* decodeNames[] = {"ours", "libflac", "flac_cli", "ffmpeg_cli"};
  const char* seekNames[] = {"ours_fresh", "ours_again", "libflac", "ffmpeg_cli"};
  for (int e = 0; e < 4; ++e) {
    benchmark::RegisterBenchmark((std::string("FlacDecode10min/") + decodeNames[e]).c_str(),
                                 BM_FlacDecode, e)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(bench::kRuns)
        ->ReportAggregatesOnly(true);
  }
  for (int e = 0; e < 4; ++e) {
    benchmark::RegisterBenchmark((std::string("FlacSeek50of60min/") + seekNames[e]).c_str(),
                                 BM_FlacSeek, e)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(e == 1 || e == 2 ? 20 : 2)
        ->Repetitions(bench::kRuns)
        ->ReportAggregatesOnly(true);
  }
  for (bool ours : {true, false}) {
    const char* who = ours ? "ours" : "libgsm";
    benchmark::RegisterBenchmark((std::string("GsmEncode1h/") + who).c_str(), BM_GsmEncode, ours)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(bench::kRuns)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark((std::string("GsmDecode1h/") + who).c_str(), BM_GsmDecode, ours)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(bench::kRuns)
        ->ReportAggregatesOnly(true);
  }
  RecordingReporter reporter;
  if (!bench::RunRegisteredBenchmarks(&argc, argv, &reporter))
    return 1;

  auto ms = [&](const std::string& name) {
    auto it = reporter.milliseconds.find(name);
    return it == reporter.milliseconds.end() ? 0.0 : it->second;
  };
  auto row = [&](const char* what, const std::string& ours, const std::string& peer) {
    const double a = ms(ours);
    const double b = ms(peer);
    if (a > 0 && b > 0)
      std::printf("%-34s %10.2f ms %10.2f ms %9.2f\n", what, a, b, a / b);
  };
  std::printf("\n%-34s %13s %13s %9s\n", "comparison (CPU, median)", "ours", "peer", "ours/peer");
  row("FLAC 10 min decode vs libFLAC", "FlacDecode10min/ours", "FlacDecode10min/libflac");
  row("FLAC 10 min decode vs flac -d", "FlacDecode10min/ours", "FlacDecode10min/flac_cli");
  row("FLAC 10 min decode vs ffmpeg", "FlacDecode10min/ours", "FlacDecode10min/ffmpeg_cli");
  row("seek 50/60 min (fresh) vs libFLAC", "FlacSeek50of60min/ours_fresh",
      "FlacSeek50of60min/libflac");
  row("seek 50/60 min (again) vs libFLAC", "FlacSeek50of60min/ours_again",
      "FlacSeek50of60min/libflac");
  row("seek 50/60 min (fresh) vs ffmpeg", "FlacSeek50of60min/ours_fresh",
      "FlacSeek50of60min/ffmpeg_cli");
  row("GSM encode 1 h vs libgsm", "GsmEncode1h/ours", "GsmEncode1h/libgsm");
  row("GSM decode 1 h vs libgsm", "GsmDecode1h/ours", "GsmDecode1h/libgsm");
  std::printf(
      "(ours/peer below 1: ours uses less CPU; the command-line peers include process start-up)\n");
  PrintRandomSeeks(fixtures.oneHour);
  return 0;
}
