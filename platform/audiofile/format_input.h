#pragma once

#include "platform/ffmpeg/ffmpeg_api.h"

namespace audiofile {

// Opens `path` for FFmpeg's demuxers as avformat_open_input(format, path, nullptr, options) does,
// within what CheckChunkFile allows: a damaged chunk file fails with AVERROR_INVALIDDATA, and a
// sound file whose chunks after the samples do not fit is read through a view of the file that ends
// where its whole chunks end. `api` holds the entry points; the context is closed with
// CloseFormatInput. Any thread.
[[nodiscard]] int OpenFormatInput(const ffmpeg::Api& api,
                                  AVFormatContext** format,
                                  const char* path,
                                  AVDictionary** options);

// avformat_close_input, which also frees the view OpenFormatInput made for the context. Null and
// contexts opened otherwise are closed as avformat_close_input closes them.
void CloseFormatInput(const ffmpeg::Api& api, AVFormatContext** format);

}  // namespace audiofile
