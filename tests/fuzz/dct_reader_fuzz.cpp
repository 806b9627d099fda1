// The DCT container reader over arbitrary bytes: the whole file without and with a key (the check
// byte of "key" is 0x49, so seeds can reach the deciphering path), the header alone, and the
// bookmarks taken from the notes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dictation/dct/dct_io.h"
#include "dictation/dct/note_bookmarks.h"
#include "dictation/record/dictation.h"
#include "tests/fuzz/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzTempFolder() + "/input.dct";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1 || write(fd, data, size) != static_cast<ssize_t>(size))
    abort();
  close(fd);
  for (const char* key : {"", "key"}) {
    DctFile file;
    DctTask task;
    task.file = &file;
    snprintf(task.path, sizeof task.path, "%s", path.c_str());
    snprintf(task.key, sizeof task.key, "%s", key);
    (void)LoadDctHeader(nullptr, task);
    (void)LoadDctFile(nullptr, task);
    Dictation record;  // no key file: the bookmarks stay in memory
    TakeBookmarksFromNotes(file.notes, record.bookmarks);
  }
  return 0;
}
