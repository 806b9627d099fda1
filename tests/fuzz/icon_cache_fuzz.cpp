// A theme folder's icon cache over arbitrary bytes: the directories and icons it is asked for are
// those of a small theme.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/icontheme/icon_cache.h"
#include "tests/fuzz/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFuzzFile("icon-theme.cache", data, size);
  icontheme::IconCache cache;
  if (!cache.Load(FuzzTempFolder()))
    return 0;
  for (const char* directory : {"16x16/actions", "scalable/places", ""})
    (void)cache.DirectoryIndex(directory);
  for (const char* icon : {"go", "folder-music", "media-playback-start-symbolic", ""})
    (void)cache.Images(icon);
  return 0;
}
