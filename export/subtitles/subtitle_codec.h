#pragma once

#include <cstdint>
#include <string>

#include "platform/ffmpeg/ffmpeg_api.h"

// Subtitle packets are stamped in milliseconds.
inline constexpr AVRational kSubtitleMilliseconds = {1, 1000};

// Opens FFmpeg's subtitle encoder for a track of `kind` (SSA, plain text, else DVD sub-pictures)
// over a picture of `width` x `height`, in milliseconds and one thread. `header` becomes the
// codec's header; the text kinds get a minimal script header of ours when it is empty, as
// FFmpeg's text encoders open only with one. The open codec is counted among the open FFmpeg
// codecs. Null when the encoder is missing or does not open.
AVCodecContext* OpenSubtitleCodec(int32_t kind,
                                  const std::string& header,
                                  int32_t width,
                                  int32_t height);

// Closes and frees a context from OpenSubtitleCodec, taking it off the count; `*context` ends null.
void CloseSubtitleCodec(AVCodecContext** context);
