#pragma once

#include <cstdint>
#include <memory>

#include "export/output/encoded_packet.h"

// Sample flag: the sample is a sync sample (a key frame).
inline constexpr uint32_t kMp4SampleSync = 1;
// Track flag: some sample has a non-zero composition offset.
inline constexpr uint8_t kMp4TrackHasCompositionOffsets = 1;
// ISO 639-2/T "und" (undetermined), packed as three 5-bit letters minus 0x60.
inline constexpr uint16_t kMp4LanguageUndetermined = 0x55C4;

enum Mp4MediaType : uint32_t { kMp4MediaVideo = 0, kMp4MediaAudio = 1 };

// One stored sample of a track. Times are in the track's timescale.
struct Mp4SampleRecord {
  uint64_t position = 0;  // file offset of the first byte
  int64_t decodingTime = 0;
  int64_t compositionOffset = 0;  // presentation minus decoding time
  uint32_t size = 0;              // bytes as stored
  uint32_t chunkNumber = 0;       // 1-based number of the chunk it opens; 0 inside a chunk
  uint32_t samplesInChunk = 1;    // meaningful on the first sample of a chunk
  uint32_t flags = 0;             // kMp4SampleSync
};

// One track of the MP4 and MOV writers: what the track set-up gives it and the table of its
// samples, grown 1024 records at a time. Owned by its writer.
struct Mp4Track {
  Mp4Track() = default;
  Mp4Track(const Mp4Track&) = delete;
  Mp4Track& operator=(const Mp4Track&) = delete;
  ~Mp4Track();

  // Room for one more record; false when the table cannot grow.
  [[nodiscard]] bool ReserveOneMore();
  // Groups the samples into chunks: runs of samples that lie back to back in the file and stay
  // below 1 MiB together. Rebuilding gives the same chunks.
  void BuildChunks();
  // The configuration bytes, replaced by a copy of `bytes` (none when `length` is 0).
  void SetConfiguration(const uint8_t* bytes, uint64_t length);

  uint32_t trackId = 0;
  uint32_t mediaType = kMp4MediaVideo;
  std::unique_ptr<uint8_t[]> configuration;
  int32_t configurationLength = 0;
  Mp4SampleRecord* records = nullptr;  // realloc'ed, freed with free
  uint32_t capacity = 0;
  int64_t duration = 0;  // timescale units
  uint32_t chunkCount = 0;
  uint32_t sampleCount = 0;
  uint32_t keyFrameCount = 0;
  uint8_t flags = 0;  // kMp4TrackHasCompositionOffsets
  uint16_t language = kMp4LanguageUndetermined;
  uint32_t sampleEntryCode = 0;  // four-character code
  int32_t timeBaseNum = 1;
  int32_t timeBaseDen = 0;  // the timescale
  uint64_t creationTime = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int64_t firstTime = kNoPacketTime;
  int64_t endTime = 0;
  int32_t sampleDuration = 0;
  uint32_t sampleRate = 0;
  uint32_t samplesPerFrame = 0;
  uint32_t bitRate = 0;      // bits per second
  uint64_t storedBytes = 0;  // sum of the stored sample sizes
  // Timescale units at the start that only prime the decoder, and how many play after them
  // (-1: all the rest). The edit list shows just that part.
  int64_t leadingUnits = 0;
  int64_t playedUnits = -1;

  // The part of the media that plays, in timescale units.
  int64_t PlayedDuration() const;
};
