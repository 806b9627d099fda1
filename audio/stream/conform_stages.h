#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// The two conversion stages that ConformStream chains. They belong to the effects layer (the
// channel-mix and resample effects); the engine reaches them only through these declarations.
// Each replaces `io` by a stage that delivers the wanted format and returns true, or returns false
// and leaves `io` alone when the conversion is not available.

// Replaces `io` by the stage that the channel-mix effect makes for `channels` output channels.
[[nodiscard]] bool MakeChannelMixStage(int32_t channels, LSoundSource& io);

// Replaces `io` by the stage that the resample effect makes for `rateHz` (at least 1).
[[nodiscard]] bool MakeResampleStage(int32_t rateHz, LSoundSource& io);
