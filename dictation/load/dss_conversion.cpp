/*
 * Turns a DSS recording into a WAV or MP3 file that can be loaded in its place. Encrypted files
 * are refused first, then FFmpeg tries locally, and only a file it could not read whose header
 * names another coding goes to the online service. Both converters share the codes 0 done, 1
 * cancelled and 2 failed, and run under one collector wrapped around the caller's reporter.
 * `converted` holds a path only when the result is 0.
 */
#include "dictation/load/dss_conversion.h"

#include <unistd.h>

#include "audio/open/dss_file.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/open/open_sound_file_ffmpeg.h"
#include "audio/open/open_sound_file_services.h"
#include "core/files/app_folders.h"
#include "core/net/online_conversion.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "dictation/load/error_collecting_wait.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_job.h"

namespace {

// FFmpeg's decode into "<file title>.wav" of `folder` (the name the load shows): 0 done, 1
// cancelled, 2 not read (nothing left behind).
int DecodeOnThisMachine(LoadJob& job,
                        LWaitInterface* reporter,
                        const char* folder,
                        char (&converted)[kPathSize]) {
  char title[kPathSize];
  if (!PathGetFileTitle(title, job.filePath) || !PathJoin(converted, folder, title, ".wav")) {
    converted[0] = 0;
    return 2;
  }
  FfmpegWavDecode decode;
  decode.input = job.filePath;
  decode.wavPath = converted;
  decode.caption = kConvertingTitle;
  decode.shownPath = job.filePath;
  const int result = DecodeThroughFfmpeg(DefaultOpenSoundServices(), reporter, decode);
  // A cancel comes through here as well, so a partly written WAV is removed in both cases and the
  // caller gets no path to it.
  if (result != 0) {
    unlink(converted);
    converted[0] = 0;
  }
  return result;
}

// Runs the service up to five times, attempts 0 to 4, with a pause before each one but the first.
// Only result 2 is retried; success or a cancel, even during a pause, ends it at once.
int ConvertOnline(LoadJob& job,
                  ErrorCollectingWait& collector,
                  const char* folder,
                  char (&converted)[kPathSize]) {
  char title[kPathSize];
  if (!PathGetFileTitle(title, job.filePath))
    return 2;
  OnlineConversion conversion;
  int result = 2;
  for (int attempt = 0; attempt <= kDssRetries; ++attempt) {
    if (attempt > 0 && collector.Sleep(kDssRetryDelayMs))
      return 1;
    conversion.Init(job.filePath, ".mp3", 0);
    if (!PathJoin(conversion.destinationPath, folder, title, ".mp3"))
      return 2;
    result = OnlineConversion::RunAndRecord(&collector, &conversion);
    if (result != 2)
      break;
  }
  if (result == 0) {
    CopyBounded(converted, conversion.destinationPath, kPathSize);
    return 0;
  }
  // After several failures, `conversion` holds the last attempt, so its message is the one kept.
  if (result == 2) {
    job.errorText.AssignCString(conversion.errorMessage[0] ? conversion.errorMessage
                                                           : kConvertingFailed);
  }
  return result;
}

}  // namespace

int ConvertDssFile(LoadJob& job, LWaitInterface* reporter, char (&converted)[kPathSize]) {
  converted[0] = 0;
  if (reporter)
    reporter->SetStatusText(kConvertingTitle, 0);
  if (IsEncryptedDssFile(job.filePath)) {
    LLongString text;
    text.Format(kEncryptedDssText, job.filePath);
    job.errorText.AssignCString(text.c_str());
    return 2;
  }
  char folder[kPathSize];
  if (!GetAppSupportFolder(folder))
    return 2;
  // The collector accepts a null reporter, so the steps below can use it without checking.
  ErrorCollectingWait collector(reporter);
  const int local = DecodeOnThisMachine(job, &collector, folder, converted);
  // Done and cancelled both end here; only a file that could not be read goes on.
  if (local != 2)
    return local;
  // Only a whole header in a coding that this machine cannot decode is worth the service's
  // upload: a damaged recording is told as damaged, not as a service that could not be reached.
  if (ReadDssHeader(job.filePath) != DssHeader::kOtherCoding) {
    LLongString text;
    text.Format(kDssUnreadableText, job.filePath);
    job.errorText.AssignCString(text.c_str());
    return 2;
  }
  if (reporter)
    reporter->SetStatusText(kConvertingTitle, 0);
  return ConvertOnline(job, collector, folder, converted);
}
