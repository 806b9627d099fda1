#pragma once

#include <cstdint>
#include <memory>

#include "audio/formats/mp3/mp3_frame_header.h"
#include "audio/formats/mp3/mp3_frame_scanner.h"
#include "audio/formats/mp3/mp3_lame_tag.h"
#include "audio/formats/mp3/mp3_seek_index.h"
#include "audio/formats/mp3/mpeg_layer3_decoder.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"

// Reads an MPEG audio Layer III stream (an ".mp3" file, or the data of a WAV file with format tag
// 85) as a source of float frames. Around the frame decoder it finds and resynchronises frames,
// skips ID3 tags, reads the "Xing", "Info", "VBRI" and "LAME" headers, removes the encoder delay
// and padding when gapless, counts the frames of short streams without a frame count and
// estimates the length of long ones, keeps a seek index for variable bit rates and seeks
// sample-exactly with up to 23 frames of pre-roll. Owns its file descriptor. Owned through
// LSoundSource handles; one thread at a time.
class Mp3FileReader : public LSoundSourceBase {
 public:
  // Samples the decoder's filter banks delay the signal by.
  static constexpr int64_t kDecoderDelay = 529;
  // Frames decoded before a seek target to settle the decoder.
  static constexpr int64_t kPrerollFrames = 23;
  // Headers tried when looking for the next frame of the stream's kind.
  static constexpr int kMaxHeaderTries = 11;
  // Headers walked at open to measure the bit rate of a stream without a frame count.
  static constexpr int kMeasuredFrames = 50;
  // Frames served per pass through the scratch buffer.
  static constexpr int64_t kScratchFrames = 8192;

  // Takes over `fd` at its current offset, which starts the data. `scanAll` walks every frame at
  // open when the stream keeps a seek index; `gapless` removes the encoder delay and padding.
  Mp3FileReader(int fd, bool scanAll, bool gapless);
  ~Mp3FileReader() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

  // Finds the next frame of the stream's kind that can be decoded, counting the frames passed over
  // on the way, and loads it into the decoder. False at the end of the stream.
  [[nodiscard]] bool ReadFrameData();
  // Decodes the frame loaded by ReadFrameData into spf x channels integers at 2^19 per unit.
  void DecodeFrameBody(int32_t* out);

  const Mp3EncoderInfo& GetEncoderInfo() const { return encoder_; }
  int64_t GetEncoderDelay() const { return encoder_.encoderDelay; }
  int64_t GetEncoderPadding() const { return encoder_.encoderPadding; }
  bool IsIndexed() const { return indexed_; }
  bool HasCountFromHeader() const { return countFromHeader_; }
  // True while the length is an estimate that reading refines (no usable frame count, too long to
  // count at open).
  bool IsLengthEstimated() const { return lengthEstimated_; }
  // Answers kQueryLengthEstimated.
  int32_t Query(int32_t code, void* io) override;
  int64_t GetTotalFrames() const { return totalFrames_; }
  [[nodiscard]] int SamplesPerFrame() const { return int(spf_); }

 private:
  // Opening: the data's end, the first header, VBR headers, the length and the index.
  void Open(bool scanAll);
  // Reads the "LAME" tag at `offset` (T) into the encoder information.
  void ParseLameTagAt(int64_t offset);
  // The header search restricted to the stream's kind; false after kMaxHeaderTries others or at
  // the end of the data. Indexes the frame found.
  [[nodiscard]] bool FindNextFrame(Mp3FrameHeader* header, int64_t* headerOffset);
  // Moves past one frame without decoding it; false at the end of the data.
  [[nodiscard]] bool WalkFrame();
  // Records the frame at `offset` in the index and refines an estimated length.
  void IndexFrame(int64_t fileFrame, int64_t offset, int64_t nextOffset);
  // Decodes the next frame into `out` and returns its frame number on the read timeline in
  // `frame`; false when no frame can be decoded.
  [[nodiscard]] bool DecodeNextFrame(int32_t* out, int64_t* frame);
  // Moves to sample `t` of the decoded timeline (before the delay is removed).
  void SetSamplePosition(int64_t t);
  // The seek of Seek(); false when a walk or decode failed (the length is then cut).
  [[nodiscard]] bool SeekTo(int64_t t);
  // Frames of the stream that reads deliver.
  int64_t EndFrame() const { return totalFrames_ - droppedFrames_; }
  // Serves up to kScratchFrames frames of a Read.
  void ReadScratch(float* out, int64_t frames);

  std::unique_ptr<int32_t[]> scratch_;
  int64_t totalFrames_ = 0;
  int64_t droppedFrames_ = 0;
  int64_t frameIndex_ = 0;
  int64_t spf_ = 1152;
  int64_t frameOffset_ = 0;
  // The timeline frame held in frameBuffer_ (-1: none), and the timeline frame the next decoded
  // frame is expected to be.
  int64_t bufferedFrame_ = -1;
  int64_t nextDecodedFrame_ = 0;
  int32_t frameBuffer_[1152 * 2] = {};
  bool gapless_ = true;
  Mp3EncoderInfo encoder_;
  double bytesPerFrame_ = 0;
  bool stereo_ = false;
  bool indexed_ = false;
  bool countFromHeader_ = false;
  bool lengthEstimated_ = true;
  bool paddingSeen_ = false;

  int fd_ = -1;
  int64_t fileSize_ = 0;
  int64_t dataStart_ = 0;
  int64_t audioStart_ = 0;
  int64_t dataEnd_ = 0;
  int64_t lameTagOffset_ = -1;
  Mp3FrameHeader first_;
  Mp3FrameScanner scanner_;
  // File frame (counted from audioStart_) of the next header the scanner finds.
  int64_t scanFrame_ = 0;
  // Frames passed over before the frame ReadFrameData loaded last.
  int64_t passedFrames_ = 0;
  MpegLayer3Decoder decoder_;
  int64_t nextEstimate_ = 0;
  Mp3SeekIndex index_;
};

// The reader over `fd`, positioned at MP3 data (the WAV reader hands over its data this way with
// `scanAll` and `gapless` true). A stream that does not open gives the silent source with its
// status; the descriptor is closed then.
LSoundSource CreateMp3Source(int fd, bool scanAll, bool gapless);

// Opens the MP3 file at `path` as a gapless source (`scanAll` as for Mp3FileReader). A file that
// cannot be opened gives the silent source with status 4; a stream that is not MP3 status 3.
LSoundSource OpenMp3File(const char* path, bool scanAll);
