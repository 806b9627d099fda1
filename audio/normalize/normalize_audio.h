#pragma once

#include <cstdint>

#include "audio/normalize/normalize_params.h"
#include "audio/stream/sound_source.h"

class LWaitInterface;

// One normalisation: the settings, the caller's source (replaced by the normalised source), and
// what the measurement found. Lives on the caller's stack for one call.
struct NormalizeJob {
  NormalizeParams params;
  LSoundSource* source = nullptr;
  float level = 0.0f;  // measured
  float gain = 1.0f;   // applied

  void Init(LSoundSource* jobSource, const NormalizeParams& jobParams);
};

// The limit of the gated-loudness method: -1 dB.
inline constexpr float kNormalizeLoudnessLimit = 0.8912509f;
// Status line 0 while the level is measured.
inline constexpr char kFindingPeakTitle[] = "Finding Peak for Normalization";
inline constexpr char kFindingAverageTitle[] = "Finding Average Volume (RMS) for Normalization";

// Measures the job's source with its method and wraps it in the gain that brings the level to the
// target (and, for the gated loudness, a limiter at -1 dB). A source measured as silent, or already
// at the target, stays as it is. 0 done, 1 cancelled, 2 failed; on 1 and 2 the source is unchanged.
// Caller's thread.
[[nodiscard]] int NormalizeAudio(LWaitInterface* wait, NormalizeJob& job);

// Measures the level of `source` from its start with analyser `method` (NormalizeParams::Method),
// showing `title`: blocks of `blockMs` and `percentileFraction` for the percentile method. On 0 the
// source is back at 0 and `level` holds the result. 0 done, 1 cancelled, 2 failed. Caller's thread.
[[nodiscard]] int AnalyseLevel(LWaitInterface* wait,
                               LSoundSource& source,
                               float* level,
                               int32_t method,
                               const char* title,
                               int64_t blockMs,
                               float percentileFraction);
