// The DVD file-name pattern formatter over arbitrary pattern text and numbers: it never reads a
// value it was not given (no printf underneath) and never writes past the name's room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "export/vob/vob_file_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8)
    return 0;
  uint32_t first = 0;
  uint32_t second = 0;
  memcpy(&first, data, 4);
  memcpy(&second, data + 4, 4);
  const std::string pattern(reinterpret_cast<const char*>(data + 8), size - 8);
  // One byte past the name's room is watched: it must stay as it was.
  char room[kVobFileNameSize + 1];
  memset(room, 0x5A, sizeof room);
  char(&name)[kVobFileNameSize] = *reinterpret_cast<char(*)[kVobFileNameSize]>(room);
  const bool formatted = FormatVobFileName(pattern.c_str(), first, second, name);
  if (room[kVobFileNameSize] != 0x5A || memchr(name, '\0', kVobFileNameSize) == nullptr)
    abort();
  if (!formatted && name[0] != '\0')
    abort();
  // Text without a percent sign comes out as it went in.
  if (formatted && pattern.find('%') == std::string::npos && strcmp(name, pattern.c_str()) != 0)
    abort();
  return 0;
}
