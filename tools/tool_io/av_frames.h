#pragma once

#include <cstdint>
#include <vector>

#include "tools/tool_io/tool_io.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Appends the samples of a frame that one of libavcodec's decoders gave (float or 16-bit, planar
// or interleaved) to `out` as interleaved 16-bit samples. False for any other sample format.
bool AppendFrameAsInt16(const AVFrame* frame, std::vector<int16_t>* out);

// Writes the frames the decoder has ready to standard output as one framed message of interleaved
// 16-bit native-order samples, an empty one when none is ready: the reader waits for one answer to
// each packet it sends. False on a write error or a sample format that cannot be converted.
bool WriteReadyFramesFramed(AVCodecContext* context, AVFrame* frame);

// Reads one framed message from `fd` into `packet` (which it replaces): kEnd at the end of the
// input, kError for a length above `maxBytes`, a message cut short or no memory.
MessageRead ReadFramedPacket(int fd, AVPacket* packet, uint32_t maxBytes);
