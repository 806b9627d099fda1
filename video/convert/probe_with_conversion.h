#pragma once

#include "core/files/path.h"
#include "video/convert/video_conversion.h"
#include "video/media/video_frame_index.h"
#include "video/open/video_frame_index_builder.h"

class LWaitInterface;

// Builds the frame index of `request->inputPath`; when that fails (a file that cannot be indexed),
// converts the file as `request` says and builds the index of the copy. On success the path that
// was indexed (the input's or the copy's) goes to `indexedPath` and its index to `index` (may be
// null). A cancel at either step answers kCancelled.
[[nodiscard]] FrameIndexResult ProbeMediaFileWithConversion(LWaitInterface* progress,
                                                            ConversionRequest* request,
                                                            char (&indexedPath)[kPathSize],
                                                            VideoFrameIndex* index);

// The probe of a record's media file as the program runs it: a copy, when one is needed, is made
// beside the media file (in the record's own folder, named from the media file's title, so that it
// is one of the record's files) as MP4 with H.264, which indexes. A copy that an earlier probe made
// is indexed instead of converting again.
[[nodiscard]] FrameIndexResult ProbeRecordMediaFile(LWaitInterface* progress,
                                                    const char* mediaPath,
                                                    char (&indexedPath)[kPathSize],
                                                    VideoFrameIndex* index);

// Replaces the index build (null: the real one again), so that tests reach the conversion with a
// file that would index.
using FrameIndexBuilder = FrameIndexResult (*)(LWaitInterface* progress,
                                               const char* path,
                                               VideoFrameIndex* index);
void SetFrameIndexBuilderForTesting(FrameIndexBuilder builder);
