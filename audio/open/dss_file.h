#pragma once

// DSS dictation files begin with the count of their 512-byte header blocks and a three-letter
// marker: "dss" for a plain recording, "enc" for one whose sound is encrypted with its author's
// password. The sound of a plain one is decoded through FFmpeg, which reads the standard-play and
// long-play codings.

// True when the file at `path` carries the encrypted marker. Any thread.
[[nodiscard]] bool IsEncryptedDssFile(const char* path);

// What the header of a plain DSS recording tells about its sound.
enum class DssHeader {
  kDamaged,       // no whole, readable header: cut short, no "dss" marker, or a record time that
                  // is not twelve digits (YYMMDDhhmmss)
  kFfmpegCoding,  // readable, in a coding that FFmpeg decodes
  kOtherCoding,   // readable, in another coding
};
// Reads the header of the file at `path` (kDamaged when it cannot be read). Any thread.
[[nodiscard]] DssHeader ReadDssHeader(const char* path);
