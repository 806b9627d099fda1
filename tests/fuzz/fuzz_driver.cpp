// Runs a fuzz target's entry point over files, so that the ordinary test build replays each
// target's seed corpus as a test. Arguments are files or folders (every regular file inside is one
// input). Real fuzzing links the same targets with libFuzzer instead (tests/fuzz/run.sh).

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool RunFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  fclose(f);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

int RunPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    fprintf(stderr, "missing %s\n", path.c_str());
    return -1;
  }
  if (!S_ISDIR(st.st_mode))
    return RunFile(path) ? 1 : -1;
  DIR* dir = opendir(path.c_str());
  if (!dir)
    return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    int r = RunPath(path + "/" + name);
    if (r < 0) {
      count = -1;
      break;
    }
    count += r;
  }
  closedir(dir);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int total = 0;
  for (int i = 1; i < argc; ++i) {
    int r = RunPath(argv[i]);
    if (r < 0)
      return 1;
    total += r;
  }
  // An empty corpus would make this test pass without running anything.
  if (total == 0) {
    fprintf(stderr, "no inputs\n");
    return 1;
  }
  printf("%d inputs ran\n", total);
  return 0;
}
