#pragma once

#include <cstdint>

#include "export/output/container_writer.h"
#include "export/settings/export_settings.h"
#include "export/settings/output_stream_params.h"
#include "platform/ffmpeg/ffmpeg_api.h"

class OutputFileHandle;

// The container writer that hands already encoded packets to a libavformat muxer (AVI, ASF, MP4
// with its PSP and iPod forms, MOV, FLV, Matroska, Ogg, WebM) instead of writing the container
// itself. libavformat writes through an I/O context whose callbacks go to the output's handle, so
// the byte count, the progress and the sticky write error work as for the own writers; the
// "faststart" pass of plain MP4 reopens the output's temporary file by name. Each stream has one
// codec context of ours that describes it; Begin copies them into the streams. Its operations
// must not overlap. The destructor writes the trailer and frees everything.
class FfmpegMuxerWriter : public ContainerWriter {
 public:
  FfmpegMuxerWriter(OutputFileHandle* handle, const ExportSettings& settings);
  ~FfmpegMuxerWriter() override;

  // The libavformat format name for `settings`; null when this writer has no format for them.
  static const char* FormatNameFor(const ExportSettings& settings,
                                   const OutputStreamParams& params);

  // Adds the H.264 video stream of `width` x `height` (odd sizes made even) at `framesPerSecond`
  // (30 when not positive). Returns its stream index; -1 without a format context, when the
  // stream exists already or cannot be made.
  [[nodiscard]] int32_t AddVideoStream(int32_t width, int32_t height, double framesPerSecond);
  // Adds the sound stream of `codecId` (FFmpeg's) at `rateHz` with `channels` and `kbps` kbit/s.
  [[nodiscard]] int32_t AddAudioStream(AVCodecID codecId,
                                       int32_t rateHz,
                                       int32_t channels,
                                       int32_t kbps);

  [[nodiscard]] bool Begin() override;
  void SetVideoCodecData(const uint8_t* bytes, uint64_t length) override;
  void SetAudioCodecData(const uint8_t* bytes, uint64_t length) override;
  // The trailer is written by the destructor.
  [[nodiscard]] bool Finish() override { return true; }
  // For the sound stream, before its first packet: the leading samples only prime the decoder.
  // Formats with an edit list skip them; in the others every stream starts that much later, so
  // the sound's first played sample meets the first picture.
  void SetPlayedRange(int32_t streamIndex, int64_t leadingSamples, int64_t playedSamples) override;

  // The output format's name ("" without one).
  const char* GetFormatName() const;

  // The I/O callbacks given to libavformat; `opaque` is the output's handle.
  static int WriteCallback(void* opaque, uint8_t* bytes, int length);
  static int64_t SeekCallback(void* opaque, int64_t offset, int whence);

 protected:
  [[nodiscard]] bool WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) override;

 private:
  // A new stream with a codec context of ours; null when either cannot be made.
  AVStream* NewStream(AVCodecContext** context);
  void SetCodecData(AVCodecContext* context, const uint8_t* bytes, uint64_t length);
  [[nodiscard]] bool OpenOutput();
  void CloseContext();

  ExportSettings settings_;
  OutputStreamParams params_;
  const AVOutputFormat* outputFormat_ = nullptr;
  AVFormatContext* context_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVCodecContext* videoContext_ = nullptr;
  AVCodecContext* audioContext_ = nullptr;
  int32_t videoIndex_ = -1;
  int32_t audioIndex_ = -1;
  int64_t audioSamples_ = 0;  // the sound samples of the packets written so far
  int64_t audioLeading_ = 0;  // the sound's priming samples
  bool packetWritten_ = false;
  bool headerWritten_ = false;
};
