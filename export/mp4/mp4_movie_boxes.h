#pragma once

#include <cstdint>

class Mp4BoxBuffer;
struct Mp4Track;

// The two file flavours the box writers serve: ISO MP4 and QuickTime movie.
enum class Mp4Flavour { kMp4, kMov };

// What the movie box needs beyond the tracks.
struct Mp4MovieFacts {
  Mp4Flavour flavour = Mp4Flavour::kMp4;
  uint32_t videoCodec = 0;  // picks the file-type brand and the video configuration box
  uint32_t audioCodec = 0;  // picks the sound's object type
  double frameRate = 0;     // the hvcC's average frame rate
  uint64_t creationTime = 0;
  bool durationGiven = false;  // durationMs replaces the tracks' longest duration
  int64_t durationMs = 0;
};

// The number of track slots of the MP4 and MOV writers.
inline constexpr int kMp4TrackSlots = 2;

// The file-type box: MP4 "isom" with a brand by video codec, MOV "qt  ".
void AppendFtypBox(Mp4Flavour flavour, uint32_t videoCodec, Mp4BoxBuffer* out);

// The complete movie box for the tracks that hold samples, in slot order. Gives each such track
// its id (slot + 1) and the movie's creation time, and groups its samples into chunks.
void AppendMoovBox(const Mp4MovieFacts& facts, Mp4Track* tracks, Mp4BoxBuffer* out);

// A track's duration in milliseconds (rounded up); 0 without a timescale.
int64_t TrackDurationMs(const Mp4Track& track);
