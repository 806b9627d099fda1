#pragma once

#include "core/files/path.h"

#include "core/components/codec_components.h"

class DecoderComponents;
class LWaitInterface;

// The Speex decoder component: a library whose one entry point ("DecodeSpeex") is called like a
// program's main function with "speexdec", the input file and the WAV file to write. Owned by its
// user; the library stays loaded while the object lives. One thread.
class SpeexDecoder {
 public:
  static constexpr char kComponentName[] = "speexdec3x64";

  // Where the component is; false when it is not installed (`pathOut` then holds where it would
  // be, or nothing when that path does not fit).
  [[nodiscard]] static bool GetComponentPath(char (&pathOut)[kPathSize]);
  // Installs the component on demand through `components`, showing progress through `wait`:
  // 0 when it is present, 2 when not.
  [[nodiscard]] static int EnsureInstalled(DecoderComponents& components, LWaitInterface* wait);

  // Loads the installed component; false when it is missing or lacks the entry point.
  [[nodiscard]] bool Load();
  // Loads the library at `path`.
  [[nodiscard]] bool Load(const char* path);
  // Calls the entry point with `argc` arguments; true when it returns 0. False when not loaded.
  [[nodiscard]] bool Decode(int argc, char** argv);

 private:
  ComponentLibrary library_;
  int (*entry_)(int, char**) = nullptr;
};
