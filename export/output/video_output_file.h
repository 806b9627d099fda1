#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/text/pointers.h"
#include "export/output/container_writer.h"
#include "export/output/output_file_handle.h"
#include "export/output/stream_encoder.h"
#include "export/output/writer_selection.h"
#include "export/settings/export_settings.h"

class SubtitleEncoder;

// The output file of an export that the program writes with one of its own container writers:
// it opens the output (a hidden temporary file beside the path), chooses the writer from the
// settings, and owns the video, sound and subtitle encoders that feed the writer. Counted: made
// with MakeCounted, held by the export's video and sound sinks. Finish completes the file and
// puts it at the path; an output released without a successful Finish (a cancelled or failed
// export) leaves the path as it was. The export's threads reach it through the sinks; the writer
// locks itself where it needs to.
class VideoOutputFile : public LRefCounted {
 public:
  // Copies the settings, opens the output for `path` and chooses the writer. Never fails: an
  // output that did not open has descriptor -1 (every write fails), settings without a writer
  // leave the writer kind at -1; the caller then turns to the FFmpeg encode job.
  VideoOutputFile(const ExportSettings& settings, bool multiThreaded, const char* path);

  const ExportSettings& GetSettings() const { return settings_; }
  bool IsMultiThreaded() const { return multiThreaded_; }
  int32_t GetWriterKind() const { return writerKind_; }
  // Which writer the output has (kNone for one a test put in place).
  WriterType GetWriterType() const { return writerType_; }
  ContainerWriter* GetWriter() const { return writer_.get(); }
  OutputFileHandle* GetOutputHandle() { return &handle_; }

  int32_t GetEncoderThreadCount() const { return encoderThreadCount_; }
  void SetEncoderThreadCount(int32_t count) { encoderThreadCount_ = count; }

  // Hands over an opened encoder with the stream index the writer gave it. The caller has counted
  // it among the open FFmpeg codecs; the output takes it off that count when it deletes it.
  void SetVideoEncoder(std::unique_ptr<StreamEncoder> encoder, int32_t streamIndex);
  void SetSoundEncoder(std::unique_ptr<StreamEncoder> encoder, int32_t streamIndex);
  // Replaces the subtitle encoder (its codecs are counted by the encoder itself).
  void SetSubtitleEncoder(std::unique_ptr<SubtitleEncoder> encoder);
  // Writes the subtitle packet each track has due at `timeMs` as stream 3, 4, ...; false when the
  // writer refused one. True without a subtitle encoder.
  [[nodiscard]] bool WriteSubtitlePackets(int64_t timeMs);
  StreamEncoder* GetVideoEncoder() const { return videoEncoder_.get(); }
  StreamEncoder* GetSoundEncoder() const { return soundEncoder_.get(); }
  int32_t GetVideoStreamIndex() const { return videoStreamIndex_; }
  int32_t GetSoundStreamIndex() const { return soundStreamIndex_; }

  // Writes the packets the video encoder still holds, until it has none or the writer refuses
  // one (the rest are dropped).
  void DrainVideoEncoder();

  // Moves every packet `encoder` has now into the writer as stream `streamIndex`; false when
  // there is no writer or it refused one.
  [[nodiscard]] bool WriteEncoderPackets(StreamEncoder* encoder, int32_t streamIndex);
  // Tells that the video encoder took a frame: a video stream that then ends without a single
  // packet lost its frames, and the output fails rather than keep a file without its video.
  void NoteVideoFrameTaken() { videoFrameTaken_ = true; }

  // Drains and deletes the encoders, lets the writer complete the file, and renames it over the
  // path. False when any write failed, the rename included, or there is no writer: the path then
  // keeps what it held.
  // Call once, after the last frame and sound of the export; a second call answers the first's
  // result.
  [[nodiscard]] bool Finish();

  // The sinks that write into the output register here when they are made; each one's finish step
  // calls FinishSink, and the last of them finishes the output.
  void AddSink();
  // Drains the video (`video`) or sound encoder into the writer; when no other registered sink is
  // still unfinished, finishes the output. False when any write failed so far (for the last sink:
  // Finish's result). Any sink thread.
  [[nodiscard]] bool FinishSink(bool video);

  // Puts `writer` (of `kind`) in place of the chosen one.
  void SetWriterForTesting(std::unique_ptr<ContainerWriter> writer, int32_t kind);

 protected:
  // Without a successful Finish: drains and deletes the encoders and the writer as Finish does,
  // then removes the output's temporary file.
  ~VideoOutputFile() override;

 private:
  // Drains, deletes and uncounts one encoder.
  void CloseEncoder(std::unique_ptr<StreamEncoder>* encoder, int32_t streamIndex);
  void DrainEncoder(StreamEncoder* encoder, int32_t streamIndex);
  // Hands the encoder's played range, when it has one, to the writer.
  void TellPlayedRange(StreamEncoder* encoder, int32_t streamIndex);
  // Drains and deletes the encoders and the writer, whose destructor completes the file.
  void CloseStreams();

  ExportSettings settings_;
  bool multiThreaded_;
  int32_t writerKind_ = -1;
  WriterType writerType_ = WriterType::kNone;
  int32_t encoderThreadCount_ = 1;
  std::unique_ptr<StreamEncoder> videoEncoder_;
  std::unique_ptr<StreamEncoder> soundEncoder_;
  std::unique_ptr<SubtitleEncoder> subtitleEncoder_;
  std::unique_ptr<ContainerWriter> writer_;
  int32_t videoStreamIndex_ = -1;
  int32_t soundStreamIndex_ = -1;
  OutputFileHandle handle_;
  bool finished_ = false;
  bool finishResult_ = false;
  std::mutex sinkLock_;
  int32_t unfinishedSinks_ = 0;
  bool videoFrameTaken_ = false;
  bool videoPacketWritten_ = false;
};
