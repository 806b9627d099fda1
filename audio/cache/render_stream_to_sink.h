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
