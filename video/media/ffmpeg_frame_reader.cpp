#include "video/media/ffmpeg_frame_reader.h"

#include <cstdlib>

#include "video/ffmpeg/ffmpeg_library.h"

namespace {

FfmpegLibrary& Library() {
  return *FfmpegLibrary::Instance();
}

}  // namespace

FfmpegFrameReader::~FfmpegFrameReader() {
  FfmpegLibrary& lib = Library();
  if (packet_ && lib.api.av_packet_free)
    lib.api.av_packet_free(&packet_);
  if (extraFrame_ && lib.avcodec_free_frame)
    lib.avcodec_free_frame(&extraFrame_);
}

bool FfmpegFrameReader::OpenWithIndex(const char* path, const VideoFrameIndex& index) {
  indexDurationMs_ = index.durationMs;
  indexEntries_.Clear();
  if (!indexEntries_.Reserve(index.entries.count))
    return false;
  for (const VideoFrameIndexEntry& entry : index.entries)
    (void)indexEntries_.Add(entry);  // room is reserved
  return Open(path);
}

bool FfmpegFrameReader::ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) {
  const bool waiting = pendingSeekMs_ >= 0 && frameReady_ && currentTimeMs_ == pendingSeekMs_;
  pendingSeekMs_ = -1;
  if (!waiting && !DecodeNextFrame())
    return false;
  frameReady_ = false;
  const AVFrame* picture = CurrentFrame();
  if (!picture)
    return false;
  frame->time = currentTimeMs_;
  LImageBuffer& image = frame->image;
  const LImageBufferStore* store = image.GetStore();
  if (store && store->GetData() == picture->data[0] && image.GetFormat() == outputFormat_)
    return true;  // the buffer already shows this picture
  uint8_t* const planes[3] = {picture->data[0], picture->data[1], picture->data[2]};
  image.CopyFormatAndAttach(outputFormat_, planes, uint64_t(std::abs(picture->linesize[0])),
                            uint64_t(std::abs(picture->linesize[1])),
                            uint64_t(std::abs(picture->linesize[2])));
  return true;
}

bool FfmpegFrameReader::Seek(int64_t) {
  return false;
}

bool FfmpegFrameReader::DecodeNextFrame() {
  FfmpegLibrary& lib = Library();
  if (!format_ || !videoContext_ || !lib.api.av_packet_alloc)
    return false;
  if (!packet_ && !(packet_ = lib.api.av_packet_alloc()))
    return false;
  frameReady_ = false;
  while (!frameReady_) {
    if (!packetPending_ && !draining_) {
      lib.api.av_packet_unref(packet_);
      if (lib.av_read_frame(format_, packet_) < 0) {
        draining_ = true;
      } else if (packet_->stream_index != videoStreamIndex_) {
        continue;
      }
    }
    if (draining_) {
      // An empty packet hands out the pictures still inside the decoder, one a call.
      lib.api.av_packet_unref(packet_);
      packet_->stream_index = videoStreamIndex_;
      int got = 0;
      if (DecodePacket(packet_, true, true, &got, -1) < 0 || !decoderGaveFrame_) {
        endOfStream_ = true;
        return false;
      }
      continue;
    }
    int got = 0;
    const int used = DecodePacket(packet_, true, true, &got, -1);
    // A full decoder took no bytes: the same packet goes again after this picture.
    packetPending_ = used == 0 && packet_->size > 0;
    if (used < 0)
      packetPending_ = false;
  }
  return true;
}
