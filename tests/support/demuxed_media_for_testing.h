/*
 * Opens a media file through the FFmpeg functions loaded at run time and copies its packets into
 * plain vectors, which stay valid after FFmpeg's own objects are freed. Stream set-up data goes
 * into DemuxedMedia once, and packets of both streams follow in one list, in the order they are
 * read. Results are added to what the caller's DemuxedMedia already holds, so pass a fresh one.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ffmpeg/ffmpeg_api.h"

// The packets of a media file as libavformat reads them, for tests that hand real encoded data
// to the program's container writers.
namespace tarvel::test {

struct DemuxedPacket {
  bool video = false;
  // In units of timeBase, and INT64_MIN when the packet has no time: with a timeBase of 1/1000,
  // 500 is half a second.
  int64_t pts = 0;
  int64_t dts = 0;
  AVRational timeBase{1, 1};
  bool key = false;
  std::vector<uint8_t> data;
};

struct DemuxedMedia {
  std::vector<DemuxedPacket> packets;
  std::vector<uint8_t> videoConfig;  // the video stream's extradata
  std::vector<uint8_t> audioConfig;
  int width = 0;
  int height = 0;
  double frameRate = 0;
  int sampleRate = 0;
  int videoPackets = 0;
  int audioPackets = 0;
};

// Reads every packet of the first video and first sound stream of `path`; false when FFmpeg
// cannot open it.
inline bool DemuxForTesting(const std::string& path, DemuxedMedia* media) {
  const ffmpeg::Api& ff = ffmpeg::SystemApi();
  if (!ff.avformat_open_input)
    return false;
  AVFormatContext* context = nullptr;
  if (ff.avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0)
    return false;
  // The context is open from here, so a failure has to close it; a failed open frees it by itself.
  if (ff.avformat_find_stream_info(context, nullptr) < 0) {
    ff.avformat_close_input(&context);
    return false;
  }
  // -1 matches no packet's stream index, so a file without sound just gives no sound packets.
  int video = -1;
  int audio = -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* par = context->streams[i]->codecpar;
    const std::vector<uint8_t> extra(par->extradata, par->extradata + par->extradata_size);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
      video = int(i);
      media->videoConfig = extra;
      media->width = par->width;
      media->height = par->height;
      const AVRational rate = context->streams[i]->avg_frame_rate;
      // A zero denominator means the rate is unknown and gives 0; 30000/1001 gives about 29.97.
      media->frameRate = rate.den ? double(rate.num) / rate.den : 0;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audio < 0) {
      audio = int(i);
      media->audioConfig = extra;
      media->sampleRate = par->sample_rate;
    }
  }
  AVPacket* packet = ff.av_packet_alloc();
  // The end of the file and a read error both end the loop, keeping the packets read so far.
  while (ff.av_read_frame(context, packet) >= 0) {
    if (packet->stream_index == video || packet->stream_index == audio) {
      DemuxedPacket out;
      out.video = packet->stream_index == video;
      out.pts = packet->pts == AV_NOPTS_VALUE ? INT64_MIN : packet->pts;
      out.dts = packet->dts == AV_NOPTS_VALUE ? INT64_MIN : packet->dts;
      out.timeBase = context->streams[packet->stream_index]->time_base;
      out.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      out.data.assign(packet->data, packet->data + packet->size);
      (out.video ? media->videoPackets : media->audioPackets) += 1;
      media->packets.push_back(std::move(out));
    }
    // Drops the packet's buffer before the next read reuses the packet, which is why the bytes
    // were copied above.
    ff.av_packet_unref(packet);
  }
  ff.av_packet_free(&packet);
  ff.avformat_close_input(&context);
  return true;
}

}  // namespace tarvel::test
