/*
 * Chooses a reader from the file name alone, never from the content, and hands back whatever
 * source that reader's open function returns.
 */
#include "tools/soundtool/open_by_extension.h"

#include <cstring>

#include "audio/formats/aiff_reader.h"
#include "audio/formats/raw_pcm_reader.h"
#include "audio/formats/sun_audio_reader.h"
#include "audio/formats/wav_reader.h"
#include "core/files/path.h"
#include "core/text/text_routines.h"

namespace {

// What a headerless file is taken to hold until the tool has options for it.
constexpr int32_t kVoxRateHz = 8000;
constexpr int32_t kRawRateHz = 44100;

}  // namespace

// `*known` speaks only for the extension: a missing "a.wav" still sets it to true, so it does not
// tell whether the open worked.
LSoundSource OpenByExtension(const char* path, bool* known) {
  char extension[kPathSize];
  PathGetExtension(extension, path);
  // strcmp is case-sensitive; without this step "TONE.WAV" would match no branch.
  ToLowerInPlace(extension);
  *known = true;
  if (strcmp(extension, ".wav") == 0)
    return OpenWavFile(path);
  if (strcmp(extension, ".aif") == 0 || strcmp(extension, ".aiff") == 0 ||
      strcmp(extension, ".aifc") == 0)
    return OpenAiffFile(path);
  if (strcmp(extension, ".au") == 0)
    return OpenSunAudioFile(path);
  if (strcmp(extension, ".vox") == 0) {
    RawAudioSettings settings;
    settings.sampleRate = kVoxRateHz;
    settings.codec = kRawCodecVox;
    return OpenRawFile(path, settings);
  }
  if (strcmp(extension, ".raw") == 0 || strcmp(extension, ".snd") == 0) {
    // Only the rate and codec are set here; the other fields, as for ".vox", keep the defaults of
    // RawAudioSettings.
    RawAudioSettings settings;
    settings.sampleRate = kRawRateHz;
    settings.codec = kRawCodecSigned16LE;
    return OpenRawFile(path, settings);
  }
  *known = false;
  return LSoundSource();
}
