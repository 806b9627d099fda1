#pragma once

#include <cstdint>

namespace audiofile {

// What FFmpeg tells about a sound file's container and its first audio stream, for people to read.
struct FileDescription {
  char container[96] = {};  // e.g. "WAV / WAVE (Waveform Audio)"
  char codec[96] = {};      // e.g. "PCM signed 16-bit little-endian"
  int64_t bitRate = 0;      // bits per second of the audio stream (or the file); 0 when unknown
};

// Fills `out` for the file at `path`; false when FFmpeg cannot open it or finds no audio stream.
// Any thread.
bool DescribeFile(const char* path, FileDescription* out);

}  // namespace audiofile
