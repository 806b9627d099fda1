#include "audio/open/open_sound_file.h"

#include <sys/stat.h>

#include "audio/formats/ext_audio_file_reader.h"
#include "audio/open/open_sound_file_context.h"
#include "audio/open/open_sound_file_converters.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/open/open_sound_file_ffmpeg.h"
#include "audio/open/open_sound_file_readers.h"
#include "core/text/short_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

namespace {

// The platform reader. Its failure replaces the output only when no built-in reader left a
// status of its own there: the built-in reader's reason (a codec it does not decode, a corrupt
// header) says more than the platform's "cannot open".
int OpenWithPlatformReader(OpenSoundContext& context) {
  LSoundSource source = OpenExtAudioFile(context.path);
  if (source.GetStatus() == kSourceUsable || !context.readerTried)
    context.SetOutput(source);
  return source.GetStatus() == kSourceUsable ? kResultDone : kResultFailed;
}

// Steps after the readers: the converter of the extension, then the FFmpeg route.
int OpenWithConverters(OpenSoundContext& context) {
  if (!context.PrepareTempWav())
    return kResultFailed;
  if (const SoundConverterRow* row = FindSoundConverterRow(context.extension)) {
    switch (row->convert(context)) {
      case kConverterOpened:
        return kResultDone;
      case kResultCancelled:
        return kResultCancelled;
      case kConverterStop:
        context.quiet = true;  // this failure is not shown
        return kResultFailed;
      default:
        break;
    }
  }
  return OpenThroughFfmpeg(context);
}

int RunOpenSteps(OpenSoundContext& context) {
  if (const SoundReaderRow* row = FindSoundReaderRow(context.extension)) {
    int result = row->open(context);
    if (result != kResultFailed)
      return result;
    context.readerTried = true;
    if (context.readerFinal)
      return kResultFailed;
  }
  if (OpenWithPlatformReader(context) == kResultDone)
    return kResultDone;
  return OpenWithConverters(context);
}

}  // namespace

int OpenSoundFile(LSoundSource* out,
                  const char* path,
                  LWaitInterface* wait,
                  bool quiet,
                  const char* workPath) {
  return OpenSoundFileWith(DefaultOpenSoundServices(), out, path, wait, quiet, workPath);
}

int OpenSoundFileWith(const OpenSoundServices& services,
                      LSoundSource* out,
                      const char* path,
                      LWaitInterface* wait,
                      bool quiet,
                      const char* workPath) {
  *out = LSoundSource();  // nothing opened yet
  OpenSoundContext context(services, out, path, wait, quiet, workPath);
  int result = RunOpenSteps(context);
  if (result == kResultDone) {
    // Otherwise the folder goes with the context.
    if (context.outputReadsFolder)
      context.folder.HandTo(out);
    return kResultDone;
  }
  if (result == kResultCancelled)
    return kResultCancelled;
  if (!context.quiet && wait) {
    struct stat info;
    const bool folder = stat(context.path, &info) == 0 && S_ISDIR(info.st_mode);
    if (!ReportPathProblem(wait, context.path) && out->GetStatus() != kSourceUsable)
      ReportOpenError(wait, out, context.path, context.tempWav);
    // A folder or a name without an extension has no type to name.
    if (!folder && context.extension[0]) {
      LShortString text;
      text.Format(kUnableToOpenTypeText, context.extension);
      wait->ReportMessage(text.c_str());
    }
  }
  return kResultFailed;
}
