#pragma once

#include <cstdint>

#include "platform/audiofile/ext_audio_file.h"

// What a caller wants written through the platform audio file service: the sound's format, the
// file type and data format as four-character codes, and the encoder settings of the coded
// formats. A plain value; any thread.
struct ExtAudioFormat {
  // WAV format tags that Init understands.
  static constexpr int32_t kCodecPcm = 1;
  static constexpr int32_t kCodecFloat = 3;
  static constexpr int32_t kCodecALaw = 6;
  static constexpr int32_t kCodecMuLaw = 7;

  uint32_t sampleRate = 0;
  uint8_t channels = 0;
  uint8_t bitsPerSample = 0;
  uint8_t isFloat = 0;
  uint8_t bigEndian = 0;
  uint32_t fileType = audiofile::kFileTypeWave;
  uint32_t dataFormat = 0;
  uint32_t bitRateKbps = 0;
  uint32_t vbrQuality = 0;
  uint32_t bitRateMode = 0;  // the encoder's bit-rate control mode; 3 = variable

  // Rate, channels and bits; file type 'WAVE', little-endian; data format by WAV `codec`: 1
  // 'lpcm', 3 'lpcm' float, 6 'alaw', 7 'ulaw' (other codecs keep the data format and float
  // flag as they are).
  void Init(uint32_t rateHz, uint8_t channelCount, uint8_t bits, int32_t codec);
};

// The file's data format for `format`: rate, data format and channels; 1024 frames a packet for
// 'aac '; the bit-depth flags of 'alac' (16 -> 1, 20 -> 2, 24 -> 3, 32 -> 4) when not float; for
// 'lpcm' packed signed integer or float samples of `bitsPerSample` bits (big-endian when asked),
// one frame a packet.
audiotypes::StreamDescription FileFormatFor(const ExtAudioFormat& format);

// The applicable bit rate nearest `wantedBitsPerSecond` among `ranges` (in the encoder's order):
// the wanted rate when a range holds it, the lowest value of the first range above it, or the
// highest value of the last range when it is above them all. No ranges: the wanted rate.
uint32_t NearestApplicableBitRate(uint32_t wantedBitsPerSecond,
                                  const audiofile::BitRateRange* ranges,
                                  uint32_t count);
