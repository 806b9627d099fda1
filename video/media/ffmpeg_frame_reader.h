#pragma once

#include <cstdint>

#include "video/media/ffmpeg_input_file.h"
#include "video/media/video_frame_index.h"

// The video preview's reader: an FFmpeg input file that reads the video stream's packets in order
// and delivers each picture by borrowing the decoder's planes, and that seeks through a frame index
// made beforehand. One thread at a time.
class FfmpegFrameReader : public FfmpegInputFile {
 public:
  FfmpegFrameReader() = default;
  ~FfmpegFrameReader() override;

  // Keeps the index's duration and a copy of its entries, then opens `path`.
  [[nodiscard]] bool OpenWithIndex(const char* path, const VideoFrameIndex& index);

  // Delivers the current frame (decoding the next one first unless a seek left the requested one
  // waiting) into `frame`, whose picture borrows the frame's planes until the next decode.
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  using FfmpegInputFile::ReadFrame;
  // Seeking goes through the frame index, which this reader does not use yet: always false.
  bool Seek(int64_t ms) override;
  // Reads packets of the video stream and decodes them until a picture is ready; at the end of
  // the file the decoder is drained. False, with the end flag set, when no picture comes.
  bool DecodeNextFrame() override;

  int64_t GetIndexDurationMs() const { return indexDurationMs_; }
  uint64_t GetIndexEntryCount() const { return indexEntries_.count; }

 private:
  int64_t indexDurationMs_ = 0;
  LVector<VideoFrameIndexEntry> indexEntries_;
  bool byteSeek_ = false;
  int64_t pendingSeekMs_ = -1;
  AVFrame* extraFrame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool packetPending_ = false;  // the decoder was full: the packet is sent again
  bool draining_ = false;
};
