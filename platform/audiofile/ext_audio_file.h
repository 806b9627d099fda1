#pragma once

#include <cstdint>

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

// A four-character code packed big-endian first: FourCharCode("WAVE") == 0x57415645.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
         uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// File types that can be created.
inline constexpr uint32_t kFileTypeWave = FourCharCode("WAVE");
inline constexpr uint32_t kFileTypeAiff = FourCharCode("AIFF");
inline constexpr uint32_t kFileTypeM4a = FourCharCode("m4af");
inline constexpr uint32_t kFileTypeAdts = FourCharCode("adts");

// Data formats (formatId of a StreamDescription).
inline constexpr uint32_t kFormatLinearPcm = FourCharCode("lpcm");
inline constexpr uint32_t kFormatALaw = FourCharCode("alaw");
inline constexpr uint32_t kFormatMuLaw = FourCharCode("ulaw");
inline constexpr uint32_t kFormatAac = FourCharCode("aac ");
inline constexpr uint32_t kFormatAacHe = FourCharCode("aacp");
inline constexpr uint32_t kFormatAacHeV2 = FourCharCode("aach");
inline constexpr uint32_t kFormatAppleLossless = FourCharCode("alac");
inline constexpr uint32_t kFormatMpegLayer3 = FourCharCode(".mp3");
inline constexpr uint32_t kFormatFlac = FourCharCode("flac");
inline constexpr uint32_t kFormatOther = FourCharCode("????");  // any other decodable codec

// formatFlags of linear PCM.
inline constexpr uint32_t kFlagFloat = 0x1;
inline constexpr uint32_t kFlagBigEndian = 0x2;
inline constexpr uint32_t kFlagSignedInteger = 0x4;
inline constexpr uint32_t kFlagPacked = 0x8;
inline constexpr uint32_t kFlagNonInterleaved = 0x20;
// The only client format: float, packed, one buffer per channel.
inline constexpr uint32_t kClientFormatFlags = kFlagFloat | kFlagPacked | kFlagNonInterleaved;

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

// The layout of audio in a file or as exchanged with the caller.
struct StreamDescription {
  double sampleRate = 0;
  uint32_t formatId = 0;
  uint32_t formatFlags = 0;
  uint32_t bytesPerPacket = 0;
  uint32_t framesPerPacket = 0;
  uint32_t bytesPerFrame = 0;
  uint32_t channelsPerFrame = 0;
  uint32_t bitsPerChannel = 0;
};

// One caller buffer: for the client format, one channel of float samples.
struct Buffer {
  uint32_t channels = 1;
  uint32_t byteSize = 0;
  void* data = nullptr;
};

struct BufferList {
  uint32_t count = 0;
  Buffer* buffers = nullptr;
};

// Bit rates in bit/s from `lowest` to `highest` that an encoder accepts.
struct BitRateRange {
  double lowest = 0;
  double highest = 0;
};

// An open file; made by OpenUrl or CreateWithUrl, ended by Dispose.
class File;

// Opens the file at `path` for reading its first audio stream.
Status OpenUrl(const char* path, File** file);

// Creates a file of `fileType` holding `format` at `path`; without kCreateEraseFile an existing
// file is refused. Nothing is encoded before the first Write.
Status CreateWithUrl(const char* path,
                     uint32_t fileType,
                     const StreamDescription& format,
                     uint32_t flags,
                     File** file);

// Closes the file and frees the handle. For a file being written this first encodes what is
// buffered, drains the encoder and writes the trailer: anything but kOk means the file is not
// complete. A null handle is kBadParameter.
Status Dispose(File* file);

// The format of the data in the file.
Status GetFileDataFormat(File* file, StreamDescription* format);

// Sets the format the caller reads or writes: the file's sample rate and channel count as 32-bit
// float, kClientFormatFlags, 4 bytes per packet and frame, 1 frame per packet. Anything else is
// kBadClientFormat. Read and Write need it set first.
Status SetClientDataFormat(File* file, const StreamDescription& format);

// Length of a file being read, in frames at its sample rate.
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
