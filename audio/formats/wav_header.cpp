#include "audio/formats/wav_header.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/stream/sound_source_base.h"
#include "platform/audiofile/riff_chunk_check.h"

namespace {

constexpr uint32_t kWavRecordBytes = 12;
constexpr uint32_t kWavChunkHeaderBytes = 8;
// A skipped record before the RIFF header must be longer than this once rounded up to even.
constexpr uint64_t kMinSkippedRecordLength = 5;
constexpr uint32_t kMinFmtBytes = 16;
constexpr uint32_t kMaxFmtBytes = 8192;
constexpr uint32_t kFmtExtraSizeOffset = 16;
constexpr uint32_t kFmtBytesWithExtraSize = 18;
constexpr uint32_t kSubFormatOffset = 24;
constexpr uint32_t kSubFormatBytes = 16;
// The sub-format GUID {0000000X-0000-0010-8000-00AA00389B71} after its first u32.
constexpr uint8_t kSubFormatGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t kExtensibleSubFormats[] = {1, 3, 6, 7, 2};
constexpr uint64_t kMaxSkippableChunk = INT32_MAX;
// The longest "data" length below the mark of a file still being written.
constexpr int64_t kLargestDataBytes = 0xFFFFFF00;

bool WavIdIs(const uint8_t* id, const char* text) {
  return memcmp(id, text, 4) == 0;
}

// Finds the RIFF/WAVE header; on success `*offset` is the first chunk after it.
bool FindRiffWave(int fd, int64_t* offset) {
  int64_t at = 0;
  uint8_t record[kWavRecordBytes];
  for (;;) {
    if (ReadAt(fd, at, record, kWavRecordBytes) != kWavRecordBytes)
      return false;
    if (WavIdIs(record, "RIFF") && WavIdIs(record + 8, "WAVE")) {
      *offset = at + kWavRecordBytes;
      return true;
    }
    uint64_t rounded = (uint64_t(LoadLE32(record + 4)) + 1) & ~uint64_t(1);
    if (rounded < kMinSkippedRecordLength)
      return false;
    at += kWavRecordBytes + int64_t(rounded - 4);
  }
}

// From `*offset`, skips chunks until one with `id`; then `*offset` is its body and `*length` its
// length. False at the end of the file or when a length cannot be skipped.
bool FindChunk(int fd, const char* id, int64_t* offset, uint32_t* length) {
  uint8_t header[kWavChunkHeaderBytes];
  for (;;) {
    if (ReadAt(fd, *offset, header, kWavChunkHeaderBytes) != kWavChunkHeaderBytes)
      return false;
    uint32_t chunkLength = LoadLE32(header + 4);
    if (WavIdIs(header, id)) {
      *offset += kWavChunkHeaderBytes;
      *length = chunkLength;
      return true;
    }
    uint64_t rounded = (uint64_t(chunkLength) + 1) & ~uint64_t(1);
    if (rounded > kMaxSkippableChunk)
      return false;
    *offset += kWavChunkHeaderBytes + int64_t(rounded);
  }
}

// Reads the first "fmt " chunk into `body`; `*offset` moves past it. False when it is missing,
// outside 16..8192 bytes or cut short.
bool ReadFmtChunk(int fd, int64_t* offset, uint8_t* body, uint32_t* length) {
  if (!FindChunk(fd, "fmt ", offset, length))
    return false;
  if (*length < kMinFmtBytes || *length > kMaxFmtBytes)
    return false;
  if (ReadAt(fd, *offset, body, *length) != *length)
    return false;
  *offset += int64_t((uint64_t(*length) + 1) & ~uint64_t(1));
  return true;
}

void ParseFmt(const uint8_t* body, uint32_t length, WaveFormatRecord* record) {
  record->formatTag = LoadLE16(body);
  record->channels = LoadLE16(body + 2);
  record->sampleRate = LoadLE32(body + 4);
  record->avgBytesPerSec = LoadLE32(body + 8);
  record->blockAlign = LoadLE16(body + 12);
  record->bitsPerSample = LoadLE16(body + 14);
  record->extraSize =
      length >= kFmtBytesWithExtraSize ? LoadLE16(body + kFmtExtraSizeOffset) : uint16_t(0);
}

// Replaces the extensible tag by the tag its sub-format GUID names, when it names a known one.
void ApplyExtensible(const uint8_t* body, uint32_t length, WaveFormatRecord* record) {
  if (record->formatTag != kWaveTagExtensible || record->extraSize < kMinExtensibleExtraSize)
    return;
  if (length < kSubFormatOffset + kSubFormatBytes)
    return;
  const uint8_t* guid = body + kSubFormatOffset;
  if (memcmp(guid + 4, kSubFormatGuidTail, sizeof kSubFormatGuidTail) != 0)
    return;
  uint32_t subFormat = LoadLE32(guid);
  for (uint32_t known : kExtensibleSubFormats) {
    if (subFormat == known) {
      record->formatTag = uint16_t(subFormat);
      record->extraSize = 0;
      return;
    }
  }
}

}  // namespace

SourceStatus ReadWaveHeader(int fd, WaveHeader* header) {
  int64_t offset;
  if (!FindRiffWave(fd, &offset))
    return kSourceBadFormat;
  uint8_t body[kMaxFmtBytes];
  uint32_t length;
  if (!ReadFmtChunk(fd, &offset, body, &length))
    return kSourceBadFormat;
  ParseFmt(body, length, &header->format);
  ApplyExtensible(body, length, &header->format);
  uint32_t dataBytes;
  if (!FindChunk(fd, "data", &offset, &dataBytes))
    return kSourceBadFormat;
  header->dataStart = offset;
  // A streaming recorder leaves the length 0 and its samples run on; whole chunks after an empty
  // "data" chunk are no samples.
  if (dataBytes == 0) {
    const int64_t streamed = audiofile::StreamedWaveDataBytes(fd, offset, FileSizeOf(fd));
    dataBytes = streamed < kLargestDataBytes ? uint32_t(streamed) : uint32_t(kLargestDataBytes);
  }
  header->dataBytes = dataBytes;
  return kSourceUsable;
}

bool ProbeFileHeader(const char* path, WaveFormatRecord* record) {
  int fd = OpenForReading(path);
  if (fd < 0)
    return false;
  int64_t offset;
  uint8_t body[kMaxFmtBytes];
  uint32_t length;
  bool read = FindRiffWave(fd, &offset) && ReadFmtChunk(fd, &offset, body, &length);
  close(fd);
  if (!read)
    return false;
  ParseFmt(body, length, record);
  return record->formatTag != 0 && record->channels != 0 && record->sampleRate != 0;
}
