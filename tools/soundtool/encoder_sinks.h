#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"

// The compressed outputs of `decode --format`, each a sink chain that takes the source's rate and
// channels: "mp3" through the MP3 writer (the user's MP3 settings), "amr" through the AMR encoder
// tool (8000 Hz mono at 12.2 kbit/s, in a file led by "#!AMR\n"), "aacenc" through the AAC encoder
// tool (128 kbit/s, each packet behind an ADTS header). A failure sets the chain's error flag.
LSoundSink CreateMp3Output(const char* path, int32_t rateHz, uint8_t channels);
LSoundSink CreateAmrOutput(const char* path, int32_t rateHz, uint8_t channels);
LSoundSink CreateAdtsOutput(const char* path, int32_t rateHz, uint8_t channels);
