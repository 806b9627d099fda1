#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

// The program's records number FFmpeg pixel formats as FFmpeg 2.x did (0 YUV420P, 28 RGBA, 30 BGRA,
// ...). The FFmpeg we link numbers them differently (there 28 is BGRA), so such a number is never
// handed to FFmpeg or compared with FFmpeg's values as it is: these two functions translate it,
// over the one table of the pixel formats the program names. Codec numbers have a table of their
// own.

// FFmpeg's value for a 2.x pixel-format number; AV_PIX_FMT_NONE for a number without a row.
AVPixelFormat AvPixelFormatFromFfmpeg2Number(int number);

// The 2.x number of one of FFmpeg's values; -1 for a value without a row.
int Ffmpeg2NumberFromAvPixelFormat(AVPixelFormat format);
