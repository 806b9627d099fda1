#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// Opens a Creative Voice (".voc") file as a source. The file's blocks are indexed once (at most 50
// data blocks) and decoded on demand. Never fails to return one: a silence source with status 4
// (cannot open), 3 (not a Creative Voice file, or no data block), 5 (a file of the other recorder
// family that carries "_VOC_File", for the "devoc" component) or 8 (50 data blocks or more).
// Several files may be open at once. Any thread.
//
// Repeat and silence blocks play sound the file does not store: a few bytes can ask for days of
// it. They add at most kVocMaxAddedSamples samples (all channels counted) to those the file
// stores; a file that asks for more plays up to there, and `*cut` (when given) is set.
LSoundSource OpenVocFile(const char* path, bool* cut = nullptr);

// 16 Mi samples: 64 MB of decoded sound, 34 min 57 s at 8000 Hz mono.
inline constexpr int64_t kVocMaxAddedSamples = int64_t(1) << 24;
