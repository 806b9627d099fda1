#pragma once

#include <cstdint>

class Mp4BoxBuffer;
struct Mp4Track;

// The decoder configuration boxes of the MP4 and MOV sample entries, built from a track's
// configuration bytes. Configuration bytes that begin with a start code are parameter sets in
// byte-stream form and are turned into a configuration record; other bytes are taken to be one
// already. The bytes come from encoders and packets, so they are read strictly within `length`.

// `avcC`: a record with the last sequence and picture parameter sets; header only when either is
// missing or the bytes are under 7 long.
void AppendAvcCBox(const uint8_t* bytes, int32_t length, Mp4BoxBuffer* out);
// `hvcC`: a record with the last video, sequence and picture parameter sets (fixed profile and
// level fields, the frame rate x 256); header only when one is missing.
void AppendHvcCBox(const uint8_t* bytes, int32_t length, double frameRate, Mp4BoxBuffer* out);
// `esds` of an MPEG-4 visual or sound track; `audioCodec` picks the sound's object type (MP3 or
// MPEG-4 audio). The track's configuration bytes become its decoder-specific information.
void AppendEsdsBox(const Mp4Track& track, uint32_t audioCodec, Mp4BoxBuffer* out);
