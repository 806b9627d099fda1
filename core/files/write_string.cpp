/*
 * Passes text to WriteFully; null or empty text succeeds before the descriptor is even checked.
 */
#include "core/files/write_string.h"

#include <cstring>

#include "core/files/fd_io.h"

bool WriteString(int fd, const char* text) {
  const size_t length = text ? strlen(text) : 0;
  if (length == 0)
    return true;
  if (fd < 0)
    return false;
  return WriteFully(fd, text, length);
}
