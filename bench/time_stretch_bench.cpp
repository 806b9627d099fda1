// Our time-stretch against SoundTouch and Rubber Band on the same input in the same run: 10 minutes
// of espeak-ng speech (made at start-up; mono 22050 Hz, and the same conformed to stereo 44100 Hz)
// played at 0.75x, 1.5x and 3x. Each benchmark stretches the whole input in blocks of 4096 frames,
// as a player's fill thread would, and reports process CPU seconds per minute of input audio
// (medians of 5 runs); a table of ours / peer CPU follows, with ours against ours with the
// resynthesis transform in double precision. Then our FFT against FFTW (estimate plans) at 1024,
// 2048 and 4096 points in double and in single precision, each transform on a fresh copy of the
// same input. Before the timings, a table of quality: the sentence spoken once, stretched by each
// at each speed, with the voicing measure (clearly periodic 20 ms frames per output second), the
// median fundamental against the input's and clicks per output second, ours and SoundTouch against
// Rubber Band.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <rubberband/RubberBandStretcher.h>
// Our targets build without exceptions: SoundTouch's inline checks then assert instead of throwing.
#define ST_NO_EXCEPTION_HANDLING 1
#include <soundtouch/SoundTouch.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "audio/effects/fft.h"
#include "audio/effects/time_stretch_source.h"
#include "audio/effects/voicing_measure_for_testing.h"
#include "audio/effects/wav16_samples_for_testing.h"
#include "audio/stream/conform_stream.h"
#include "audio/stream/sound_source_base.h"
#include "bench/bench_support.h"

// posix_spawnp takes the child's environment as an argument; POSIX leaves it to the program to
// declare this variable itself.
extern char** environ;

