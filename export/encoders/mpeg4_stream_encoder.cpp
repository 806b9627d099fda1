/*
 * Lets an export output drive the MPEG-4 codec: frames pass straight through, and each coded
 * packet is copied into one that owns its bytes.
 */
#include "export/encoders/mpeg4_stream_encoder.h"

#include <cstring>
#include <memory>

#include "export/encoders/ffmpeg_video_encoder_base.h"

bool Mpeg4StreamEncoder::EncodeFrame(const LImageBuffer& frame, int64_t timeMs) {
  return codec_.Encode(frame, timeMs);
}

// The first call ends the input, so EncodeFrame fails afterwards. True only means that a codec is
// open; the output is over when TakeNextPacket returns false.
bool Mpeg4StreamEncoder::HasPendingOutput() {
  if (!flushing_) {
    codec_.StartFlushing();
    flushing_ = true;
  }
  return codec_.GetCodecContext() != nullptr;
}

bool Mpeg4StreamEncoder::TakeNextPacket(EncodedPacket* packet) {
  FfmpegVideoPacket coded;
  if (!codec_.GetPacket(&coded) || coded.size <= 0)
    return false;
  // The encoder's buffer is reused by its next call: the packet keeps a copy.
  packet->ownedBuffer = std::make_unique<uint8_t[]>(size_t(coded.size));
  memcpy(packet->ownedBuffer.get(), coded.data, size_t(coded.size));
  packet->data = packet->ownedBuffer.get();
  packet->size = uint64_t(coded.size);
  // Takes back the 1 that the codec's GetPacket adds.
  packet->presentationTime = coded.timeStamp - 1;
  packet->decodingTime = packet->presentationTime;
  packet->timeBaseNum = coded.timeBaseNum;
  packet->timeBaseDen = coded.timeBaseDen;
  packet->flags = (coded.flags & kVideoPacketKey) ? kPacketKeyFrame : 0;
  return true;
}
