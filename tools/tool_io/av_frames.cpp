/*
 * Converts decoded audio to interleaved 16-bit samples and links libavcodec's packets and frames
 * to the framed messages of tool_io. ReadFramedPacket fills a packet from one incoming message;
 * WriteReadyFramesFramed empties the decoder through AppendFrameAsInt16 into one buffer and sends
 * that as one outgoing message. The caller owns the codec context, the frame and the packet, and
 * may reuse the last two for each round.
 */
#include "tools/tool_io/av_frames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <unistd.h>

#include <cstring>

#include "tools/tool_io/tool_io.h"

bool AppendFrameAsInt16(const AVFrame* frame, std::vector<int16_t>* out) {
  const int channels = frame->ch_layout.nb_channels;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format);
  const AVSampleFormat packed = av_get_packed_sample_fmt(format);
  if (packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_S16)
    return false;
  for (int i = 0; i < frame->nb_samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      const uint8_t* plane = frame->extended_data[planar ? c : 0];
      // Sample 3 of channel 1 in stereo is element 3 of plane 1 when planar, but element 3 * 2 + 1
      // = 7 of plane 0 when interleaved.
      const int index = planar ? i : i * channels + c;
      out->push_back(packed == AV_SAMPLE_FMT_FLT
                         ? FloatToInt16(reinterpret_cast<const float*>(plane)[index])
                         : reinterpret_cast<const int16_t*>(plane)[index]);
    }
  }
  return true;
}

bool WriteReadyFramesFramed(AVCodecContext* context, AVFrame* frame) {
  std::vector<int16_t> samples;
  bool converted = true;
  // Any non-zero return ends the loop, such as EAGAIN when the decoder wants more input; with no
  // frame received the message goes out empty.
  while (converted && avcodec_receive_frame(context, frame) == 0) {
    converted = AppendFrameAsInt16(frame, &samples);
    av_frame_unref(frame);
  }
  return converted && WriteFramedMessage(STDOUT_FILENO, samples.data(),
                                         static_cast<uint32_t>(samples.size() * sizeof(int16_t)));
}

MessageRead ReadFramedPacket(int fd, AVPacket* packet, uint32_t maxBytes) {
  std::vector<uint8_t> message;
  MessageRead read = ReadFramedMessage(fd, &message, maxBytes);
  if (read != MessageRead::kMessage)
    return read;
  // The old buffer must be released first, since av_new_packet overwrites the packet's fields
  // without freeing it. When the read above fails, the packet keeps its old content.
  av_packet_unref(packet);
  if (av_new_packet(packet, static_cast<int>(message.size())) != 0)
    return MessageRead::kError;
  // An empty vector may give a null data(), which memcpy must not receive even for zero bytes.
  if (!message.empty())
    memcpy(packet->data, message.data(), message.size());
  return MessageRead::kMessage;
}
