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
  // A new record name for every input, so the INI store's cache never serves an older input.
  static unsigned counter = 0;
  char path[kPathSize];
  snprintf(path, sizeof path, "%s/%.8u.dat", FuzzTempFolder().c_str(), ++counter % 100000000u);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1 || write(fd, data, size) != static_cast<ssize_t>(size))
    abort();
  close(fd);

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
