/*
 * Maps a file type and data format to an FFmpeg muxer and encoder. ChooseOutput branches on the
 * file type first and then on the format id, leaving linear PCM to LinearPcmCodec, which goes by
 * sample width, float flag and byte order. On failure `choice` may be partly filled, so only a kOk
 * result makes it usable.
 */
#include "platform/audiofile/output_formats.h"

namespace audiofile {
namespace {

// AV_CODEC_ID_NONE marks a combination with no codec here: floats exist at 32 and 64 bits,
// integers from 8 to 32. `unsigned8` matters only at 8 bits, where byte order does not.
AVCodecID LinearPcmCodec(const audiotypes::StreamDescription& format,
                         bool bigEndian,
                         bool unsigned8) {
  const bool isFloat = format.formatFlags & audiotypes::kFormatFlagIsFloat;
  switch (format.bitsPerChannel) {
    case 8:
      if (isFloat)
        return AV_CODEC_ID_NONE;
      return unsigned8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S8;
    case 16:
      if (isFloat)
        return AV_CODEC_ID_NONE;
      return bigEndian ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
    case 24:
      if (isFloat)
        return AV_CODEC_ID_NONE;
      return bigEndian ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    case 32:
      if (isFloat)
        return bigEndian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
      return bigEndian ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_S32LE;
    case 64:
      if (!isFloat)
        return AV_CODEC_ID_NONE;
      return bigEndian ? AV_CODEC_ID_PCM_F64BE : AV_CODEC_ID_PCM_F64LE;
    default:
      return AV_CODEC_ID_NONE;
  }
}

bool IsAacFamily(uint32_t formatId) {
  return formatId == kFormatAac || formatId == kFormatAacHe || formatId == kFormatAacHeV2;
}

}  // namespace

Status ChooseOutput(uint32_t fileType,
                    const audiotypes::StreamDescription& format,
                    OutputChoice* choice) {
  *choice = OutputChoice();
  const bool bigEndian = format.formatFlags & audiotypes::kFormatFlagIsBigEndian;
  const uint32_t id = format.formatId;
  if (fileType == kFileTypeWave || fileType == kFileTypeAiff) {
    const bool wave = fileType == kFileTypeWave;
    choice->muxer = wave ? "wav" : "aiff";
    if (id == kFormatALaw) {
      choice->codecId = AV_CODEC_ID_PCM_ALAW;
    } else if (id == kFormatMuLaw) {
      choice->codecId = AV_CODEC_ID_PCM_MULAW;
    } else if (id == audiotypes::kFormatLinearPcm) {
      // WAV stores little-endian samples and AIFF big-endian ones (one byte needs no order).
      if (format.bitsPerChannel != 8 && bigEndian == wave)
        return kUnsupportedDataFormat;
      // The order check before this refuses 16-bit big-endian samples in WAV (both flags true) and
      // little-endian ones in AIFF (both false). Passing `wave` makes 8-bit samples unsigned in
      // WAV and signed in AIFF.
      choice->codecId = LinearPcmCodec(format, bigEndian, wave);
      if (choice->codecId == AV_CODEC_ID_NONE)
        return kUnsupportedDataFormat;
      // FFmpeg's 24-bit PCM encoders take samples in 32-bit integers, so the real depth is passed
      // along separately.
      if (format.bitsPerChannel == 24)
        choice->bitsPerRawSample = 24;
    } else {
      return kUnsupportedDataFormat;
    }
    return kOk;
  }
  if (fileType == kFileTypeM4a || fileType == kFileTypeAdts) {
    choice->muxer = fileType == kFileTypeM4a ? "ipod" : "adts";
    if (IsAacFamily(id)) {
      choice->codecId = AV_CODEC_ID_AAC;
      choice->isAac = true;
      return kOk;
    }
    if (id == kFormatAppleLossless && fileType == kFileTypeM4a) {
      choice->codecId = AV_CODEC_ID_ALAC;
      // The flags are compared as a whole, so any extra bit is refused. SampleFormatFor relies on
      // the depth being 16 or 24, as it treats everything but 16 as 32-bit planes.
      if (format.formatFlags == kLosslessFlag16Bit) {
        choice->bitsPerRawSample = 16;
      } else if (format.formatFlags == kLosslessFlag24Bit) {
        choice->bitsPerRawSample = 24;
      } else {
        return kUnsupportedDataFormat;  // the encoder has no 20- or 32-bit mode
      }
      return kOk;
    }
    return kUnsupportedDataFormat;
  }
  // Reached only for an unknown file type; a known type with a wrong format has already returned
  // kUnsupportedDataFormat.
  return kUnsupportedFileType;
}

}  // namespace audiofile
