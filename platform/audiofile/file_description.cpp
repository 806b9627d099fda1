/*
 * Probes a sound file just far enough to name its container and audio codec and find a bit rate,
 * then closes it; `out` is reset first, so a failed call leaves empty texts and a zero rate.
 */
#include "platform/audiofile/file_description.h"

#include <cstdio>

#include "platform/audiofile/ffmpeg_entry_points.h"
#include "platform/audiofile/format_input.h"

namespace audiofile {

bool DescribeFile(const char* path, FileDescription* out) {
  *out = FileDescription();
  AVFormatContext* format = nullptr;
  if (!path || !FfmpegAvailable() || OpenFormatInput(Ff(), &format, path, nullptr) < 0)
    return false;
  bool found = false;
  if (Ff().avformat_find_stream_info(format, nullptr) >= 0) {
    const int index = Ff().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
      const AVCodecParameters* stream = format->streams[index]->codecpar;
      const AVCodecDescriptor* codec = Ff().avcodec_descriptor_get(stream->codec_id);
      // Texts of more than 95 characters are cut to fit and still end with a null.
      snprintf(out->container, sizeof out->container, "%s",
               format->iformat->long_name ? format->iformat->long_name : format->iformat->name);
      snprintf(out->codec, sizeof out->codec, "%s",
               codec ? (codec->long_name ? codec->long_name : codec->name) : "unknown");
      out->bitRate = stream->bit_rate > 0 ? stream->bit_rate : format->bit_rate;
      found = true;
    }
  }
  // Also reached when probing failed or found no audio, since the context is open by then.
  CloseFormatInput(Ff(), &format);
  return found;
}

}  // namespace audiofile
