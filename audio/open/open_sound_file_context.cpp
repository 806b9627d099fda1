/*
 * Sets up and serves the state that the steps of one open share: null paths become empty strings,
 * and the extension is lower-cased once for the reader and converter lookups.
 */
#include "audio/open/open_sound_file_context.h"

#include "core/text/text_routines.h"
#include "core/threads/wait_interface.h"

OpenSoundContext::OpenSoundContext(const OpenSoundServices& servicesIn,
                                   LSoundSource* outIn,
                                   const char* pathIn,
                                   LWaitInterface* waitIn,
                                   bool quietIn,
                                   const char* workPathIn)
    : services(servicesIn),
      out(outIn),
      path(pathIn ? pathIn : ""),
      wait(waitIn),
      quiet(quietIn),
      workPath(workPathIn ? workPathIn : "") {
  if (!PathGetExtension(extension, path))
    extension[0] = 0;  // a cut extension is no known one
  ToLowerInPlace(extension);
}

bool OpenSoundContext::IsCancelled() const {
  return wait && wait->IsCancelled();
}

// When Create fails the result is false even if a path could be named: an empty tempWav still gets
// one, a filled one is kept.
bool OpenSoundContext::PrepareTempWav() {
  bool made = folder.Create(workPath);
  if ((made || !tempWav[0]) && !folder.NewTempWavPath(tempWav))
    return false;  // no temporary WAV whose path fits
  return made;
}
