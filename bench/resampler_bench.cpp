// Our resampler against libsoxr and libsamplerate on the same input in the same run: 10 seconds of
// a 1 kHz sine at 44100 -> 22050, 44100 -> 8000, 8000 -> 44100 and 48000 -> 44100 Hz, mono and
// stereo. Ours is the chain the engine builds (ResampleEffect: two stages when the target is below
// a quarter of the input rate). Each benchmark converts the whole input (filter set-up included);
// times are CPU seconds of the whole process (libsoxr may run OpenMP threads), medians of 5 runs.
// The output buffer is allocated and touched once per benchmark, and freed memory stays in the
// process, so that page faults of fresh memory (which depend on what ran before) are charged to no
// engine.
// The table gives ours / peer CPU (below 1: ours uses less) and the SNR of each output against
// the best-fitting 1 kHz sine (below every output's Nyquist frequency).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "audio/effects/resample_effect.h"
#include "audio/stream/sound_source_base.h"
#include "bench/bench_support.h"
#include "tests/support/sine_fit.h"

namespace {

constexpr double kToneHz = 1000.0;
constexpr int kSeconds = 10;

struct Conversion {
  int inRate;
  int outRate;
  int channels;
};

const Conversion kConversions[] = {
    {44100, 22050, 1}, {44100, 22050, 2}, {44100, 8000, 1},  {44100, 8000, 2},
    {8000, 44100, 1},  {8000, 44100, 2},  {48000, 44100, 1}, {48000, 44100, 2},
};

enum class Engine { kOurs, kSoxr, kSamplerate };
// soxr's high quality is what `sox rate -h` uses.
const char* const kEngineNames[] = {"ours", "soxr_hq", "src_sinc_fastest"};

std::vector<float> Tone(const Conversion& c) {
  const int64_t frames = static_cast<int64_t>(c.inRate) * kSeconds;
  std::vector<float> samples(frames * c.channels);
  for (int64_t n = 0; n < frames; ++n) {
    for (int k = 0; k < c.channels; ++k)
      samples[n * c.channels + k] =
          static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * kToneHz * n / c.inRate + k));
  }
  return samples;
}

// Interleaved samples in memory as a source.
class MemorySource : public LSoundSourceBase {
 public:
  MemorySource(const std::vector<float>& samples, int rate, int channels)
      : LSoundSourceBase(rate, static_cast<uint8_t>(channels), 1.0f),
        samples_(samples),
        frames_(static_cast<int64_t>(samples.size()) / channels) {}
  void Read(float* out, int64_t frames) override {
    const int64_t have = std::clamp<int64_t>(frames_ - position_, 0, frames);
    memcpy(out, samples_.data() + position_ * channels_, have * channels_ * sizeof(float));
    memset(out + have * channels_, 0, (frames - have) * channels_ * sizeof(float));
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return frames_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  const std::vector<float>& samples_;
  int64_t frames_;
  int64_t position_ = 0;
};

// Frames of output room for converting `in`.
int64_t Capacity(const Conversion& c, const std::vector<float>& in) {
  return static_cast<int64_t>(in.size()) / c.channels * c.outRate / c.inRate + 4096;
}

// Converts the whole input into `out` (Capacity frames); returns the frames written.
int64_t Convert(Engine engine, const Conversion& c, const std::vector<float>& in, float* out) {
  const int64_t inFrames = static_cast<int64_t>(in.size()) / c.channels;
  const int64_t capacity = Capacity(c, in);
  int64_t produced = 0;
  switch (engine) {
    case Engine::kOurs: {
      LSoundSource stage;
      ResampleEffect(c.outRate).CreateStream(stage,
                                             MakeSource<MemorySource>(in, c.inRate, c.channels));
      const int64_t length = stage->GetLength();
      while (produced < length) {
        const int64_t n = std::min<int64_t>(8192, length - produced);
        stage->Read(out + produced * c.channels, n);
        produced += n;
      }
      break;
    }
    case Engine::kSoxr: {
      soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
      soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
      soxr_error_t error = nullptr;
      soxr_t soxr = soxr_create(c.inRate, c.outRate, c.channels, &error, &io, &quality, nullptr);
      if (error)
        break;
      size_t done = 0;
      soxr_process(soxr, in.data(), inFrames, nullptr, out, capacity, &done);
      produced = static_cast<int64_t>(done);
      do {  // drain what the filter still holds
        soxr_process(soxr, nullptr, 0, nullptr, out + produced * c.channels, capacity - produced,
                     &done);
        produced += static_cast<int64_t>(done);
      } while (done > 0 && produced < capacity);
      soxr_delete(soxr);
      break;
    }
    case Engine::kSamplerate: {
      int error = 0;
      SRC_STATE* state = src_new(SRC_SINC_FASTEST, c.channels, &error);
      if (!state)
        break;
      SRC_DATA data{};
      data.data_in = in.data();
      data.input_frames = inFrames;
      data.end_of_input = 1;
      data.src_ratio = static_cast<double>(c.outRate) / c.inRate;
      for (;;) {
        data.data_out = out + produced * c.channels;
        data.output_frames = capacity - produced;
        if (src_process(state, &data) != 0)
          break;
        produced += data.output_frames_gen;
        data.data_in += data.input_frames_used * c.channels;
        data.input_frames -= data.input_frames_used;
        if (data.output_frames_gen == 0 || produced >= capacity)
          break;
      }
      src_delete(state);
      break;
    }
  }
  return produced;
}

// SNR in dB of channel 0 against the best-fitting sine of kToneHz, over the output without its
// first and last tenth (start-up and flush transients).
double SnrDb(const std::vector<float>& x, const Conversion& c) {
  const int64_t frames = static_cast<int64_t>(x.size()) / c.channels;
  return tarvel::test::SineFitSnrDb(x, c.channels, 0, kToneHz, c.outRate, frames / 10,
                                    frames - frames / 10);
}

std::string CaseName(const Conversion& c) {
  return std::to_string(c.inRate) + "to" + std::to_string(c.outRate) +
         (c.channels == 1 ? "/mono" : "/stereo");
}

void BM_Resample(benchmark::State& state, Engine engine, Conversion c) {
  const std::vector<float> in = Tone(c);
  std::vector<float> out(Capacity(c, in) * c.channels, 0.0f);
  int64_t produced = 0;
  for (auto _ : state) {
    produced = Convert(engine, c, in, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  out.resize(produced * c.channels);
  state.counters["snr_db"] = SnrDb(out, c);
}

struct Result {
  double cpuMs = 0.0;  // per conversion, median of the runs
  double snrDb = 0.0;
};

// Prints as usual and keeps each run's counters for the table of ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      // The median of the repeated runs.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !median)
        continue;
      Result& result = results[run.run_name.function_name];
      result.cpuMs = run.GetAdjustedCPUTime();
      result.snrDb = run.counters.at("snr_db");
    }
  }
  std::map<std::string, Result> results;
};

}  // namespace

