#pragma once

#include <cstdint>

#include "image/format/rational.h"
#include "image/format/yuv_matrix.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// Facts about one stream of an open FFmpeg file that the openers and players need. Each answers its
// default when the context, the index or the stream is missing.

// The quarter turn the stream's pictures are to be shown with: 90, 180 or 270, else 0. It comes
// from the stream's "rotate" metadata entry, or, as FFmpeg no longer writes that entry, from the
// text the entry would hold: the display matrix's clockwise angle ("%g", 0 to 360).
int GetStreamRotation(AVFormatContext* format, int index);
// The stream's sample aspect, else its codec's (1:1 when that has a zero part), reduced; {0, 0}
// without a stream. `codec` may be null.
LRational GetStreamAspect(AVFormatContext* format, int index, const AVCodecContext* codec);
// The stream's duration in milliseconds (rounded up), else the file's; 0x7fffffff when neither is
// known; 0 without a stream.
int64_t GetStreamDurationMs(AVFormatContext* format, int index);
// Frames a second: an AVI stream's time base inverted, else the stream's average or real rate,
// else the codec's time base inverted (`codec` may be null), else 30.
double GetStreamFrameRate(AVFormatContext* format, int index, const AVCodecContext* codec);
// The colour matrix that decoded pictures report: BT.709, BT.601 (its 625- and 525-line forms),
// else kUnspecified (the picture's size then decides). The field is read as the number it holds:
// decoders copy a stream's byte into it (a colour space of 255), which no value of the enum is.
YuvMatrix YuvMatrixOfColourSpace(const AVColorSpace& space);
// The image format id for decoded 4:2:0 pictures of image format `formatId` whose range the
// decoder reports as `range`: video-range 4:2:0 (9) tagged full range reads as format 10, which
// has the same planes; any other id is kept. The field is read as the number it holds.
int32_t ImageFormatForColourRange(int32_t formatId, const AVColorRange& range);