namespace {

// Also the divisor that turns the CPU time of a whole run into seconds per minute of input in
// PrintTables.
constexpr int kMinutes = 10;
// Counted in frames, so interleaved buffers need this times the channel count. RubberBand() also
// announces it as the largest block it will pass in, so its feeding loop must not exceed it.
constexpr int64_t kBlockFrames = 4096;
// Speeds become part of the benchmark names with two decimals; two speeds that round to the same
// text would share one entry in the results.
const double kSpeeds[] = {0.75, 1.5, 3.0};

const char kText[] =
    "The patient is a fifty two year old woman who was seen in the clinic today for a follow up "
    "of her blood pressure. She reports that she has been taking her medication as prescribed and "
    "has had no chest pain, shortness of breath or swelling of the ankles. Her home readings have "
    "been between one hundred and twenty and one hundred and thirty five over seventy to eighty. "
    "On examination she was alert and comfortable. The heart sounds were normal and the chest was "
    "clear. There was no oedema. Plan: continue the current dose, repeat the blood tests in three "
    "months and review in the clinic after that. Please copy this letter to her general "
    "practitioner and to the cardiology department. Next patient, please. This is a letter to the "
    "solicitors regarding the contract for the sale of the property on the high street, which we "
    "discussed on the telephone last Tuesday. ";

// Interleaved samples in memory as a source.
class MemorySource : public LSoundSourceBase {
 public:
  // Keeps the pointer and copies no samples, so the vector must outlive the source and must not be
  // resized while the source is in use.
  MemorySource(const std::vector<float>* samples, int rate, int channels)
      : LSoundSourceBase(rate, static_cast<uint8_t>(channels), 1.0f),
        samples_(samples),
        frames_(static_cast<int64_t>(samples->size()) / channels) {}
  // Fills the whole request: what the input still holds is copied and the rest is zeroed. With
  // 10000 frames in all, a read of 4096 at position 8192 copies 1808 frames and clears 2288.
  void Read(float* out, int64_t frames) override {
    const int64_t have = std::clamp<int64_t>(frames_ - position_, 0, frames);
    memcpy(out, samples_->data() + position_ * channels_, have * channels_ * sizeof(float));
    memset(out + have * channels_, 0, (frames - have) * channels_ * sizeof(float));
    // Advances by the frames asked for, not the frames copied, so the position can pass the
    // length; the lower bound of the clamp above keeps the count from going negative then.
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return frames_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  const std::vector<float>* samples_;
  int64_t frames_;
  int64_t position_ = 0;
};

// Speaks kText once with espeak-ng (22050 Hz, 16-bit mono).
std::vector<float> Speak() {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char folder[] = "/tmp/time_stretch_bench_XXXXXX";
  if (!mkdtemp(folder))
    return {};
  const std::string path = std::string(folder) + "/speech.wav";
  // Owns the argument texts. argv below holds bare pointers into these strings, so they must stay
  // alive and unchanged until the process has been spawned.
  std::string args[] = {"espeak-ng", "-v", "en", "-s", "160", "-w", path, kText};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  // The argument list has no count; the null pointer marks its end.
  argv.push_back(nullptr);
  pid_t pid;
  // Searches PATH for the program and returns an error number, not -1, on failure. The empty
  // result makes GetInputs stop the benchmark.
  if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
    return {};
  int status = 0;
  // The WAV file is complete only once the child has exited, so the wait has to come before the
  // read.
  waitpid(pid, &status, 0);
  std::vector<float> once = ReadWav16Samples(path);
  // rmdir removes only an empty directory, so the file has to go first.
  unlink(path.c_str());
  rmdir(folder);
  return once;
}

struct Inputs {
  std::vector<float> sentence;   // kText spoken once
  std::vector<float> mono22050;  // the sentence repeated to kMinutes minutes
  // Interleaved at twice the rate, so one mono sample corresponds to two frames of two floats.
  // PrintQuality relies on this when it takes sentence.size() * 4 floats as the first spoken
  // sentence.
  std::vector<float> stereo44100;
};

// Builds the inputs on the first call and returns the same object afterwards. The object is not
// freed, so references to its vectors stay valid until the process ends. The first call is slow,
// as it runs espeak-ng and resamples ten minutes of audio; main gets it done through PrintQuality,
// before the timings.
const Inputs& GetInputs() {
  static const Inputs* inputs = [] {
    Inputs* made = new Inputs;
    made->sentence = Speak();
    // Besides reporting the failure, this protects the modulo below from a zero divisor.
    if (made->sentence.empty()) {
      fprintf(stderr, "espeak-ng did not produce speech\n");
      exit(1);
    }
    // 22050 * 60 * 10 = 13,230,000 samples. The sentence is repeated by wrapping the index, so the
    // last repeat is usually cut short.
    const size_t total = static_cast<size_t>(22050) * 60 * kMinutes;
    made->mono22050.resize(total);
    for (size_t i = 0; i < total; ++i)
      made->mono22050[i] = made->sentence[i % made->sentence.size()];
    // The same speech conformed to stereo 44100 Hz by our resampler and channel mix.
    LSoundSource source = MakeSource<MemorySource>(&made->mono22050, 22050, 1);
    // From here on `source` is read as 44100 Hz stereo, so the length must be taken after this
    // call and counts frames at the new rate.
    ConformStream(44100, 2, source);
    const int64_t frames = source->GetLength();
    made->stereo44100.resize(frames * 2);
    // The last read is shortened to the frames left, because the vector has room for exactly
    // `frames` frames.
    for (int64_t done = 0; done < frames; done += 8192)
      source->Read(made->stereo44100.data() + done * 2, std::min<int64_t>(8192, frames - done));
    return made;
  }();
  return *inputs;
}

// The rate alone picks the input: 22050 means mono, and any other value gets the stereo one.
// Callers must pass the matching channel count along with it.
const std::vector<float>& Input(int rate) {
  return rate == 22050 ? GetInputs().mono22050 : GetInputs().stereo44100;
}

// Each stretch returns the frames it produced and, when `kept` is given, appends them to it.
// Ours with the resynthesis transform in single (as played) or double precision.
int64_t OursIn(bool doubleInverse,
               const std::vector<float>& in,
               int rate,
               int channels,
               double speed,
               std::vector<float>* kept) {
  // Wraps the caller's vector without copying it, so `in` has to stay alive for the whole stretch.
  LSoundSource source = MakeSource<MemorySource>(&in, rate, channels);
  LTimeStretchSource stretch(source, 1, speed);
  // A refusal returns 0 frames, which shows up as an out_min of 0 in the benchmark.
  if (doubleInverse && !stretch.UseDoublePrecisionInverseForTesting())
    return 0;
  // The length is in output frames and drives the loop: our stretch is asked for output and pulls
  // its input from the source, whereas the two peers below are fed input and then emptied.
  const int64_t frames = stretch.GetLength();
  std::vector<float> out(kBlockFrames * channels);
  for (int64_t done = 0; done < frames; done += kBlockFrames) {
    const int64_t n = std::min(kBlockFrames, frames - done);
    stretch.Read(out.data(), n);
    benchmark::DoNotOptimize(out.data());
    if (kept)
      kept->insert(kept->end(), out.data(), out.data() + n * channels);
  }
  return frames;
}

// Fixes the precision flag so that the function matches the Stretch pointer type, which has no
// place for it; OursDoubleInverse does the same for the other value.
int64_t Ours(const std::vector<float>& in,
             int rate,
             int channels,
             double speed,
             std::vector<float>* kept) {
  return OursIn(false, in, rate, channels, speed, kept);
}

int64_t OursDoubleInverse(const std::vector<float>& in,
                          int rate,
                          int channels,
                          double speed,
                          std::vector<float>* kept) {
  return OursIn(true, in, rate, channels, speed, kept);
}

int64_t SoundTouch(const std::vector<float>& in,
                   int rate,
                   int channels,
                   double speed,
                   std::vector<float>* kept) {
  soundtouch::SoundTouch st;
  st.setSampleRate(rate);
  st.setChannels(channels);
  // Tempo changes the duration and leaves the pitch alone; 1.5 gives about two thirds of the
  // input's length.
  st.setTempo(speed);
  const int64_t frames = static_cast<int64_t>(in.size()) / channels;
  std::vector<float> out(kBlockFrames * channels);
  int64_t produced = 0;
  // Empties what SoundTouch has ready. receiveSamples counts frames, not single floats, hence the
  // factor `channels` when appending, and it returns 0 when nothing more is ready, which ends the
  // loop.
  auto receive = [&] {
    while (int n = st.receiveSamples(out.data(), kBlockFrames)) {
      produced += n;
      if (kept)
        kept->insert(kept->end(), out.data(), out.data() + n * channels);
    }
  };
  // Output is collected after each block, so it doesn't pile up inside SoundTouch over the ten
  // minutes.
  for (int64_t done = 0; done < frames; done += kBlockFrames) {
    st.putSamples(in.data() + done * channels, std::min(kBlockFrames, frames - done));
    receive();
  }
  // The last input is still inside the processing chain at this point; flush pushes it through,
  // and the second receive() is needed to collect it.
  st.flush();
  receive();
  return produced;
}

int64_t RubberBand(const std::vector<float>& in,
                   int rate,
                   int channels,
                   double speed,
                   std::vector<float>* kept) {
  using Stretcher = RubberBand::RubberBandStretcher;
  // Rubber Band wants output duration over input duration, the inverse of the speed: 1.5x becomes
  // a ratio of about 0.667. Real-time mode needs no study pass over the input beforehand, and the
  // threading option keeps the work on the calling thread.
  Stretcher rb(rate, channels, Stretcher::OptionProcessRealTime | Stretcher::OptionThreadingNever,
               1.0 / speed);
  // Has to be set before the first process() call, so that the internal buffers are sized for
  // these blocks.
  rb.setMaxProcessSize(kBlockFrames);
  const int64_t frames = static_cast<int64_t>(in.size()) / channels;
  // Rubber Band works on one array per channel while the benchmark's audio is interleaved, so
  // samples are split on the way in and merged again on the way out. The splitting is part of the
  // time measured.
  std::vector<std::vector<float>> inPlanes(channels, std::vector<float>(kBlockFrames));
  std::vector<std::vector<float>> outPlanes(channels, std::vector<float>(kBlockFrames));
  std::vector<const float*> inPointers(channels);
  std::vector<float*> outPointers(channels);
  int64_t produced = 0;
  for (int64_t done = 0; done < frames; done += kBlockFrames) {
    const int64_t n = std::min(kBlockFrames, frames - done);
    for (int c = 0; c < channels; ++c) {
      for (int64_t i = 0; i < n; ++i)
        inPlanes[c][i] = in[(done + i) * channels + c];
      inPointers[c] = inPlanes[c].data();
      outPointers[c] = outPlanes[c].data();
    }
    // The last argument marks the final block and lets Rubber Band release its tail. With 10000
    // frames the blocks start at 0, 4096 and 8192; the third has 1808 frames and reaches 10000, so
    // it is the final one.
    rb.process(inPointers.data(), n, done + n >= frames);
    // available() gives 0 when more input is needed and -1 once the final block's output has all
    // been retrieved. Both must end this loop, and -1 counts as true in the condition, hence the
    // extra check.
    while (int available = rb.available()) {
      if (available < 0)
        break;
      // This `n` counts output frames and hides the input count of the outer loop. It is capped at
      // the size of the output planes.
      const int64_t n = rb.retrieve(outPointers.data(), std::min<int64_t>(available, kBlockFrames));
      produced += n;
      // Testing `kept` in the condition skips the merging altogether in the timed runs, which pass
      // null.
      for (int64_t i = 0; kept && i < n; ++i) {
        for (int c = 0; c < channels; ++c)
          kept->push_back(outPlanes[c][i]);
      }
    }
  }
  return produced;
}

using Stretch = int64_t (*)(const std::vector<float>&, int, int, double, std::vector<float>*);

// Fetches the input before the timed loop, so that preparing it isn't charged to a stretch, and
// passes no vector to keep, so that appending isn't timed either.
void BM_TimeStretch(benchmark::State& state,
                    Stretch stretch,
                    int rate,
                    int channels,
                    double speed) {
  const std::vector<float>& in = Input(rate);
  int64_t produced = 0;
  for (auto _ : state)
    produced = stretch(in, rate, channels, speed, nullptr);
  // Minutes of audio produced, a check that the whole input was stretched: ten minutes at 3x
  // should give about 3.33.
  state.counters["out_min"] = static_cast<double>(produced) / rate / 60.0;
}

// The name goes into the benchmark names, and PrintTables builds the same names again to find the
// results.
struct Peer {
  const char* name;
  Stretch stretch;
};
// The order matters: PrintQuality divides by entry 2 as Rubber Band, and PrintTables reads entries
// 0 to 2 as the columns ours, SoundTouch and Rubber Band.
const Peer kPeers[] = {{"ours", Ours}, {"soundtouch", SoundTouch}, {"rubberband_rt", RubberBand}};
// Ours again with the resynthesis transform in double precision: what the single one saves.
const Peer kOursDoubleInverse = {"ours_double_inverse", OursDoubleInverse};

// Registers two formats, three speeds and four stretches, 24 benchmarks in all. It must run before
// RunSpecifiedBenchmarks.
void RegisterTimeStretch() {
  for (int format = 0; format < 2; ++format) {
    const int rate = format == 0 ? 22050 : 44100;
    const int channels = format == 0 ? 1 : 2;
    for (double speed : kSpeeds) {
      for (const Peer& peer : {kPeers[0], kPeers[1], kPeers[2], kOursDoubleInverse}) {
        char name[128];
        // PrintTables looks results up under this exact text, for example
        // stretch/ours/mono22050/x0.75, so both format strings must change together.
        snprintf(name, sizeof name, "stretch/%s/%s/x%.2f", peer.name,
                 format == 0 ? "mono22050" : "stereo44100", speed);
        // One iteration already stretches the full ten minutes, so the time per iteration is the
        // time for the whole input.
        benchmark::RegisterBenchmark(name, BM_TimeStretch, peer.stretch, rate, channels, speed)
            ->Iterations(1)
            ->Repetitions(bench::kRuns)
            ->ReportAggregatesOnly(true)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kSecond);
      }
    }
  }
}

std::vector<float> FirstChannel(const std::vector<float>& samples, int channels) {
  std::vector<float> channel(samples.size() / channels);
  for (size_t i = 0; i < channel.size(); ++i)
    channel[i] = samples[i * channels];
  return channel;
}

// Voicing, pitch and clicks of each stretch of the sentence, against Rubber Band's real-time mode.
void PrintQuality() {
  const Inputs& inputs = GetInputs();
  printf(
      "Time-stretch quality on the sentence (%.1f s of speech): clearly periodic 20 ms frames per "
      "output second (autocorrelation >= %.2f), their median F0, clicks per output second\n",
      static_cast<double>(inputs.sentence.size()) / 22050, voicing_measure::kPeriodicCorrelation);
  printf("%-12s %6s %-14s %10s %12s %9s %10s %10s\n", "format", "speed", "stretch", "periodic/s",
         "/rubberband", "F0 Hz", "F0 error", "clicks/s");
  for (int format = 0; format < 2; ++format) {
    const int rate = format == 0 ? 22050 : 44100;
    const int channels = format == 0 ? 1 : 2;
    const char* formatName = format == 0 ? "mono22050" : "stereo44100";
    // The stereo input's first part holds the same sentence.
    const std::vector<float> in =
        format == 0 ? inputs.sentence
                    : std::vector<float>(inputs.stereo44100.begin(),
                                         inputs.stereo44100.begin() + inputs.sentence.size() * 4);
    const std::vector<float> inChannel = FirstChannel(in, channels);
    // The input's own values are the reference: its median F0 is what the pitch errors below are
    // measured against.
    const voicing_measure::Voicing before = voicing_measure::MeasureVoicing(inChannel, rate);
    printf("%-12s %6s %-14s %10.1f %12s %9.1f %10s %10.2f\n", formatName, "-", "input",
           before.PeriodicPerSecond(), "", before.medianHz, "",
           voicing_measure::CountClicks(inChannel, rate) / before.seconds);
    for (double speed : kSpeeds) {
      // All three stretches are measured before a row is printed, because each row is divided by
      // the result of Rubber Band, which comes last.
      voicing_measure::Voicing measured[3];
      double clicks[3];
      for (int p = 0; p < 3; ++p) {
        std::vector<float> out;
        kPeers[p].stretch(in, rate, channels, speed, &out);
        const std::vector<float> outChannel = FirstChannel(out, channels);
        measured[p] = voicing_measure::MeasureVoicing(outChannel, rate);
        // Divided by the seconds of the output, not of the input, so the figures stay comparable
        // across speeds that give different lengths.
        clicks[p] = voicing_measure::CountClicks(outChannel, rate) / measured[p].seconds;
      }
      for (int p = 0; p < 3; ++p) {
        // The F0 error is relative: a median of 102 Hz against 100 Hz in the input prints as
        // 2.00%.
        printf("%-12s %6.2f %-14s %10.1f %11.2fx %9.1f %9.2f%% %10.2f\n", formatName, speed,
               kPeers[p].name, measured[p].PeriodicPerSecond(),
               measured[p].PeriodicPerSecond() / measured[2].PeriodicPerSecond(),
               measured[p].medianHz, 100.0 * (measured[p].medianHz / before.medianHz - 1.0),
               clicks[p]);
      }
    }
  }
  fflush(stdout);
}

// Times our transform at the precision given by Real. The benchmark argument is the power of two,
// so 10 stands for 1024 points.
template <typename Real>
void BM_FftOurs(benchmark::State& state) {
  BasicFft<Real> fft;
  if (!fft.Create(static_cast<uint32_t>(state.range(0)))) {
    state.SkipWithError("no memory for the FFT tables");
    return;
  }
  const size_t n = fft.GetSize();
  std::vector<Real> input(n), re(n), im(n);
  // The same fixed seed and the same range as in BM_FftFftwEstimate give both transforms the same
  // input. Values are drawn in double and then cast, so the float runs get the same numbers,
  // rounded.
  std::mt19937 random(1);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (size_t i = 0; i < n; ++i)
    input[i] = static_cast<Real>(value(random));
  for (auto _ : state) {
    // A fresh copy each time: transforming the output again would scale it towards zero.
    std::copy(input.begin(), input.end(), re.begin());
    // The transform also leaves its result in `im`, so the zero imaginary part of the real input
    // has to be restored each time.
    std::fill(im.begin(), im.end(), Real{0});
    fft.Transform(re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
}

// FFTW's double (fftw_) or single (fftwf_) interface, picked by the sample type.
template <typename Real>
struct Fftw;
// The general template has no body, so any sample type other than double and float fails to
// compile.
template <>
struct Fftw<double> {
  using Complex = fftw_complex;
  using Plan = fftw_plan;
  // Gives memory aligned for FFTW's SIMD code. It has to be released with fftw_free, as Destroy
  // does.
  static Complex* Alloc(size_t n) { return fftw_alloc_complex(n); }
  // Input and output are the same array, so executing overwrites the data. FFTW_ESTIMATE picks a
  // plan by rule of thumb, without timing candidates. The plan is tied to this array, which must
  // outlive it.
  static Plan PlanForward(int n, Complex* data) {
    return fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  static void Execute(Plan plan) { fftw_execute(plan); }
  static void Destroy(Plan plan, Complex* a, Complex* b) {
    fftw_destroy_plan(plan);
    fftw_free(a);
    fftw_free(b);
  }
};
// Single precision is a separate FFTW library with its own types; plans and memory of the two must
// not be mixed.
template <>
struct Fftw<float> {
  using Complex = fftwf_complex;
  using Plan = fftwf_plan;
  static Complex* Alloc(size_t n) { return fftwf_alloc_complex(n); }
  static Plan PlanForward(int n, Complex* data) {
    return fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  static void Execute(Plan plan) { fftwf_execute(plan); }
  static void Destroy(Plan plan, Complex* a, Complex* b) {
    fftwf_destroy_plan(plan);
    fftwf_free(a);
    fftwf_free(b);
  }
};

template <typename Real>
void BM_FftFftwEstimate(benchmark::State& state) {
  using F = Fftw<Real>;
  const size_t n = size_t{1} << state.range(0);
  typename F::Complex* data = F::Alloc(n);
  typename F::Complex* input = F::Alloc(n);
  // Planning happens before the timed loop, as does the creation of our own tables, so only the
  // copy and the transform are compared.
  typename F::Plan plan = F::PlanForward(static_cast<int>(n), data);
  std::mt19937 random(1);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (size_t i = 0; i < n; ++i) {
    input[i][0] = static_cast<Real>(value(random));
    input[i][1] = 0;
  }
  for (auto _ : state) {
    memcpy(data, input, n * sizeof(typename F::Complex));  // the same copy our transform gets
    F::Execute(plan);
    benchmark::DoNotOptimize(data);
  }
  F::Destroy(plan, data, input);
}

// Prints the runs as usual and keeps their CPU times for the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Called by the library as results come in. The base class prints them first; then the usable
  // ones are stored under the key that PrintTables searches for.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Repeated runs give their median; single ones (the FFT) their own time.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Drops failed runs and the other aggregates, such as mean and standard deviation, which
      // would otherwise overwrite the median under the same key.
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
        continue;
      // CPU time per iteration in seconds, keyed by the name as registered.
      const double seconds =
          run.cpu_accumulated_time / static_cast<double>(std::max<int64_t>(1, run.iterations));
      // Uses just the function name and the arguments, leaving out the suffixes the library adds
      // for iterations, repetitions and process time. An FFT run becomes BM_FftOurs<double>/10,
      // while a stretch has no arguments and keeps its registered name.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty())
        name += "/" + run.run_name.args;
      cpuSeconds[name] = seconds;
    }
  }
  std::map<std::string, double> cpuSeconds;
};

// Looks up the stored times by rebuilt names and copes with absent ones, as when a filter on the
// command line left benchmarks out.
void PrintTables(const std::map<std::string, double>& cpu) {
  printf("\nTime-stretch, CPU seconds per minute of input audio (%d minutes of speech):\n",
         kMinutes);
  printf("%-12s %6s %10s %12s %15s %14s %16s %16s\n", "format", "speed", "ours", "soundtouch",
         "rubberband_rt", "ours/soundtouch", "ours/rubberband", "single/double");
  for (const char* format : {"mono22050", "stereo44100"}) {
    for (double speed : kSpeeds) {
      // Ours, SoundTouch, Rubber Band and ours with the double-precision inverse, in that order.
      double s[4];
      for (int p = 0; p < 4; ++p) {
        char name[128];
        snprintf(name, sizeof name, "stretch/%s/%s/x%.2f",
                 p < 3 ? kPeers[p].name : kOursDoubleInverse.name, format, speed);
        auto it = cpu.find(name);
        // A missing result becomes NAN and carries through the ratios, so the row still prints and
        // shows which figures are absent. Otherwise 6 s for the ten minutes gives 0.6 s per
        // minute.
        s[p] = it == cpu.end() ? NAN : it->second / kMinutes;
      }
      printf("%-12s %6.2f %10.4f %12.4f %15.4f %14.2fx %15.2fx %15.3fx\n", format, speed, s[0],
             s[1], s[2], s[0] / s[1], s[0] / s[2], s[0] / s[3]);
    }
  }
  printf("\nFFT, microseconds per forward transform:\n%8s %10s %10s %14s %10s %10s\n", "points",
         "precision", "ours", "fftw_estimate", "ours/fftw", "ours/double");
  for (const char* precision : {"double", "float"}) {
    // These orders must match the DenseRange of the registrations below; an order without results
    // is skipped.
    for (int order : {10, 11, 12}) {
      const std::string args = std::string("<") + precision + ">/" + std::to_string(order);
      auto ours = cpu.find("BM_FftOurs" + args);
      auto fftw = cpu.find("BM_FftFftwEstimate" + args);
      // Our double-precision time is the base for both precisions, so the last column is 1.00x in
      // the double rows and shows the gain from single precision in the float rows.
      auto oursDouble = cpu.find("BM_FftOurs<double>/" + std::to_string(order));
      if (ours == cpu.end() || fftw == cpu.end() || oursDouble == cpu.end())
        continue;
      printf("%8d %10s %10.2f %14.2f %9.2fx %9.2fx\n", 1 << order, precision, ours->second * 1e6,
             fftw->second * 1e6, ours->second / fftw->second, ours->second / oursDouble->second);
    }
  }
}

}  // namespace

// DenseRange steps by one, giving the arguments 10, 11 and 12, that is 1024, 2048 and 4096 points.
BENCHMARK_TEMPLATE(BM_FftOurs, double)
    ->DenseRange(10, 12)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_FftFftwEstimate, double)
    ->DenseRange(10, 12)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_FftOurs, float)
    ->DenseRange(10, 12)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true);
BENCHMARK_TEMPLATE(BM_FftFftwEstimate, float)
    ->DenseRange(10, 12)
    ->Repetitions(bench::kRuns)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  RegisterTimeStretch();
  // Takes the library's own flags out of argv, so whatever is left for the next check is unknown
  // and ends the program.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // Runs whatever the benchmark filter says, and prepares the shared inputs as a side effect.
  PrintQuality();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Needs the finished run, as the reporter's map is filled while the benchmarks execute.
  PrintTables(reporter.cpuSeconds);
  benchmark::Shutdown();
  return 0;
}