int main(int argc, char** argv) {
  // Freed memory is kept for reuse instead of being returned to the system and faulted in again.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  for (const Conversion& c : kConversions) {
    for (Engine engine : {Engine::kOurs, Engine::kSoxr, Engine::kSamplerate}) {
      const std::string name =
          "Resample/" + CaseName(c) + "/" + kEngineNames[static_cast<int>(engine)];
      benchmark::RegisterBenchmark(name.c_str(), BM_Resample, engine, c)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime()
          ->Repetitions(bench::kRuns)
          ->ReportAggregatesOnly(true);
    }
  }
  RecordingReporter reporter;
  if (!bench::RunRegisteredBenchmarks(&argc, argv, &reporter))
    return 1;

  std::printf("\n%-22s %10s %10s %10s %10s %10s %8s %8s %8s\n", "conversion", "ours ms", "soxr ms",
              "src ms", "ours/soxr", "ours/src", "ours dB", "soxr dB", "src dB");
  for (const Conversion& c : kConversions) {
    const std::string base = "Resample/" + CaseName(c) + "/";
    auto find = [&](Engine e) {
      auto it = reporter.results.find(base + kEngineNames[static_cast<int>(e)]);
      return it == reporter.results.end() ? Result{} : it->second;
    };
    const Result ours = find(Engine::kOurs), soxr = find(Engine::kSoxr),
                 src = find(Engine::kSamplerate);
    if (ours.cpuMs == 0.0)
      continue;  // filtered out
    std::printf("%-22s %10.2f %10.2f %10.2f %10.2f %10.2f %8.1f %8.1f %8.1f\n", CaseName(c).c_str(),
                ours.cpuMs, soxr.cpuMs, src.cpuMs, soxr.cpuMs > 0 ? ours.cpuMs / soxr.cpuMs : 0.0,
                src.cpuMs > 0 ? ours.cpuMs / src.cpuMs : 0.0, ours.snrDb, soxr.snrDb, src.snrDb);
  }
  std::printf(
      "(process CPU per conversion, medians of %d runs; ours/peer below 1: ours uses less)\n",
      bench::kRuns);
  return 0;
}
