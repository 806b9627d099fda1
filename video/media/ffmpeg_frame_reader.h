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
  // Makes the next ReadFrame hand out the frame shown at `ms`, found through the frame index:
  // forwards within the current group of pictures without seeking, else from the key frame
  // before the target, decoding forwards up to three times. False when the file is not open, the
  // end is reached or FFmpeg cannot seek.
  bool Seek(int64_t ms) override;
  // Through the index: the key frame whose decoding time is the last one not after `ms`, and, to
  // move there, a seek to it and the decode of its picture alone.
  [[nodiscard]] bool FindKeyFrame(KeyFrameQuery* query) override;
  // The video source takes the index's duration as its length, the decoder is primed and the
  // reader goes back to 0.
  [[nodiscard]] bool PrimeAndRewind();
  // Seeks by byte position instead of time (files whose time stamps cannot be trusted).
  void SetByteSeek(bool byteSeek) { byteSeek_ = byteSeek; }
  // Reads packets of the video stream and decodes them until a picture is ready; at the end of
  // the file the decoder is drained. False, with the end flag set, when no picture comes.
  bool DecodeNextFrame() override;

  int64_t GetIndexDurationMs() const { return indexDurationMs_; }
  uint64_t GetIndexEntryCount() const { return indexEntries_.count; }

 protected:
  // Without the base's conversion, a picture of another plane layout than the output's is
  // converted to the output's pixel format at its own size first.
  bool DeliverPicture(AVFrame* picture) override;

 private:
  // Converts `picture` into the layout frame (extraFrames_[0], through secondScaler_) in `format`
  // at the picture's own size; false when FFmpeg cannot.
  bool ConvertToLayout(const AVFrame* picture, AVPixelFormat format);
  // An index time (counted from the file's start) as a time of the file's own clock, in units of
  // the video stream.
  int64_t IndexToFileTime(int64_t indexTime) const;
  // The index entry of the video packet at byte `position` (-1: none) read after the packet of
  // entry packetEntry_; the entry count when the index has none.
  uint64_t EntryOfPacket(int64_t position) const;
  // Seeks to entry `k` (backward; in time mode a negative time is raised to 0 when `raise`).
  bool SeekToEntry(uint64_t k, bool raise);
  // Stream units of the video stream to milliseconds, rounding up.
  int64_t StreamToMsUp(int64_t time) const;
  // Copies the current picture into the private copy; false when that cannot be done.
  bool KeepPrivateCopy(int64_t ms);
  void FreePrivateCopy();
  // The current frame's time in stream units (for the index) after a decoded picture.
  void NoteDecodedFrame();
  // Flushes the decoder and forgets the running times after a seek.
  void RestartTiming();
  // The decode-forward part of Seek towards the frame the decoder times at `targetMs`;
  // `lastEntry` when that is the index's last entry (a seek at or past the last frame).
  bool DecodeToPending(uint64_t k, bool forwardRoad, int64_t targetMs, bool lastEntry);
  // The private copy becomes the current picture, at its time.
  void ShowPrivateCopy();

  int64_t indexDurationMs_ = 0;
  // Index time minus decoder time, in stream units (the index counts from the file's start).
  int64_t indexShift_ = 0;
  int64_t currentStreamTime_ = -1;
  bool decoded_ = false;
  uint8_t* copyBuffer_ = nullptr;  // av_malloc'ed, with extraFrame_ over it
  int64_t copyMs_ = -1;
  LVector<VideoFrameIndexEntry> indexEntries_;
  // The entries before the trailing ones (pictures shown after the last decoded), which alone
  // have byte positions.
  uint64_t positionedEntries_ = 0;
  // The entry of the last video packet read after a byte seek; the entry count before the first.
  uint64_t packetEntry_ = 0;
  bool byteSeek_ = false;
  int64_t pendingSeekMs_ = -1;
  AVFrame* extraFrame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool packetPending_ = false;  // the decoder was full: the packet is sent again
  bool draining_ = false;
  int layoutSourceFormat_ = -1;  // the pixel format secondScaler_ converts from
};
