#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "platform/audiofile/ext_audio_file.h"

namespace audiofile {

// How a file type and data format are written with FFmpeg: the muxer, the encoder and the bit
// depth the encoder keeps.
struct OutputChoice {
  const char* muxer = nullptr;
  AVCodecID codecId = AV_CODEC_ID_NONE;
  int bitsPerRawSample = 0;  // 0: the encoder's own
  bool isAac = false;
};

// Chooses the muxer and encoder for `format` in a file of `fileType`: WAV holds little-endian
// linear PCM (8-bit unsigned), A-law and u-law; AIFF big-endian linear PCM (8-bit signed), float,
// A-law and u-law; M4A the AAC family and Apple Lossless of 16 or 24 bits; ADTS the AAC family.
// The AAC family is written as AAC-LC. kUnsupportedFileType or kUnsupportedDataFormat otherwise.
// Pure; any thread.
Status ChooseOutput(uint32_t fileType,
                    const audiotypes::StreamDescription& format,
                    OutputChoice* choice);

}  // namespace audiofile
