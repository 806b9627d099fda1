#include "video/convert/probe_with_conversion.h"

#include <atomic>
#include <cstdio>

#include "export/settings/export_settings.h"

namespace {

std::atomic<FrameIndexBuilder> indexBuilderForTesting{nullptr};

FrameIndexResult BuildIndex(LWaitInterface* progress, const char* path, VideoFrameIndex* index) {
  const FrameIndexBuilder builder = indexBuilderForTesting.load();
  return builder ? builder(progress, path, index) : BuildVideoFrameIndex(progress, path, index);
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
  ConversionRequest request;
  request.inputPath = mediaPath;
  request.outputFolder = folder;
  request.settings = DefaultConversionSettings();
  return ProbeMediaFileWithConversion(progress, &request, indexedPath, index);
}

void SetFrameIndexBuilderForTesting(FrameIndexBuilder builder) {
  indexBuilderForTesting.store(builder);
}
