// Loading a DCT container into a dictation record over arbitrary bytes, as the load queue does:
// sender details, notes, bookmarks, attachments, the raw channel files and the audio rendered from
// the channels. Sender 7 has the key "key" stored, so enciphered seeds reach the deciphering
// path; the record's files are deleted after each input.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/record/dictation.h"
#include "tests/fuzz/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyStored = [] {
    setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
    SettingsRegistry::SetSecureString(kDctKeySection, "key7", "key");
    return true;
  }();
  (void)keyStored;
  const std::string container = WriteFuzzFile("input.dct", data, size);
  // One record name for every input, as in the dictation record target: the key file is new for
  // each input, and the last one is held open until then so that the new one never gets its
  // inode, which the INI store's cache would take for the old file.
  static int previous = -1;
  const std::string path = FuzzTempFolder() + "/00000001.dat";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd == -1)
    abort();
  close(fd);
  if (previous != -1)
    close(previous);
  previous = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  {
    Dictation record(path.c_str());
    if (!record.SetLoadFile(container.c_str()))
      abort();
    DctLoadContext context{&record, 0};
    (void)LoadDctDictation(nullptr, context);
  }
  Dictation written(path.c_str());
  written.DeleteFiles();
  unlink(path.c_str());
  return 0;
}
