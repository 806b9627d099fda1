#pragma once

#include <cstdint>

#include "image/format/rational.h"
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
