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

thread_local int64_t readCount = 0;

bool ReadFully(int fd, int64_t offset, uint8_t* bytes, int64_t count) {
  ++readCount;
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
  if (fileBytes <= dataStart)
    return 0;
  // The file's tail is read once; which of its offsets start whole chunks that fill the file to
  // its end is worked out from the end backwards, each offset once, so that a tail of a thousand
  // tiny chunks costs no more than one of a single list.
  const int64_t windowStart =
      fileBytes - dataStart > kTrailingChunkBytes ? fileBytes - kTrailingChunkBytes : dataStart;
  const int64_t windowBytes = fileBytes - windowStart;
  uint8_t* window = new (std::nothrow) uint8_t[size_t(windowBytes)];
  bool* fills = new (std::nothrow) bool[size_t(windowBytes)];
  int64_t end = fileBytes;
  if (window && fills && ReadFully(fd, windowStart, window, windowBytes)) {
    for (int64_t at = windowBytes - 1; at >= 0; --at) {
      fills[at] = false;
      if (at + kChunkHeaderBytes > windowBytes || !IsChunkId(window + at))
        continue;
      const int64_t bodyEnd = at + kChunkHeaderBytes + int64_t(Load32(window + at + 4, false));
      const int64_t next = bodyEnd + (bodyEnd & 1);  // the last chunk may lack its pad byte
      fills[at] =
          bodyEnd <= windowBytes && (next == windowBytes || next == windowBytes + 1 || fills[next]);
    }
    // Whole chunks right after the header: the chunk is empty. Chunks before the tail are walked
    // one header at a time, at most kMaxChunks of them, each at least 8 bytes long and the tail
    // further than kTrailingChunkBytes: at most a few reads a kilobyte.
    int64_t offset = dataStart;
    for (int i = 0; i < kMaxChunks && offset < windowStart; ++i) {
      uint8_t header[kChunkHeaderBytes];
      if (!ReadFully(fd, offset, header, kChunkHeaderBytes) || !IsChunkId(header))
        break;
      const int64_t bodyEnd = offset + kChunkHeaderBytes + int64_t(Load32(header + 4, false));
      offset = bodyEnd + (bodyEnd & 1);
    }
    const bool toTheEnd = offset == fileBytes || offset == fileBytes + 1;
    if (toTheEnd || (offset >= windowStart && offset < fileBytes && fills[offset - windowStart]))
      end = dataStart;
    // Else the samples run up to the earliest offset past them that starts whole chunks to the
    // end: a list's own entries also end the file.
    for (int64_t at = dataStart == windowStart ? 1 : 0; end == fileBytes && at < windowBytes;
         ++at) {
      if (fills[at])
        end = windowStart + at;
    }
  }
  delete[] fills;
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

int64_t ChunkReadCountForTesting() {
  return readCount;
}

bool IsChunkFileWithOverlongChunk(const char* path) {
  return CheckChunkFile(path).refused;
}

}  // namespace audiofile
