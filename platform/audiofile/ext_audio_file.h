#pragma once

#include <cstdint>

#include "platform/audiotypes/audio_stream_types.h"

// Platform audio files: opening any file FFmpeg can decode and reading it as 32-bit float, and
// creating WAV, AIFF, M4A or ADTS files and writing float frames into them through an encoder.
// A file handle belongs to one thread at a time; different handles may be used on different
// threads at once.
namespace audiofile {

using Status = int32_t;
inline constexpr Status kOk = 0;
inline constexpr Status kBadParameter = 1;           // null handle, path or buffer; wrong direction
inline constexpr Status kCannotOpen = 2;             // no such file, or nothing decodable in it
inline constexpr Status kCannotCreate = 3;           // the output file cannot be made
inline constexpr Status kUnsupportedFileType = 4;    // file type unknown here
inline constexpr Status kUnsupportedDataFormat = 5;  // data format not possible in that file type
inline constexpr Status kBadClientFormat = 6;        // client format other than the one offered
inline constexpr Status kDecodeFailed = 7;           // the decoder or demuxer reported an error
inline constexpr Status kEncodeFailed = 8;           // the encoder refused the settings or data
inline constexpr Status kWriteFailed = 9;            // the file could not be written or closed
inline constexpr Status kSeekFailed = 10;            // the position cannot be reached
inline constexpr Status kNoMemory = 11;              // a buffer could not be allocated
inline constexpr Status kPropertyNotSupported = 12;  // e.g. bit rates of a PCM file
inline constexpr Status kNoSound = 13;               // a sound stream of which nothing decodes

// File types that can be created.
inline constexpr uint32_t kFileTypeWave = audiotypes::FourCharCode("WAVE");
inline constexpr uint32_t kFileTypeAiff = audiotypes::FourCharCode("AIFF");
inline constexpr uint32_t kFileTypeM4a = audiotypes::FourCharCode("m4af");
inline constexpr uint32_t kFileTypeAdts = audiotypes::FourCharCode("adts");

// Data formats (formatId of a StreamDescription) besides audiotypes::kFormatLinearPcm.
inline constexpr uint32_t kFormatALaw = audiotypes::FourCharCode("alaw");
inline constexpr uint32_t kFormatMuLaw = audiotypes::FourCharCode("ulaw");
inline constexpr uint32_t kFormatAac = audiotypes::FourCharCode("aac ");
inline constexpr uint32_t kFormatAacHe = audiotypes::FourCharCode("aacp");
inline constexpr uint32_t kFormatAacHeV2 = audiotypes::FourCharCode("aach");
inline constexpr uint32_t kFormatAppleLossless = audiotypes::FourCharCode("alac");
inline constexpr uint32_t kFormatMpegLayer3 = audiotypes::FourCharCode(".mp3");
inline constexpr uint32_t kFormatFlac = audiotypes::FourCharCode("flac");
// Any other decodable codec.
inline constexpr uint32_t kFormatOther = audiotypes::FourCharCode("????");

// The only client format: float, packed, one buffer per channel.
inline constexpr uint32_t kClientFormatFlags = audiotypes::kFormatFlagIsFloat |
                                               audiotypes::kFormatFlagIsPacked |
                                               audiotypes::kFormatFlagIsNonInterleaved;

// formatFlags of Apple Lossless: the source bit depth.
inline constexpr uint32_t kLosslessFlag16Bit = 1;
inline constexpr uint32_t kLosslessFlag20Bit = 2;
inline constexpr uint32_t kLosslessFlag24Bit = 3;
inline constexpr uint32_t kLosslessFlag32Bit = 4;

// Encoder bit-rate control modes.
inline constexpr uint32_t kBitRateModeConstant = 0;
inline constexpr uint32_t kBitRateModeAverage = 1;
inline constexpr uint32_t kBitRateModeVariableConstrained = 2;
inline constexpr uint32_t kBitRateModeVariable = 3;
// Largest variable-bit-rate quality.
inline constexpr uint32_t kMaxVbrQuality = 127;

// CreateWithUrl flags.
inline constexpr uint32_t kCreateEraseFile = 1;  // replace a file already at the path

// The client format for a file of `rateHz` and `channels`: 32-bit float, kClientFormatFlags, 4
// bytes per packet and frame, 1 frame per packet.
constexpr audiotypes::StreamDescription ClientFormat(double rateHz, uint32_t channels) {
  audiotypes::StreamDescription format;
  format.sampleRate = rateHz;
  format.formatId = audiotypes::kFormatLinearPcm;
  format.formatFlags = kClientFormatFlags;
  format.bytesPerPacket = sizeof(float);
  format.framesPerPacket = 1;
  format.bytesPerFrame = sizeof(float);
  format.channelsPerFrame = channels;
  format.bitsPerChannel = 32;
  return format;
}

// The caller's buffers, `count` of them: for the client format, one per channel, each holding
// that channel's float samples (channels 1).
struct BufferList {
  uint32_t count = 0;
  audiotypes::AudioBuffer* buffers = nullptr;
};

// Bit rates in bit/s from `lowest` to `highest` that an encoder accepts.
struct BitRateRange {
  double lowest = 0;
  double highest = 0;
};

// An open file; made by OpenUrl or CreateWithUrl, ended by Dispose.
class File;

// Where FFmpeg's own log lines (warnings and errors, one line each without its line end) go; they
// never reach standard error. Until a handler is set they are dropped. Any thread.
using LogHandler = void (*)(const char* line);
inline constexpr int kLogLineBytes = 512;
void SetLogHandler(LogHandler handler);

// Opens the file at `path` for reading its first audio stream.
Status OpenUrl(const char* path, File** file);

// Creates a file of `fileType` holding `format` at `path`; without kCreateEraseFile an existing
// file is refused. Nothing is encoded before the first Write.
Status CreateWithUrl(const char* path,
                     uint32_t fileType,
                     const audiotypes::StreamDescription& format,
                     uint32_t flags,
                     File** file);

// Closes the file and frees the handle. For a file being written this first encodes what is
// buffered, drains the encoder and writes the trailer: anything but kOk means the file is not
// complete. A null handle is kBadParameter.
Status Dispose(File* file);

// The format of the data in the file.
Status GetFileDataFormat(File* file, audiotypes::StreamDescription* format);

// Sets the format the caller reads or writes: ClientFormat of the file's sample rate and channel
// count. Anything else is kBadClientFormat. Read and Write need it set first.
Status SetClientDataFormat(File* file, const audiotypes::StreamDescription& format);

// Length of a file being read, in frames at its sample rate: what the file records, or where its
// sound ends when that comes first. A header's claim is never made up with silence: the sound up
// to 8192 frames past the read position is decoded ahead (and kept for the reads), so an earlier
// end is known before a read asks past it.
Status GetFileLengthFrames(File* file, int64_t* frames);

// Reads up to *frames frames into one float buffer per channel, limited by each buffer's
// byteSize. On return *frames holds the frames delivered (0 at the end) and each byteSize the
// bytes filled.
Status Read(File* file, uint32_t* frames, BufferList* buffers);

// Places the next Read at `frame` (counted from the file's first frame).
Status Seek(File* file, int64_t frame);

// Encodes `frames` frames from one float buffer per channel.
Status Write(File* file, uint32_t frames, const BufferList* buffers);

// The encoder of a file being written. Bit rates exist for the AAC formats only
// (kPropertyNotSupported otherwise). `*count` is the capacity of `ranges` on entry and the number
// of ranges filled on return.
Status GetApplicableEncodeBitRates(File* file, BitRateRange* ranges, uint32_t* count);
Status SetBitRateControlMode(File* file, uint32_t mode);
Status SetVbrQuality(File* file, uint32_t quality);
Status SetBitRate(File* file, uint32_t bitsPerSecond);

}  // namespace audiofile
