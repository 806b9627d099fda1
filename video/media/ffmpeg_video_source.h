#pragma once

#include <cstdint>

#include "core/text/pointers.h"
#include "video/source/video_source_base.h"

class FfmpegInputFile;

// The source that serves the frames of an FFmpeg input file's video stream. It holds a reference
// to its file; the file fills in the stream's format, length and rates when it is primed. Frame
// delivery and seeking come with the media file's frame reading; until then it delivers nothing.
class FfmpegVideoSource : public LVideoSourceBase {
 public:
  FfmpegVideoSource(FfmpegInputFile* file, int64_t lengthMs);
  ~FfmpegVideoSource() override;

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;

  // The stream's facts as priming found them.
  void SetStreamFacts(const LImageFormat& format, int64_t lengthMs, double frameRate);
  FfmpegInputFile* GetFile() const { return file_.Get(); }

 private:
  LCountedPtr<FfmpegInputFile> file_;
};
