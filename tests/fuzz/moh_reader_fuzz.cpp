// The message-on-hold reader over arbitrary bytes: the segment walk and decoder, the joined
// source, and the private folder it leaves behind (none). The caches folder is a temporary folder
// of the run's own.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/formats/moh_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

namespace {

std::string& CacheHome() {
  static std::string folder;
  return folder;
}

void RemoveCacheHome() {
  rmdir(CacheHome().c_str());
}

bool IsEmptyFolder(const char* path) {
  DIR* dir = opendir(path);
  if (!dir)
    return false;
  int entries = 0;
  while (dirent* e = readdir(dir))
    entries += e->d_name[0] != '.' ? 1 : 0;
  closedir(dir);
  return entries == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (CacheHome().empty()) {
    char folder[] = "/tmp/moh-fuzz-XXXXXX";
    if (!mkdtemp(folder))
      abort();
    CacheHome() = folder;
    setenv("XDG_CACHE_HOME", folder, 1);
    atexit(RemoveCacheHome);
  }
  {
    tarvel::fuzz::MemoryFile file(data, size);
    LSoundSource source = OpenMohFile(file.Path());
    tarvel::fuzz::ExerciseSource(source, uint32_t(size));
  }
  if (!IsEmptyFolder(CacheHome().c_str()))
    abort();
  return 0;
}
