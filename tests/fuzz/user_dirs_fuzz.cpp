// The desktop's user-dirs file (XDG_CONFIG_HOME/user-dirs.dirs) over arbitrary bytes, read for the
// documents, downloads and music folders into a roomy and a small buffer. A folder found is an
// absolute path without a trailing "/" that fits its buffer; a folder not found leaves it empty.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/system/standard_folders.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

void Check(int directory, size_t size) {
  char out[4096];
  memset(out, 'x', sizeof out);
  const bool found = sys::SearchPathForDirectory(directory, out, size);
  const size_t length = strnlen(out, size);
  if (length == size)
    abort();  // not terminated within the buffer
  if (!found) {
    if (length != 0)
      abort();
    return;
  }
  if (out[0] != '/' || (length > 1 && out[length - 1] == '/'))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fuzz folder is the home and the configuration folder.
  static const bool homeSet = setenv("HOME", FuzzTempFolder().c_str(), 1) == 0 &&
                              setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1) == 0;
  if (!homeSet)
    abort();
  (void)WriteFuzzFile("user-dirs.dirs", data, size);
  for (int directory : {sys::kDocumentDirectory, sys::kDownloadsDirectory, sys::kMusicDirectory}) {
    Check(directory, 4096);
    Check(directory, 24);
  }
  return 0;
}
