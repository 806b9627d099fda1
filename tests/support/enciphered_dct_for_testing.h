#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dictation/dct/dct_file.h"
#include "dictation/dct/dct_io.h"
#include "tests/support/dct_bytes_for_testing.h"

namespace tarvel::test {

// Writes a DCT container through the store's writer: one mono channel of a second of 8 kHz
// sound, named `name`, from `senderId`, enciphered with `key` (empty: plain). True when written.
inline bool WriteDctForTesting(const std::string& path,
                               uint32_t senderId,
                               const char* name,
                               const char* key) {
  DctFile file;
  file.senderId = senderId;
  file.number = 1;
  snprintf(file.name, sizeof file.name, "%s", name);
  file.notes.AssignCString("notes");
  DctTask task;
  task.file = &file;
  const std::vector<uint8_t> wav = PcmWavForTesting(8000, std::vector<int16_t>(8000, 1000));
  if (!task.AddChannel(wav.data(), wav.size()))
    return false;
  snprintf(task.path, sizeof task.path, "%s", path.c_str());
  snprintf(task.key, sizeof task.key, "%s", key);
  return SaveDctFile(nullptr, task) == kDctDone;
}

}  // namespace tarvel::test
