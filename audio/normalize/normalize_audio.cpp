/*
 * Measures a source by playing it through an analyser, then wraps it in the gain that reaches the
 * target. NormalizeAudio drives the job that Init prepared; AnalyseLevel picks the analyser and
 * renders the whole source into it. Filters used for measuring go on a second handle, so the
 * normalised audio does not pass through them.
 */
#include "audio/normalize/normalize_audio.h"

#include "audio/cache/render_stream_to_sink.h"
#include "audio/effects/amplify_effect.h"
#include "audio/effects/equalizer_band_effect.h"
#include "audio/effects/gain_limit_effect.h"
#include "audio/effects/loudness_pre_filter_effect.h"
#include "audio/normalize/loudness_analyser.h"
#include "audio/normalize/peak_analyser.h"
#include "audio/normalize/percentile_analyser.h"
#include "audio/normalize/rms_analyser.h"
#include "platform/result/operation_result.h"

namespace {

constexpr int64_t kNormalizeBlockMs = 50;
constexpr double kEqualizerQ = 5.0;

// The bands the equalised RMS method hears through, in the order they are applied.
struct Band {
  int32_t frequencyHz;
  DbLevel gainDb;
};
constexpr Band kBands[] = {{500, -3}, {1000, 0}, {2000, 0}, {4000, 0}, {8000, -1}};

}  // namespace

// Clears the previous results, so a job can be reused. Only a pointer to the caller's handle is
// kept, so that handle must outlive the job.
void NormalizeJob::Init(LSoundSource* jobSource, const NormalizeParams& jobParams) {
  params = jobParams;
  source = jobSource;
  level = 0.0f;
  gain = 1.0f;
}

int AnalyseLevel(LWaitInterface* wait,
                 LSoundSource& source,
                 float* level,
                 int32_t method,
                 const char* title,
                 int64_t blockMs,
                 float percentileFraction) {
  source->Seek(0);
  const int32_t rate = source.GetRate();
  const uint8_t channels = source.GetChannels();
  // The filters below replace this handle, while the caller's keeps naming the unfiltered source.
  LSoundSource measured = source;
  LSoundSink analyser;
  switch (method) {
    case NormalizeParams::kPeak:
      analyser = MakeSink<PeakAnalyser>(rate, channels);
      break;
    case NormalizeParams::kRms:
      analyser = MakeSink<RmsAnalyser>(rate, channels);
      break;
    case NormalizeParams::kEqualizedRms:
      analyser = MakeSink<RmsAnalyser>(rate, channels);
      for (const Band& band : kBands) {
        EqualizerBandEffect equalizer(band.gainDb, band.frequencyHz, kEqualizerQ);
        // Input and output are the same handle, so each band wraps the one before and all five act
        // in series.
        equalizer.CreateStream(measured, measured);
      }
      break;
    case NormalizeParams::kGatedLoudness: {
      analyser = MakeSink<LoudnessAnalyser>(rate, channels);
      LoudnessPreFilterEffect preFilter;
      preFilter.CreateStream(measured, measured);
      break;
    }
    default:
      analyser = MakeSink<PercentileAnalyser>(
          rate, channels, PercentileAnalyser::BlockFrames(blockMs, rate), percentileFraction);
      break;
  }
  RenderStreamParams params;
  params.title = title;
  params.source = measured;
  params.sink = analyser;
  const int result = RenderStreamToSink(wait, params);
  // After a cancel or failure the level is not written and the source is not rewound.
  if (result == kResultDone) {
    source->Seek(0);
    *level = analyser->GetResult();
  }
  return result;
}

int NormalizeAudio(LWaitInterface* wait, NormalizeJob& job) {
  const int32_t method = job.params.method;
  const char* title = method == NormalizeParams::kPeak ? kFindingPeakTitle : kFindingAverageTitle;
  const int result = AnalyseLevel(wait, *job.source, &job.level, method, title, kNormalizeBlockMs,
                                  job.params.percentile / 100.0f);
  if (result != kResultDone)
    return result;
  // Silence has to leave here, because the division below would be by zero; the gain stays 1.
  if (job.level == 0.0f || job.level == job.params.target)
    return kResultDone;
  // A peak of 0.8 with target 0.4 gives 0.5. The gated loudness is already relative to its
  // reference: a running level of 0.5 reads as about 7.06, so target 1.0 gives about 0.142.
  job.gain = job.params.target / job.level;
  AmplifyEffect amplify(job.gain);
  amplify.CreateStream(*job.source, *job.source);
  // Wrapped after the gain so that it limits the amplified samples; an averaged loudness does not
  // bound the peaks.
  if (method == NormalizeParams::kGatedLoudness) {
    GainLimitEffect limit(kNormalizeLoudnessLimit);
    limit.CreateStream(*job.source, *job.source);
  }
  return kResultDone;
}
