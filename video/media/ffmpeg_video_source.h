#pragma once

#include <cstdint>

#include "core/text/pointers.h"
#include "core/threads/one_caller_check.h"
#include "video/source/video_source_base.h"

class FfmpegInputFile;

// The source that presents an FFmpeg input file's video stream as an LVideoSource. It holds a
// reference to its file; the file fills in the stream's format, length and rates when it is
// primed. Used by one thread at a time (the presenter's): a reader shared by two players must be
// handed from one to the other, and a second thread that enters while another reads or seeks stops
// the process here rather than inside the decoder.
class FfmpegVideoSource : public LVideoSourceBase {
 public:
  FfmpegVideoSource(FfmpegInputFile* file, int64_t lengthMs);
  // Clears the file's pointer to this source, then drops the file.
  ~FfmpegVideoSource() override;

  // The file's next frame. At the end, a source of unknown length learns it from the last frame.
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  // kVideoQueryKeyFrame, answered by the file.
  bool Query(int32_t id, void* data) override;

  // The stream's facts as priming found them.
  void SetStreamFacts(const LImageFormat& format, int64_t lengthMs, double frameRate);
  FfmpegInputFile* GetFile() const { return file_.Get(); }

 private:
  LCountedPtr<FfmpegInputFile> file_;
  LOneCallerCheck caller_;
};
