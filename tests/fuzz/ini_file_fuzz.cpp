// The INI store's reader over arbitrary bytes, with a write-then-read-back property: the input is
// a file to read; a key is then written into it and a fresh reader of the written file must find
// the value as written (line breaks blanked, cut to 259 bytes) and every other value it found
// before unchanged.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/settings/ini_file.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

// Puts `bytes` at `path` as a new file (a new inode, so the store's cache sees a new version).
void Replace(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    abort();
  close(fd);
  if (rename(temp.c_str(), path.c_str()) != 0)
    abort();
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
      text.append(chunk, n);
    fclose(f);
  }
  return text;
}

std::string Get(const std::string& path, const char* section, const char* key) {
  char out[IniFile::kValueSize];
  IniFile::GetString(path.c_str(), section, key, "<none>", out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = FuzzTempFolder() + "/fuzz.ini";
  const std::string copy = FuzzTempFolder() + "/copy.ini";
  Replace(path, input);
  // The first line of the input names a key of the section "fuzz"; the rest is its new value.
  const size_t lineEnd = input.find('\n');
  std::string key = input.substr(0, lineEnd);
  key = key.substr(0, strnlen(key.c_str(), key.size()));
  if (key.empty() || key.size() >= IniFile::kValueSize || key.find_first_of("=\r") != key.npos ||
      key[0] == '[')
    key = "k";
  const std::string before = Get(path, "other", "x");
  std::string value = lineEnd == input.npos ? "" : input.substr(lineEnd + 1);
  IniFile::WriteString(path.c_str(), "fuzz", key.c_str(), value.c_str());

  value = value.substr(0, strnlen(value.c_str(), IniFile::kValueSize - 1));
  for (char& c : value) {
    if (c == '\r' || c == '\n')
      c = ' ';
  }
  Replace(copy, ReadAll(path));
  if (Get(copy, "fuzz", key.c_str()) != value || Get(copy, "other", "x") != before)
    abort();
  return 0;
}
