#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg_api.h"

// The FFmpeg 2.x functions that FFmpeg 5.1 dropped, rebuilt with the same behaviour over the
// current API (send/receive, av_frame_*, av_packet_ref/unref, av_image_*, av_opt_set_int). They
// reach FFmpeg through FfmpegLibrary::Instance()'s 5.1 table, and fill the slots of the same names
// in FfmpegLibrary.

// The picture record of 2.x (AVPicture): plane pointers and line sizes.
struct FfmpegPicture {
  uint8_t* data[AV_NUM_DATA_POINTERS];
  int linesize[AV_NUM_DATA_POINTERS];
};

// Decoding. Each call hands out at most one frame. A packet with data is sent to the decoder and
// counts as used (the result is its size) unless the decoder is full; then a waiting frame is
// handed out and the result is 0, so the caller sends the same packet again. An empty packet (no
// data) drains: each call hands out one of the frames still inside, result 0; *got is 0 when none
// is left. Negative results are FFmpeg errors.
int FfmpegDecodeVideo2(AVCodecContext* context, AVFrame* frame, int* got, const AVPacket* packet);
int FfmpegDecodeAudio4(AVCodecContext* context, AVFrame* frame, int* got, const AVPacket* packet);
// As FfmpegDecodeAudio4, with the frame's samples written interleaved (the packed form of the
// decoder's sample format) into `samples`, whose capacity in bytes is *bytes on entry; *bytes is
// set to the bytes written (0 for no frame). A frame larger than the capacity is an error.
int FfmpegDecodeAudio3(AVCodecContext* context, int16_t* samples, int* bytes, AVPacket* packet);

// Frames and packets.
AVFrame* FfmpegAllocFrame();
void FfmpegGetFrameDefaults(AVFrame* frame);
void FfmpegFreeFrame(AVFrame** frame);
int64_t FfmpegFrameBestEffortTimestamp(const AVFrame* frame);
int FfmpegCopyPacket(AVPacket* destination, const AVPacket* source);
void FfmpegFreePacket(AVPacket* packet);

// Encoding. EncodeVideo2 sends `frame` (null: drain) and takes at most one packet (*got 1).
// EncodeVideo and EncodeAudio write that packet's bytes into `buffer` and return their count (0:
// none yet; an error when it does not fit). EncodeAudio encodes one frame of the context's
// frame_size samples in the context's sample format (null: drain): packed formats interleaved,
// planar formats as one channel's plane after the other.
int FfmpegEncodeVideo2(AVCodecContext* context, AVPacket* packet, const AVFrame* frame, int* got);
int FfmpegEncodeVideo(AVCodecContext* context, uint8_t* buffer, int size, const AVFrame* frame);
int FfmpegEncodeAudio(AVCodecContext* context, uint8_t* buffer, int size, const short* samples);

// Pictures. Fill points the planes into `buffer` (alignment 1) and returns its size; Copy copies
// the planes. Deinterlace is the 2.x line filter (each output line from five input lines, weights
// -1 4 2 4 -1 / 8; first and last lines mirrored): -1 for any format but YUV420P, YUVJ420P,
// YUV422P, YUVJ422P, YUV444P, YUV411P and GRAY8, or a width or height that is not a multiple of 4.
// In place when `destination` equals `source`.
int FfmpegPictureFill(FfmpegPicture* picture,
                      const uint8_t* buffer,
                      AVPixelFormat format,
                      int width,
                      int height);
void FfmpegPictureCopy(FfmpegPicture* destination,
                       const FfmpegPicture* source,
                       AVPixelFormat format,
                       int width,
                       int height);
int FfmpegPictureDeinterlace(FfmpegPicture* destination,
                             const FfmpegPicture* source,
                             AVPixelFormat format,
                             int width,
                             int height);

// av_set_int: sets an integer option of `object` (searching its children); the option found, or
// null when there is none or the value was refused.
const AVOption* FfmpegSetInt(void* object, const char* name, int64_t value);

// The rarer 2.x names looked up by the user (FfmpegLibrary::LookUp): av_find_stream_info,
// av_close_input_file, av_new_stream and avpicture_get_size; null for any other name.
void* FfmpegRareAdapter(const char* name);
