#include "video/convert/probe_with_conversion.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "export/settings/export_settings.h"
#include "video/convert/container_extension.h"
#include "video/convert/unique_file_name.h"

namespace {

std::atomic<FrameIndexBuilder> indexBuilderForTesting{nullptr};

// The index of `path`: the one kept from an earlier build when the file has not changed since (the
// load's probe builds it, the main window's picture side then opens through it), else built now.
FrameIndexResult BuildIndex(LWaitInterface* progress, const char* path, VideoFrameIndex* index) {
  const FrameIndexBuilder builder = indexBuilderForTesting.load();
  return builder ? builder(progress, path, index)
                 : ReuseOrBuildVideoFrameIndex(progress, path, index);
}

FrameIndexResult FromConversion(ConversionResult result) {
  switch (result) {
    case ConversionResult::kDone:
      return FrameIndexResult::kDone;
    case ConversionResult::kCancelled:
      return FrameIndexResult::kCancelled;
    default:
      return FrameIndexResult::kFailed;
  }
}

// The name a first conversion of `mediaPath` into `folder` gets: its title with `extension`, or
// "title 1" when that is the media file itself.
bool FindEarlierCopy(const char* folder,
                     const char* mediaPath,
                     const char* extension,
                     char (&copy)[kPathSize]) {
  if (!MakeConversionOutputPath(copy, folder, mediaPath, extension))
    return false;
  if (strcmp(copy, mediaPath) == 0) {
    char title[kPathSize];
    char numbered[kPathSize];
    if (!PathGetFileTitle(title, mediaPath) ||
        snprintf(numbered, sizeof numbered, "%s 1", title) >= int(sizeof numbered) ||
        !PathJoin(copy, folder, numbered, extension))
      return false;
  }
  struct stat st;
  return stat(copy, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

FrameIndexResult ProbeMediaFileWithConversion(LWaitInterface* progress,
                                              ConversionRequest* request,
                                              char (&indexedPath)[kPathSize],
                                              VideoFrameIndex* index) {
  VideoFrameIndex own;
  VideoFrameIndex* target = index ? index : &own;
  const char* path = request->inputPath;
  FrameIndexResult result = BuildIndex(progress, path, target);
  if (result == FrameIndexResult::kFailed) {
    result = FromConversion(ConvertVideoFile(progress, request));
    if (result != FrameIndexResult::kDone)
      return result;
    path = request->outputPath;
    result = BuildIndex(progress, path, target);
  }
  if (result == FrameIndexResult::kDone)
    snprintf(indexedPath, kPathSize, "%s", path);
  return result;
}

FrameIndexResult ProbeRecordMediaFile(LWaitInterface* progress,
                                      const char* mediaPath,
                                      char (&indexedPath)[kPathSize],
                                      VideoFrameIndex* index) {
  char folder[kPathSize];
  if (!PathGetFolder(folder, mediaPath))
    return FrameIndexResult::kFailed;
  VideoFrameIndex own;
  VideoFrameIndex* target = index ? index : &own;
  const FrameIndexResult direct = BuildIndex(progress, mediaPath, target);
  if (direct != FrameIndexResult::kFailed) {
    if (direct == FrameIndexResult::kDone)
      snprintf(indexedPath, kPathSize, "%s", mediaPath);
    return direct;
  }
  // The record's earlier copy, when the media file was converted before (the load converts it,
  // then every open of the record looks for it here rather than converting again).
  const ExportSettings settings = DefaultConversionSettings();
  char copy[kPathSize];
  if (FindEarlierCopy(folder, mediaPath, GetContainerExtension(settings), copy) &&
      BuildIndex(progress, copy, target) == FrameIndexResult::kDone) {
    snprintf(indexedPath, kPathSize, "%s", copy);
    return FrameIndexResult::kDone;
  }
  ConversionRequest request;
  request.inputPath = mediaPath;
  request.outputFolder = folder;
  request.settings = settings;
  return ProbeMediaFileWithConversion(progress, &request, indexedPath, index);
}

void SetFrameIndexBuilderForTesting(FrameIndexBuilder builder) {
  indexBuilderForTesting.store(builder);
}
