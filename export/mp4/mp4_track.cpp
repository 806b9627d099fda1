/*
 * Keeps the growing table of a track's stored samples and groups them into chunks for the sample
 * tables. Records are appended by the writer after ReserveOneMore, and BuildChunks can run again
 * whenever more have been added.
 */
#include "export/mp4/mp4_track.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kRecordGrowth = 1024;
constexpr uint32_t kChunkSizeLimit = 0x100000;

}  // namespace

Mp4Track::~Mp4Track() {
  free(records);
}

bool Mp4Track::ReserveOneMore() {
  if (sampleCount < capacity)
    return true;
  if (sampleCount > UINT32_MAX - kRecordGrowth)
    return false;
  const uint32_t grown = sampleCount + kRecordGrowth;
  // The result goes into `moved` first, so a failed realloc leaves the old table valid and still
  // owned.
  void* moved = realloc(records, sizeof(Mp4SampleRecord) * grown);
  if (!moved)
    return false;
  records = static_cast<Mp4SampleRecord*>(moved);
  capacity = grown;
  return true;
}

void Mp4Track::BuildChunks() {
  if (sampleCount == 0)
    return;
  // Marks from an earlier build must go, or old openers would remain.
  if (chunkCount != 0) {
    for (uint32_t i = 0; i < sampleCount; ++i) {
      records[i].chunkNumber = 0;
      records[i].samplesInChunk = 1;
    }
  }
  Mp4SampleRecord* opener = &records[0];
  opener->chunkNumber = 1;
  chunkCount = 1;
  uint32_t chunkSize = opener->size;
  for (uint32_t i = 1; i < sampleCount; ++i) {
    Mp4SampleRecord& record = records[i];
    // Samples of 600000 and 500000 bytes would make 1100000, above 1048576, so the second opens a
    // new chunk.
    if (opener->position + chunkSize == record.position &&
        chunkSize + record.size < kChunkSizeLimit) {
      opener->samplesInChunk += 1;
      chunkSize += record.size;
    } else {
      record.chunkNumber = opener->chunkNumber + 1;
      opener = &record;
      chunkCount += 1;
      chunkSize = record.size;
    }
  }
}

void Mp4Track::SetConfiguration(const uint8_t* bytes, uint64_t length) {
  configuration.reset();
  configurationLength = 0;
  if (!bytes || length == 0 || length > uint64_t(INT32_MAX))
    return;
  configuration = std::make_unique<uint8_t[]>(length);
  memcpy(configuration.get(), bytes, length);
  configurationLength = int32_t(length);
}

int64_t Mp4Track::PlayedDuration() const {
  const int64_t rest = std::max<int64_t>(duration - leadingUnits, 0);
  return playedUnits >= 0 ? std::min(playedUnits, rest) : rest;
}
