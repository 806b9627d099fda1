#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg_api.h"
#include "platform/testing/scoped_restore.h"

// Decisions shared by the FFmpeg input files when they set up a stream's decoder.

// Memory the process must still have free before a decoder may use more than one thread.
inline constexpr int64_t kMultiThreadDecodeMemoryBytes = 734003200;

// The image format id of an FFmpeg pixel format given in FFmpeg 2.x numbering: 0 → 9, 1 → 8,
// 2 → 6, 3 → 1, 12 → 10, 28 → 5, 30 → 0, 44 → 2, 46 → 4; every other format -1.
int32_t FfmpegPixelFormatToImageFormat(int pixelFormat2x);

// The decoder's thread count: 1 unless `availableBytes` reaches kMultiThreadDecodeMemoryBytes and
// the codec is MPEG-1, MPEG-2, MPEG-4, H.263+ or H.264. Then, with n = `processors`, m = 2 for
// MPEG-4 and 1 for the others, p = the calling thread's logical `priority` and c = `openCodecs`:
// n when c is 0; with c = 1, max(m, n - 1) at p >= 20 and max(m, n / 2) below; with more,
// max(m, n / 2) at p >= 20 and m below.
int FfmpegDecoderThreadCount(AVCodecID codec,
                             int64_t availableBytes,
                             int processors,
                             int openCodecs,
                             int priority);

// The stream av_find_best_stream chooses for video with no wanted or related stream; -1 when there
// is none (or the FFmpeg component is missing).
int FindBestVideoStream(AVFormatContext* format);

// FFmpeg's decoder for `codec` (avcodec_find_decoder), or null. Tests may hide one codec's decoder
// to reach the codec-component road that FFmpeg's own decoders otherwise make unreachable.
const AVCodec* FindFfmpegDecoder(AVCodecID codec);
// Makes FindFfmpegDecoder answer null for `codec` (AV_CODEC_ID_NONE: hide nothing).
void HideFfmpegDecoderForTesting(AVCodecID codec);

// The most pixels a decoded picture may have: the image readers' bound (gfx::kMaxImagePixels),
// which 8K (7680 x 4320) keeps within, unless a test set another.
int64_t DecodedPixelLimit();
// Whether a picture of `width` x `height` (the sizes a stream announces) keeps within the limit;
// unknown sizes (0) do, the decoder then refuses larger pictures itself.
bool DecodedPictureSizeAllowed(int64_t width, int64_t height);
// Gives the video decoders set up afterwards (ApplyDecodedPixelLimit) a limit of `pixels` a
// picture, until the returned restorer brings the limit before it back: a few header bytes of a
// fuzz target's input can announce pictures of 150 million pixels, each of which takes seconds
// to decode and convert.
ScopedRestore LimitDecodedPixelsForTesting(int64_t pixels);
// Gives `context`, before it is opened, the limit: the decoder refuses any larger picture.
void ApplyDecodedPixelLimit(AVCodecContext* context);
