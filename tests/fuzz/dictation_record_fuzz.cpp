// A dictation record's key file over arbitrary bytes: load its lists, read its fields through
// every template token, change the lists, save and delete it.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dictation/record/dictation.h"
#include "tests/fuzz/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One record name for every input, so the INI store's cache holds one file and stays small: a
  // cache that gained a file per input made every input end with more memory held than it began
  // with, and the leak check that follows such an input scans the whole heap. The store reloads a
  // file whose inode changed, and the last input's file is held open while the next is created, so
  // the next never gets its inode and the cache never serves an older input.
  static int previous = -1;
  char path[kPathSize];
  snprintf(path, sizeof path, "%s/00000001.dat", FuzzTempFolder().c_str());
  unlink(path);  // a new file, never the last one rewritten in place
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd == -1 || write(fd, data, size) != static_cast<ssize_t>(size))
    abort();
  close(fd);
  if (previous != -1)
    close(previous);
  previous = open(path, O_RDONLY | O_CLOEXEC);

  Dictation record(path);
  char out[kPathSize];
  record.ExpandFileNameTemplate(
      out, "%dict-name%%dict-num%%sender-num%%priority%%now-year%%now-sec%%unknown%%");
  record.GetMediaPath(out);
  char a2[kPathSize], a3[kPathSize], a4[kPathSize];
  record.GetAddress(out, a2, a3, a4);
  LLongString notes;
  record.LoadNotes(notes);
  for (AttachmentNode* node = record.attachments.head(); node; node = node->next) {
    if (node->name[0] == 0 || node->path[0] == 0)
      abort();  // every listed attachment has a name and a path inside the record
  }
  (void)record.attachments.AddFromMemory("extra.txt", data, size);
  record.bookmarks.Add(1000, 0, "fuzz");
  record.Save();
  Dictation again(path);
  again.DeleteFiles();
  return 0;
}
