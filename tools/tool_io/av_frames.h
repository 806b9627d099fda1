#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;

// Appends the samples of a frame that one of libavcodec's decoders gave (float or 16-bit, planar
// or interleaved) to `out` as interleaved 16-bit samples. False for any other sample format.
bool AppendFrameAsInt16(const AVFrame* frame, std::vector<int16_t>* out);
