#pragma once

#include "audio/open/open_sound_file_services.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "platform/result/operation_result.h"

class LWaitInterface;

// OpenSoundFile and each of its steps give kResultDone, kResultCancelled or kResultFailed.

// The state of one OpenSoundFile call, shared by its readers, converters and routes: what to
// open, the services, the output and the private temporary folder. Lives on the stack of the
// call; one thread.
struct OpenSoundContext {
  OpenSoundContext(const OpenSoundServices& services,
                   LSoundSource* out,
                   const char* path,
                   LWaitInterface* wait,
                   bool quiet,
                   const char* workPath);

  // Cancel as the wait interface reports it (never without one).
  bool IsCancelled() const;
  // Makes the private folder and picks the temporary WAV in it (`tempWav`); false when the folder
  // cannot be made (`tempWav` then names the place for messages).
  [[nodiscard]] bool PrepareTempWav();
  // Keeps `source` as the output: the latest attempt.
  void SetOutput(const LSoundSource& source) {
    *out = source;
    outputReadsFolder = false;
  }
  // The same for a source that reads a file in the private folder, which then has to live as
  // long as the source.
  void SetConvertedOutput(const LSoundSource& source) {
    *out = source;
    outputReadsFolder = true;
  }
  [[nodiscard]] bool OutputUsable() const { return out->GetStatus() == kSourceUsable; }
  // What the FFmpeg route decodes: a converter's intermediate file when one is set, else the file.
  const char* MediaPath() const { return ffmpegInput[0] ? ffmpegInput : path; }

  const OpenSoundServices& services;
  LSoundSource* out;
  const char* path;
  LWaitInterface* wait;
  bool quiet;
  const char* workPath;
  char extension[kPathSize];  // lower-cased, with its dot
  OpenTempFolder folder;
  char tempWav[kPathSize] = "";
  // A file of the private folder that a converter wrote for the FFmpeg route to decode.
  char ffmpegInput[kPathSize] = "";
  // Set when a built-in reader's attempt is in the output.
  bool readerTried = false;
  // Set when the built-in reader found the file damaged: no other route is tried.
  bool readerFinal = false;
  // Set while the output reads a file of the private folder.
  bool outputReadsFolder = false;
};
