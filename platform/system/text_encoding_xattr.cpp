/*
 * Stores an encoding name, without its terminating zero, in a file attribute, replacing any
 * earlier value.
 */
#include "platform/system/text_encoding_xattr.h"

#include <sys/xattr.h>

#include <cstring>

namespace sys {

bool SetTextEncodingXattr(const char* path, const char* encodingName) {
  if (!path || !encodingName)
    return false;
  return setxattr(path, "user.charset", encodingName, strlen(encodingName), 0) == 0;
}

}  // namespace sys
