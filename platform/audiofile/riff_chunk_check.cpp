#include "platform/audiofile/riff_chunk_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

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
      // Samples cut short, or a streaming recorder's that run to the end: nothing follows them.
      if (end > fileBytes || (wave && length == 0))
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
