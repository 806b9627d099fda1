#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

class LWaitInterface;

// What RenderStreamToSink copies, and how.
struct RenderStreamParams {
  const char* title = "";     // status line 0
  LSoundSource source;        // read from its position to its end
  LSoundSink sink;            // receives the audio in its rate and channels
  LSoundSource secondSource;  // with `join`: crossfaded in at both ends
  uint8_t join = 0;
  uint8_t clip = 0;  // keep the audio under 16-bit full scale
};

inline constexpr int64_t kRenderBlockFrames = 8192;
inline constexpr int64_t kRenderBlocksPerPass = 10;
// The copy asks whether it was cancelled every this many blocks.
inline constexpr int64_t kRenderCancelCheckBlocks = 16;
inline constexpr char kRenderWaitText[] = "Please wait...";

// The one copy loop from a source into a sink: conforms the source to the sink's format, then
// moves it to its end (asked anew after every block) in passes of up to ten 8192-frame blocks with
// status text, progress and cancellation through `wait` (null: never cancelled, nothing shown). 0
// done, 1 cancelled, 2 failed (a source with a non-zero status, a sink with its error flag set, no
// buffer). The sink is not finished: a caller that reports the output as written checks FinishSink
// after a 0. Runs on the caller's thread.
[[nodiscard]] int RenderStreamToSink(LWaitInterface* wait, RenderStreamParams& params);

// What RenderSoundToFile writes, and what it shows.
struct RenderSoundParams {
  const char* name = "";  // shown in the status line
  LSoundSource source;    // read from its start to its end, following it while it grows
  LSoundSink sink;        // a file sink; receives the audio in its rate and channels
  int64_t lengthMs = 0;   // expected length; 0 = unknown (indeterminate progress)
};

// Characters of the name shown in the status line.
inline constexpr int kRenderNameChars = 45;
// Status line 0 while the copy runs: the position read so far and the name.
inline constexpr char kRenderReadFormat[] = "Read %s of %s";
// How often the status line changes, and how long to wait for a growing source.
inline constexpr int64_t kRenderStatusIntervalMs = 200;
inline constexpr uint32_t kRenderGrowingSleepMs = 150;

// Writes `params.source` from its start into a file sink, under 16-bit full scale, with a status
// line that tells how far it has read: a source that is still being written (IsGrowing) is
// followed until it stops growing. 0 done, 1 cancelled, 2 failed (no usable source, a sink with
// its error flag set, or a write that set it; what was written stays in the file). The sink is not
// finished: a caller that reports the file as written checks FinishSink after a 0. Caller's thread.
[[nodiscard]] int RenderSoundToFile(LWaitInterface* wait, RenderSoundParams& params);
