#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

// The program's records number codecs as FFmpeg 2.x (libavcodec 55) did: 28 H.264, 86017 MP3,
// 0x15008 WMA version 2, ... FFmpeg 5.1 numbers many of them differently, so such a number is
// never handed to FFmpeg or compared with its values as it is: these functions translate it over
// the one table of the codecs the program names. The export's four-character codes 'H265' and
// 'AV01' translate to HEVC and AV1. Pixel formats have their own table
// (image/format/ffmpeg_pixel_formats.h).

// FFmpeg's id for a 2.x codec number; AV_CODEC_ID_NONE for a number without a row.
AVCodecID AvCodecIdFromFfmpeg2Number(int64_t number);

// The 2.x number of one of FFmpeg's ids; -1 for an id without a row.
int64_t Ffmpeg2NumberFromAvCodecId(AVCodecID id);
