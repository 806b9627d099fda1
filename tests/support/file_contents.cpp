/*
 * Moves whole files between disk and memory through two loops over raw descriptors, which the
 * public functions wrap with their own ways of reporting failure. Both loops retry interrupted
 * calls and accept partial transfers. Text writes fail the running test, whereas byte writes hand
 * the result back to the caller.
 */
#include "tests/support/file_contents.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// Appends everything left in `fd` to `out`; false on a read error.
template <typename Buffer>
bool ReadAll(int fd, Buffer* out) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    // Only the `got` bytes just read are valid; the rest of `chunk` may be left from an earlier
    // pass.
    out->insert(out->end(), chunk, chunk + got);
  }
}

bool WriteAll(const std::string& path, const void* data, size_t size, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0)
    return false;
  const char* at = static_cast<const char*>(data);
  bool ok = true;
  while (ok && size > 0) {
    const ssize_t put = write(fd, at, size);
    if (put < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes counts as failure, or the loop could spin forever. A short one continues:
    // 4 of 10 bytes written leaves 6.
    ok = put > 0;
    if (ok) {
      at += put;
      size -= size_t(put);
    }
  }
  // close() comes first in the condition so that the descriptor is released even after a failed
  // write.
  return close(fd) == 0 && ok;
}

}  // namespace

std::string ReadFileText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "<missing>";
  std::string text;
  ReadAll(fd, &text);
  close(fd);
  return text;
}

void WriteFileText(const std::string& path, const std::string& text, mode_t mode) {
  if (!WriteAll(path, text.data(), text.size(), mode))
    ADD_FAILURE() << "cannot write " << path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return bytes;
  // Drops a partial read, so an error looks the same as an empty file.
  if (!ReadAll(fd, &bytes))
    bytes.clear();
  close(fd);
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteAll(path, bytes.data(), bytes.size(), 0600);
}

std::string WriteTempScript(const std::string& name, const std::string& body) {
  const std::string path = TempPath(name);
  WriteFileText(path, "#!/bin/sh\n" + body + "\n", 0700);
  return path;
}

}  // namespace tarvel::test
