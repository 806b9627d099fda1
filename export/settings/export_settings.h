#pragma once

#include <cstdint>

// The containers an export can write (ExportSettings::containerId). 8 is no container.
inline constexpr uint32_t kContainerAvi = 0;
inline constexpr uint32_t kContainerAsf = 1;
inline constexpr uint32_t kContainerMpegProgram = 2;
inline constexpr uint32_t kContainerMobile = 3;  // the format comes from the file name
inline constexpr uint32_t kContainerMp4 = 4;
inline constexpr uint32_t kContainerMov = 5;
inline constexpr uint32_t kContainerFlv = 6;
inline constexpr uint32_t kContainerDvd = 7;
inline constexpr uint32_t kContainerGeneral9 = 9;
inline constexpr uint32_t kContainerGeneral10 = 10;
inline constexpr uint32_t kContainerAnimatedGif = 11;
inline constexpr uint32_t kContainerDv = 12;
inline constexpr uint32_t kContainerBluray = 13;
inline constexpr uint32_t kContainerFreeCodecs = 14;  // video, audio and rate from its own block
inline constexpr uint32_t kContainerMatroska = 15;
inline constexpr uint32_t kContainerOgg = 16;
inline constexpr uint32_t kContainerWebm = 17;
inline constexpr uint32_t kContainerIpod = 18;
inline constexpr uint32_t kContainerDivxAvi = 19;
inline constexpr uint32_t kContainerXvidAvi = 20;
inline constexpr uint32_t kContainerAmv = 21;
inline constexpr uint32_t kLastContainerId = kContainerAmv;

// `aviVideoChoice`: the codec of the built-in AVI encoders (other values mean MPEG-4).
inline constexpr uint32_t kAviVideoMpeg4 = 0;
inline constexpr uint32_t kAviVideoHuffYuv = 1;
inline constexpr uint32_t kAviVideoH264 = 2;

// `channelLimit`.
inline constexpr uint8_t kChannelLimitNone = 0;
inline constexpr uint8_t kChannelLimitMono = 1;
inline constexpr uint8_t kChannelLimitStereo = 2;

// Quality levels run from 0 (best) to 4 (smallest); a stored level of 5 or more is read as 3.
inline constexpr uint32_t kQualityLevelCount = 5;
inline constexpr uint32_t kFallbackQualityLevel = 3;
inline constexpr uint32_t EffectiveQualityLevel(uint32_t level) {
  return level < kQualityLevelCount ? level : kFallbackQualityLevel;
}

// How one stream is rated: constant quality at a level, or an average bit rate. It travels
// unchanged from the settings into the stream parameters.
struct ExportRateBlock {
  uint32_t useQuality = 0;    // nonzero: constant-quality mode
  uint32_t qualityLevel = 0;  // 0 best to 4 smallest
  uint32_t bitRateKbps = 0;   // average bit rate
  uint32_t dialogValues[3] = {};
  double frameRate = 0;  // 0 is read as 10.0 by the frame pipeline
  uint32_t finalValue = 0;
};
static_assert(sizeof(ExportRateBlock) == 40);

// What the general containers' sound block says beyond its rate: carried into the stream
// parameters' audio bit rate, sample rate (0: the source's) and channel count (0: the source's).
struct ExportAudioFormat {
  uint32_t bitRateKbps = 0;
  uint32_t sampleRate = 0;
  uint8_t channels = 0;
  uint8_t dialogBytes[7] = {};
};
static_assert(sizeof(ExportAudioFormat) == 16);

// One export's settings, as the export dialog (or the program, for its own conversions) fills
// them. Codec fields hold the numbers of export_codecs.h. Copied by value into each object of the
// export that needs it, never shared.
struct ExportSettings {
  // The general containers (4, 5, 6, 9, 10, 15-18).
  uint32_t videoCodec = 0;
  ExportRateBlock videoRate;
  uint8_t fastEncode = 0;  // VP8/VP9 "realtime" instead of "good"
  uint32_t audioCodec = 0;
  ExportRateBlock audioRate;
  ExportAudioFormat audioFormat;
  uint8_t keepSourceChannels = 0;
  uint8_t channelLimit = kChannelLimitNone;

  // Output geometry (the frame pipeline's).
  uint8_t resize = 0;
  uint8_t forceOutputRate = 0;
  uint8_t useRateConversion = 0;
  uint32_t outputWidth = 0;
  uint32_t outputHeight = 0;
  double outputRate = 0;

