/*
 * Packets go from the stream encoders through the container writer into the output handle, and the
 * path changes when the handle is committed. Closing keeps a fixed order: an encoder is drained
 * into the writer and then deleted, and the writer goes after both, because its destructor
 * completes the file through the handle. Finish and the destructor share that order; Finish may
 * then commit the handle, while the destructor abandons it. Sinks end under a lock, and the last
 * one to end calls Finish.
 */
#include "export/output/video_output_file.h"

#include <utility>

#include "export/output/container_writer_factory.h"
#include "export/output/encoded_packet.h"
#include "export/output/writer_selection.h"
#include "export/subtitles/subtitle_encoder.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

// The writers' stream number of the first subtitle track (video 1, sound 2).
constexpr int32_t kFirstSubtitleStream = 3;

}  // namespace

VideoOutputFile::VideoOutputFile(const ExportSettings& settings,
                                 bool multiThreaded,
                                 const char* path)
    : settings_(settings), multiThreaded_(multiThreaded) {
  // A failed open leaves the descriptor at -1 and the handle's error set: the writers' first
  // write fails, and Finish does too.
  (void)handle_.Open(path);
  const WriterSelection selection = SelectContainerWriter(settings_);
  writer_ = CreateContainerWriter(selection, &handle_, settings_);
  // The kind and type follow the writer really made, so a null result leaves both at none even if
  // the selection named one.
  if (writer_) {
    writerKind_ = selection.kind;
    writerType_ = selection.type;
  }
}

VideoOutputFile::~VideoOutputFile() {
  if (finished_)
    return;
  CloseStreams();
  handle_.Abandon();
}

void VideoOutputFile::SetVideoEncoder(std::unique_ptr<StreamEncoder> encoder, int32_t streamIndex) {
  videoEncoder_ = std::move(encoder);
  videoStreamIndex_ = streamIndex;
}

void VideoOutputFile::SetSoundEncoder(std::unique_ptr<StreamEncoder> encoder, int32_t streamIndex) {
  soundEncoder_ = std::move(encoder);
  soundStreamIndex_ = streamIndex;
  // Writers that place the sound as its packets come learn its priming before the first one.
  TellPlayedRange(soundEncoder_.get(), streamIndex);
}

void VideoOutputFile::TellPlayedRange(StreamEncoder* encoder, int32_t streamIndex) {
  int64_t leading = 0;
  int64_t played = 0;
  if (encoder && writer_ && encoder->GetPlayedRange(&leading, &played))
    writer_->SetPlayedRange(streamIndex, leading, played);
}

void VideoOutputFile::SetSubtitleEncoder(std::unique_ptr<SubtitleEncoder> encoder) {
  subtitleEncoder_ = std::move(encoder);
}

bool VideoOutputFile::WriteSubtitlePackets(int64_t timeMs) {
  if (!subtitleEncoder_)
    return true;
  for (size_t i = 0; i < subtitleEncoder_->GetTrackCount(); ++i) {
    EncodedPacket packet;
    // A track with nothing due is passed over, so a missing writer fails the call just when a
    // packet is due. Track 0 goes to stream 3, track 1 to stream 4; the first refusal returns
    // before later tracks are asked.
    if (subtitleEncoder_->EncodeAt(i, timeMs, &packet) &&
        (!writer_ || !writer_->WritePacket(packet, kFirstSubtitleStream + int32_t(i))))
      return false;
  }
  return true;
}

void VideoOutputFile::SetWriterForTesting(std::unique_ptr<ContainerWriter> writer, int32_t kind) {
  writer_ = std::move(writer);
  writerKind_ = writer_ ? kind : kWriterKindNone;
  writerType_ = WriterType::kNone;
}

void VideoOutputFile::DrainVideoEncoder() {
  DrainEncoder(videoEncoder_.get(), videoStreamIndex_);
}

bool VideoOutputFile::WriteEncoderPackets(StreamEncoder* encoder, int32_t streamIndex) {
  for (;;) {
    EncodedPacket packet;
    if (!encoder->TakeNextPacket(&packet))
      return true;
    // The packet has already left the encoder here, so a refused one is lost and not offered
    // again.
    if (!writer_ || !writer_->WritePacket(packet, streamIndex))
      return false;
    if (encoder == videoEncoder_.get())
      videoPacketWritten_ = true;
  }
}

void VideoOutputFile::DrainEncoder(StreamEncoder* encoder, int32_t streamIndex) {
  if (!encoder || !writer_)
    return;
  if (encoder->HasPendingOutput())
    (void)WriteEncoderPackets(encoder, streamIndex);
  // Told after the last packets and before the encoder can be deleted, so the writer ends with the
  // encoder's latest answer.
  TellPlayedRange(encoder, streamIndex);
}

void VideoOutputFile::CloseEncoder(std::unique_ptr<StreamEncoder>* encoder, int32_t streamIndex) {
  if (!*encoder)
    return;
  DrainEncoder(encoder->get(), streamIndex);
  encoder->reset();
  AddFfmpegOpenCodecs(-1);
}

void VideoOutputFile::CloseStreams() {
  CloseEncoder(&videoEncoder_, videoStreamIndex_);
  CloseEncoder(&soundEncoder_, soundStreamIndex_);
  writer_.reset();
  subtitleEncoder_.reset();
}

bool VideoOutputFile::Finish() {
  if (finished_)
    return finishResult_;
  // Set before the work, so that a failed first call also answers later ones and the destructor
  // leaves the handle alone.
  finished_ = true;
  // Without a writer nothing was written that could be the export's file.
  const bool hadWriter = writer_ != nullptr;
  CloseStreams();
  // Read after CloseStreams, whose drain may write the first video packet.
  if (hadWriter && !(videoFrameTaken_ && !videoPacketWritten_)) {
    finishResult_ = handle_.Commit();
  } else {
    handle_.Abandon();
  }
  return finishResult_;
}

void VideoOutputFile::AddSink() {
  std::lock_guard<std::mutex> hold(sinkLock_);
  ++unfinishedSinks_;
}

bool VideoOutputFile::FinishSink(bool video) {
  std::lock_guard<std::mutex> hold(sinkLock_);
  if (finished_)
    return finishResult_;
  if (video)
    DrainEncoder(videoEncoder_.get(), videoStreamIndex_);
  else
    DrainEncoder(soundEncoder_.get(), soundStreamIndex_);
  // With two sinks the first call brings the count to 1 and gets an interim answer; the second
  // brings it to 0 and finishes.
  if (unfinishedSinks_ > 0)
    --unfinishedSinks_;
  if (unfinishedSinks_ > 0)
    return !handle_.HasError() && !(video && videoFrameTaken_ && !videoPacketWritten_);
  // Finish does not take sinkLock_ itself, so it can run while the lock is held here.
  return Finish();
}
