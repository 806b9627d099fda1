#include "dictation/load/dss_conversion.h"

#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "core/net/online_conversion.h"
#include "core/text/short_string.h"
#include "dictation/load/error_collecting_wait.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_job.h"

int ConvertDssToMp3(LoadJob& job, LWaitInterface* reporter) {
  if (reporter)
    reporter->SetStatusText(kConvertingTitle, 0);
  char folder[kPathSize];
  char title[kPathSize];
  if (!GetAppSupportFolder(folder) || !PathGetFileTitle(title, job.filePath))
    return 2;
  ErrorCollectingWait collector(reporter);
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
    CopyBounded(job.filePath, conversion.destinationPath, sizeof job.filePath);
    return 0;
  }
  if (result == 2) {
    job.errorText.AssignCString(conversion.errorMessage[0] ? conversion.errorMessage
                                                           : kConvertingFailed);
  }
  return result;
}
