#include "platform/audiofile/riff_chunk_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace audiofile {
namespace {

constexpr int64_t kHeaderBytes = 12;
constexpr int64_t kChunkHeaderBytes = 8;
constexpr int64_t kListTypeBytes = 4;
// A file of more chunks than this is left to the reader: the walk stays short
// whatever the file.
constexpr int kMaxChunks = 4096;

uint32_t Load32(const uint8_t* bytes, bool bigEndian) {
  if (bigEndian)
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
  return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 |
         uint32_t(bytes[0]);
}

bool ReadFully(int fd, int64_t offset, uint8_t* bytes, int64_t count) {
  return pread(fd, bytes, size_t(count), off_t(offset)) == ssize_t(count);
}

bool IdIs(const uint8_t* id, const char* text) {
  return memcmp(id, text, 4) == 0;
}

bool IsList(const uint8_t* id) {
  return IdIs(id, "LIST") || IdIs(id, "list");
}

// Chunk ids are four characters of printable ASCII, the first not a space.
bool IsChunkId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i) {
    if (id[i] < 0x20 || id[i] > 0x7e)
      return false;
  }
  return id[0] != ' ';
}

// Whether whole little-endian chunks run from `offset` to exactly `end`; the last one may lack
// its pad byte.
bool WholeChunksFill(int fd, int64_t offset, int64_t end) {
  for (int i = 0; i < kMaxChunks && offset < end; ++i) {
    uint8_t header[kChunkHeaderBytes];
    if (offset + kChunkHeaderBytes > end || !ReadFully(fd, offset, header, kChunkHeaderBytes) ||
        !IsChunkId(header))
      return false;
    const int64_t bodyEnd = offset + kChunkHeaderBytes + int64_t(Load32(header + 4, false));
    if (bodyEnd > end)
      return false;
    offset = bodyEnd + (bodyEnd & 1);
  }
  return offset == end || offset == end + 1;
}

ChunkFileView WalkChunks(int fd, int64_t fileBytes) {
  const ChunkFileView whole;
  uint8_t header[kHeaderBytes];
  if (!ReadFully(fd, 0, header, kHeaderBytes))
    return whole;
  const bool aiff = IdIs(header, "FORM") && (IdIs(header + 8, "AIFF") || IdIs(header + 8, "AIFC"));
  const bool bigEndian = aiff || IdIs(header, "RIFX");
  if (!bigEndian && !IdIs(header, "RIFF") && !IdIs(header, "RF64") && !IdIs(header, "BW64"))
    return whole;
  // FFmpeg reads every chunk of a sound file; of an AVI file only the INFO lists are at risk.
  const bool wave = IdIs(header + 8, "WAVE");
  const bool sound = aiff || wave;
  const char* const samples = aiff ? "SSND" : "data";
  bool afterSamples = false;
  int64_t offset = kHeaderBytes;
  for (int i = 0; i < kMaxChunks && offset + kChunkHeaderBytes <= fileBytes; ++i) {
    uint8_t chunk[kChunkHeaderBytes + kListTypeBytes];
    if (!ReadFully(fd, offset, chunk, kChunkHeaderBytes))
      return whole;
    const uint32_t length = Load32(chunk + 4, bigEndian);
    const int64_t end = offset + kChunkHeaderBytes + int64_t(length);
    const bool list = IsList(chunk) && ReadFully(fd, offset + kChunkHeaderBytes,
                                                 chunk + kChunkHeaderBytes, kListTypeBytes);
    const uint8_t* type = chunk + kChunkHeaderBytes;
    if ((sound && IdIs(chunk, samples)) || (list && IdIs(type, "movi"))) {
      if (wave && length == 0) {
        // A streaming recorder's samples, or none: what follows them is not sound.
        const int64_t start = offset + kChunkHeaderBytes;
        const int64_t samplesEnd = start + StreamedWaveDataBytes(fd, start, fileBytes);
        return samplesEnd < fileBytes ? ChunkFileView{false, samplesEnd} : whole;
      }
      // Samples cut short: nothing follows them.
      if (end > fileBytes)
        return whole;
      afterSamples = sound;
      offset = end + (end & 1);
      continue;
    }
    const bool info = list && IdIs(type, "INFO");
    if (end > fileBytes && afterSamples)
      return ChunkFileView{false, offset};
    if (end > fileBytes && (sound || info))
      return ChunkFileView{true, -1};
    if (list && !sound && !info) {
      offset += kChunkHeaderBytes + kListTypeBytes;  // its chunks are read as the file's own
      continue;
    }
    offset = end + (end & 1);  // chunks start at even offsets
  }
  return whole;
}

}  // namespace

int64_t StreamedWaveDataBytes(int fd, int64_t dataStart, int64_t fileBytes) {
  if (fileBytes <= dataStart || WholeChunksFill(fd, dataStart, fileBytes))
    return 0;
  const int64_t windowStart =
      fileBytes - dataStart > kTrailingChunkBytes ? fileBytes - kTrailingChunkBytes : dataStart + 1;
  const int64_t windowBytes = fileBytes - windowStart;
  uint8_t* window = new (std::nothrow) uint8_t[size_t(windowBytes)];
  int64_t end = fileBytes;
  if (window && ReadFully(fd, windowStart, window, windowBytes)) {
    // The earliest such chunk: a list's own entries also end the file.
    for (int64_t at = 0; at + kChunkHeaderBytes <= windowBytes; ++at) {
      const int64_t bodyEnd =
          windowStart + at + kChunkHeaderBytes + int64_t(Load32(window + at + 4, false));
      if (IsChunkId(window + at) && bodyEnd <= fileBytes &&
          WholeChunksFill(fd, windowStart + at, fileBytes)) {
        end = windowStart + at;
        break;
      }
    }
  }
  delete[] window;
  return end - dataStart;
}

ChunkFileView CheckChunkFile(const char* path) {
  if (!path)
    return ChunkFileView();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return ChunkFileView();
  struct stat status;
  const ChunkFileView view = fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                                 ? WalkChunks(fd, status.st_size)
                                 : ChunkFileView();
  close(fd);
  return view;
}

bool IsChunkFileWithOverlongChunk(const char* path) {
  return CheckChunkFile(path).refused;
}

}  // namespace audiofile