  // Device profiles (rows 0-3) of containers 19 and 20.
  uint32_t divxProfile = 0;
  uint32_t divxAudioBitRate = 0;
  uint32_t xvidProfile = 0;
  uint32_t xvidAudioBitRate = 0;

  // AVI.
  // Nonzero: the frames go to a video compressor the user selected ("uncompressed" AVI as far as
  // the program's own encoders, writers and FFmpeg are concerned: none of them takes part).
  uint32_t aviCompressorSource = 0;
  uint32_t aviVideoChoice = kAviVideoMpeg4;
  ExportRateBlock aviH264Rate;
  ExportRateBlock aviMpeg4Rate;
  uint32_t aviAudioBitRate = 0;  // kbit/s for all channels
  uint32_t aviSampleRate = 0;
  uint32_t aviChannels = 0;

  // ASF.
  uint32_t asfVideoBitRate = 0;
  uint32_t asfVideoMaxRate = 0;
  uint32_t asfAudioBitRate = 0;
  uint8_t asfVariant = 0;  // 1: the file is named ".asf", else ".wmv"

  // MPEG program stream.
  uint32_t mpegVideoCodec = 0;
  uint32_t mpegVideoBitRate = 0;
  uint32_t mpegVideoMaxRate = 0;
  uint32_t mpegAudioBitRate = 0;
  uint32_t mpegSampleRate = 0;

  // Mobile container.
  uint32_t mobileVideoCodec = 0;
  uint32_t mobileCustomRates = 0;  // 0: the default bit-rate table at quality level 3
  uint32_t mobileMpeg4UseQuality = 0;
  uint32_t mobileMpeg4QualityLevel = 0;
  uint32_t mobileMpeg4BitRateKbps = 0;
  uint32_t mobileH263BitRate = 0;
  uint32_t mobileH263MaxRate = 0;
  uint32_t mobileH263Width = 0;
  uint32_t mobileH263Height = 0;
  uint32_t mobileAudioCodec = 0;
  uint32_t mobileAudioBitRate = 0;

  // PSP and iPod variants of MP4 (container 4) and iPod (container 18).
  uint8_t mp4Psp = 0;
  uint8_t mp4Ipod = 0;
  uint8_t ipodPsp = 0;
  uint8_t ipodIpod = 0;

  // DVD.
  uint32_t dvdVideoCodec = 0;
  uint32_t dvdVideoBitRate = 0;
  uint32_t dvdVideoMaxRate = 0;
  uint32_t dvdAudioBitRate = 0;  // at least 96
  uint8_t dvdPal = 0;
  uint8_t dvdDialogFlag = 0;
  uint8_t dvdAddMuxerFlags = 0;  // adds the muxer flags 0x20040000
  uint8_t dvdWide = 0;
  uint8_t dvdTitle = 0;  // 0 is read as 1
  uint8_t dvdVobId = 1;  // the VOB id of the navigation packs (ids count from 1)
  char dvdFileNamePattern[260] = {};
  uint8_t dvdPatternTakesTitleOnly = 0;

  // DV.
  uint8_t dvPal = 0;
  uint8_t dvWide = 0;

  // Blu-ray.
  uint8_t blurayHd = 0;
  ExportRateBlock blurayRate;
  uint8_t blurayFullWidth = 0;  // 1920 instead of 1440 pixels
  uint32_t blurayVideoCodec = 0;
  uint32_t blurayAudioCodec = 0;

  // Container 14.
  uint32_t freeVideoCodec = 0;
  uint32_t freeAudioCodec = 0;
  uint32_t freeSampleRate = 0;

  // AMV.
  uint32_t amvWidth = 0;
  uint32_t amvHeight = 0;
  uint32_t amvFrameRate = 0;  // frames per second

  // Frames the export is expected to write; 0 when unknown.
  uint32_t expectedFrameCount = 0;

  uint32_t containerId = kContainerAvi;
};

// The settings of the program's own conversions of a video it cannot index: MP4 with H.264 at
// constant quality level 3 and AAC at 128 kbit/s per pair of channels, keeping the source's
// channel count and sample rate; no expected frame count, the source's frame rate (frame rate 0,
// no rate conversion).
ExportSettings DefaultConversionSettings();
