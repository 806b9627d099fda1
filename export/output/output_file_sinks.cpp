/*
 * Passes frames and sound blocks to the encoders of a shared VideoOutputFile and has the resulting
 * packets written. Each sink registers with AddSink when built and reports its end through
 * FinishSink, with true for picture and false for sound. Finish does its work once; later calls
 * return the stored result.
 */
#include "export/output/output_file_sinks.h"

#include <utility>

#include "export/output/writer_selection.h"

namespace {

constexpr uint8_t kSinkWriteFailed = 2;

}  // namespace

OutputFileVideoSink::OutputFileVideoSink(LCountedPtr<VideoOutputFile> output,
                                         const VideoFrameDescription& frameFormat)
    : output_(std::move(output)) {
  format_ = frameFormat.format;
  if (frameFormat.frameRate > 0) {
    frameRate_ = frameFormat.frameRate;
    secondRate_ = frameFormat.frameRate;
  }
  output_->AddSink();
}

bool OutputFileVideoSink::Encode(const LImageBuffer& frame, int64_t timeMs) {
  StreamEncoder* encoder = output_->GetVideoEncoder();
  // A frame the encoder refuses only returns false, without setting an error, so later frames may
  // still be tried. A failed packet write below sets the error that blocks them.
  if (!encoder || !encoder->EncodeFrame(frame, timeMs))
    return false;
  output_->NoteVideoFrameTaken();
  if (!output_->WriteEncoderPackets(encoder, output_->GetVideoStreamIndex()) ||
      !output_->WriteSubtitlePackets(timeMs)) {
    error_ = kSinkWriteFailed;
    return false;
  }
  return true;
}

bool OutputFileVideoSink::WriteFrame(const LImageBuffer& frame, int64_t timeMs) {
  if (HasError() || finished_)
    return false;
  // The MP4 family's tracks start at 0: a first frame shown later is also shown from 0.
  if (firstFrame_ && timeMs > 0 && output_->GetWriterKind() == kWriterKindMp4Family &&
      !Encode(frame, 0))
    return false;
  // Cleared only after the extra encode succeeds. A first frame at 40 ms is thus encoded twice, at
  // 0 and at 40.
  firstFrame_ = false;
  return Encode(frame, timeMs);
}

void OutputFileVideoSink::SetValue(int64_t value) {
  if (ContainerWriter* writer = output_->GetWriter())
    writer->SetValue(value);
}

bool OutputFileVideoSink::Finish() {
  if (finished_)
    return finishResult_;
  finished_ = true;
  const bool written = output_->FinishSink(true);
  finishResult_ = written && !HasError();
  return finishResult_;
}

OutputFileAudioSink::OutputFileAudioSink(LCountedPtr<VideoOutputFile> output,
                                         int32_t rateHz,
                                         uint8_t channels)
    : LSoundSinkBase(rateHz, channels, -1), output_(std::move(output)) {
  output_->AddSink();
}

void OutputFileAudioSink::Write(const float* in, int64_t frames) {
  if (error_ || frames <= 0)
    return;
  // Sound after Finish is an error, whereas an empty block is ignored even then.
  if (finished_) {
    error_ = 1;
    return;
  }
  StreamEncoder* encoder = output_->GetSoundEncoder();
  if (!encoder || !encoder->EncodeSamples(in, frames) ||
      !output_->WriteEncoderPackets(encoder, output_->GetSoundStreamIndex())) {
    error_ = 1;
    return;
  }
  // Counts only blocks that were both encoded and written.
  framesWritten_ += frames;
}

bool OutputFileAudioSink::Finish() {
  if (finished_)
    return finishResult_;
  finished_ = true;
  const bool written = output_->FinishSink(false);
  // An earlier error fails the result even when the final drain succeeds.
  finishResult_ = written && !HasError();
  return finishResult_;
}
