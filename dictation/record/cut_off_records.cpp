/*
 * Tells whether a sound file holds any audio and, at a start, closes off loads that were
 * interrupted. MarkCutOffLoads walks the current folder's records, stores a reason in those still
 * unfinished, and then lets SoundHoldsAFrame decide whether the sound beside the key file stays.
 * The reason is saved before the sound is touched, and a record that already carries one is passed
 * over.
 */
#include "dictation/record/cut_off_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/formats/wav_header.h"
#include "core/files/path.h"
#include "core/log/log.h"
#include "dictation/list/dictation_list.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"
#include "dictation/record/store_settings.h"

bool SoundHoldsAFrame(const char* wavPath) {
  const int fd = open(wavPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info;
  WaveHeader header;
  WaveFormatRecord format;
  bool holds;
  // With a 44-byte header and blocks of 4 bytes, a 46-byte file leaves 2 bytes and holds nothing,
  // while a 48-byte file holds one frame.
  if (fstat(fd, &info) != 0 || info.st_size == 0)
    holds = false;
  else if (ReadWaveHeader(fd, &header) == kSourceUsable)
    // Counted to the file's end: a cut-off writer may never have written the sizes.
    holds = info.st_size - header.dataStart >= std::max<int64_t>(header.format.blockAlign, 1);
  else
    // A WAV header that ends before its samples holds none; what is no WAV counts as sound.
    holds = !ProbeFileHeader(wavPath, &format);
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
