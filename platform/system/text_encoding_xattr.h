#pragma once

namespace sys {

// Marks the file at `path` as text in `encodingName` ("UTF-8") with the extended attribute
// "user.charset", where the file system takes user attributes; elsewhere it does nothing. True
// when the mark was stored. Any thread.
bool SetTextEncodingXattr(const char* path, const char* encodingName);

}  // namespace sys
