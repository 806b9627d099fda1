// The SWF record reader over arbitrary bytes: header, record walk, sprites and sound records, and
// writing every record back.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "video/swf/swf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("swf-input", MFD_CLOEXEC);
  if (fd < 0 || (size > 0 && write(fd, data, size) != ssize_t(size)))
    abort();
  lseek(fd, 0, SEEK_SET);
  SwfFile swf;
  (void)swf.Read(fd);  // only the parsing is under test
  close(fd);
  const int out = memfd_create("swf-output", MFD_CLOEXEC);
  if (out < 0)
    abort();
  for (const SwfRecord* record = swf.records.Get(); record; record = record->next.Get())
    (void)record->Write(out);
  close(out);
  return 0;
}
