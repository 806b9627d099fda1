#include "dictation/record/cut_off_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "core/files/path.h"
#include "core/log/log.h"
#include "dictation/list/dictation_list.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"
#include "dictation/record/store_settings.h"

namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kBlockAlignOffset = 12;  // in the "fmt " chunk's data
// Chunks looked at before the data chunk: a WAV the program writes has two or three.
constexpr int kMostChunks = 64;

uint32_t LittleEndian32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

}  // namespace

bool SoundHoldsAFrame(const char* wavPath) {
  const int fd = open(wavPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  unsigned char riff[kRiffHeaderBytes];
  bool holds = true;  // what cannot be read as a WAV header counts as sound
  if (fstat(fd, &info) != 0 || info.st_size == 0) {
    holds = false;
  } else if (pread(fd, riff, sizeof riff, 0) == ssize_t(sizeof riff) &&
             memcmp(riff, "RIFF", 4) == 0 && memcmp(riff + 8, "WAVE", 4) == 0) {
    const int64_t size = info.st_size;
    int64_t at = kRiffHeaderBytes;
    uint32_t blockAlign = 0;
    for (int chunk = 0; chunk < kMostChunks && at + int64_t(kChunkHeaderBytes) <= size; ++chunk) {
      unsigned char header[kChunkHeaderBytes];
      if (pread(fd, header, sizeof header, at) != ssize_t(sizeof header))
        break;
      const int64_t dataAt = at + int64_t(kChunkHeaderBytes);
      const uint32_t chunkBytes = LittleEndian32(header + 4);
      if (memcmp(header, "fmt ", 4) == 0) {
        unsigned char align[2];
        if (pread(fd, align, sizeof align, dataAt + int64_t(kBlockAlignOffset)) == 2)
          blockAlign = uint32_t(align[0]) | uint32_t(align[1]) << 8;
      } else if (memcmp(header, "data", 4) == 0) {
        holds = size - dataAt >= int64_t(blockAlign > 0 ? blockAlign : 1);
        break;
      }
      at = dataAt + int64_t(chunkBytes) + (chunkBytes & 1);
      if (at + int64_t(kChunkHeaderBytes) > size)
        holds = false;  // the header ends before any data
    }
  }
  close(fd);
  return holds;
}

int MarkCutOffLoads() {
  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  int marked = 0;
  for (Dictation* record = list.head; record; record = record->next) {
    char complete[kPathSize];
    record->GetString(Dictation::kFileSection, "loadcomplete", "", complete);
    if (strcmp(complete, "false") != 0 || !record->loadError.IsEmpty())
      continue;
    record->WriteString(Dictation::kFileSection, Dictation::kLoadErrorKey, kLoadCutOffText);
    record->Save();
    char sound[kPathSize];
    if (RecordSiblingPath(record->path, kAudioSuffix, sound) && !SoundHoldsAFrame(sound) &&
        unlink(sound) == 0)
      Log::Printf("Removed \"%s\", the sound of a load cut off before it held any", sound);
    Log::Printf("The load of \"%s\" was cut off when the program ended", record->path);
    ++marked;
  }
  return marked;
}
