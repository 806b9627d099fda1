#pragma once

// DSS dictation files begin with the count of their 512-byte header blocks and a three-letter
// marker: "dss" for a plain recording, "enc" for one whose sound is encrypted with its author's
// password. The sound of a plain one is decoded through FFmpeg.

// True when the file at `path` carries the encrypted marker. Any thread.
[[nodiscard]] bool IsEncryptedDssFile(const char* path);
