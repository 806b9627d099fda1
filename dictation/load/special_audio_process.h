#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

class Dictation;
class LWaitInterface;

// Kinds of special processing; also the values of Settings "autospecialproc".
inline constexpr uint32_t kSpecialProcessNoiseReduction = 0;
inline constexpr uint32_t kSpecialProcessVolumeBoost = 1;
inline constexpr uint32_t kSpecialProcessHighPass = 2;
inline constexpr uint32_t kSpecialProcessNone = 3;

inline constexpr char kSpecialProcessTitle[] = "Performing special audio process";
inline constexpr char kBackingUpText[] = "Backing up audio for special audio process";
inline constexpr char kProcessingText[] = "Processing";
inline constexpr char kFileCopyFailed[] = "File copy failed";
// Noise thresholds: this percentile of each bin's levels over the whole recording.
inline constexpr int kNoisePercentile = 25;
inline constexpr int32_t kHighPassHz = 450;

// One run of the processing: the record, the effect forced by `kind` (kSpecialProcessNone:
// none), and whether the effects turned on in the settings run as well.
struct SpecialProcessRequest {
  Dictation* record = nullptr;
  uint32_t kind = kSpecialProcessNone;
  uint8_t automatic = 0;
};

// Settings "autospecialproc": 1 or 3 by the split tests when missing, then written back.
int GetAutoSpecialProcessMode();
// Settings "VolumeBoost", by the split tests when missing (then written back).
bool IsVolumeBoostEnabled();
// Whether a finished load runs the processing (with the mode as its kind, automatically).
bool ShouldRunAutoSpecialProcess();

// Processes "<base>.wav" of the record from its untouched copy "<base>.orig" (made on the first
// run): volume boost, high-pass filter, noise reduction, as requested. The result replaces the
// WAV in one rename, so a failure leaves the WAV as it was. Nothing to do leaves the record
// untouched. 0 done, 1 cancelled, 2 failed. Caller's thread.
[[nodiscard]] int ApplySpecialAudioProcess(LWaitInterface* reporter,
                                           const SpecialProcessRequest& request);

// Reduces steady background noise: a first pass learns each frequency bin's noise level (the
// `percentile` of its levels), a second pass lowers what lies at that level, frame by frame with
// overlap. Writes exactly the source's remaining length into `sink`. 0, 1 cancelled, 2 failed.
[[nodiscard]] int RunNoiseReduction(LWaitInterface* reporter,
                                    LSoundSource& source,
                                    LSoundSink& sink,
                                    int percentile);
