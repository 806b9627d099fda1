/*
 * Locates, installs and loads a decoder library, then runs it through one stored function pointer.
 * Decode depends on an earlier successful Load.
 */
#include "audio/open/speex_decoder.h"

#include "audio/open/open_sound_file_services.h"
#include "core/components/components.h"
#include "core/files/path.h"

bool SpeexDecoder::GetComponentPath(char (&pathOut)[kPathSize]) {
  return ::GetComponentPath(kComponentName, pathOut);
}

int SpeexDecoder::EnsureInstalled(DecoderComponents& components, LWaitInterface* wait) {
  char path[kPathSize];
  return components.EnsureComponentInstalled(wait, kComponentName, path) ? 0 : 2;
}

bool SpeexDecoder::Load() {
  char path[kPathSize];
  return GetComponentPath(path) && Load(path);
}

bool SpeexDecoder::Load(const char* path) {
  // Cleared before opening, so that after a failed load Decode returns false instead of calling an
  // entry point from an earlier one.
  entry_ = nullptr;
  if (!library_.Open(path))
    return false;
  entry_ = reinterpret_cast<int (*)(int, char**)>(library_.Find(kSpeexDecodeEntryPoint));
  return entry_ != nullptr;
}

bool SpeexDecoder::Decode(int argc, char** argv) {
  return entry_ && entry_(argc, argv) == 0;
}
