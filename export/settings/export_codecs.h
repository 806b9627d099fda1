#pragma once

#include <cstdint>

// The codec numbers that export settings and stream parameters hold: FFmpeg 2.x (libavcodec 55)
// codec ids, with HEVC and AV1 as the four-character values 'H265' and 'AV01'. They are settings
// values: compared only with one another here, and turned into FFmpeg's ids with
// AvCodecIdFromFfmpeg2Number (video/ffmpeg/ffmpeg_codec_ids.h) at the call that hands one to
// FFmpeg. WMV3 and MSS2 have no row in that table; they are only ever compared as settings values.

constexpr uint32_t FourCharacterCodec(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}

// Video.
inline constexpr uint32_t kCodecNone = 0;
inline constexpr uint32_t kCodecMpeg1Video = 1;
inline constexpr uint32_t kCodecMpeg2Video = 2;
inline constexpr uint32_t kCodecH263 = 5;
inline constexpr uint32_t kCodecRv10 = 6;
inline constexpr uint32_t kCodecRv20 = 7;
inline constexpr uint32_t kCodecMpeg4 = 13;
inline constexpr uint32_t kCodecWmv2 = 19;
inline constexpr uint32_t kCodecFlv1 = 22;
inline constexpr uint32_t kCodecDvVideo = 25;
inline constexpr uint32_t kCodecHuffYuv = 26;
inline constexpr uint32_t kCodecH264 = 28;
inline constexpr uint32_t kCodecTheora = 31;
inline constexpr uint32_t kCodecWmv3 = 72;
inline constexpr uint32_t kCodecGif = 98;
inline constexpr uint32_t kCodecAmv = 108;
inline constexpr uint32_t kCodecVp8 = 141;
inline constexpr uint32_t kCodecMss2 = 168;
inline constexpr uint32_t kCodecVp9 = 169;
inline constexpr uint32_t kCodecHevc = FourCharacterCodec('H', '2', '6', '5');
inline constexpr uint32_t kCodecAv1 = FourCharacterCodec('A', 'V', '0', '1');

// Sound.
inline constexpr uint32_t kCodecPcmS16le = 65536;
inline constexpr uint32_t kCodecPcmBluray = 65560;
inline constexpr uint32_t kCodecAdpcmImaAmv = 69651;
inline constexpr uint32_t kCodecAmrNb = 73728;
inline constexpr uint32_t kCodecMp2 = 86016;
inline constexpr uint32_t kCodecMp3 = 86017;
inline constexpr uint32_t kCodecAac = 86018;
inline constexpr uint32_t kCodecAc3 = 86019;
inline constexpr uint32_t kCodecDts = 86020;
inline constexpr uint32_t kCodecVorbis = 86021;
inline constexpr uint32_t kCodecWmav2 = 86024;

// Subtitles.
inline constexpr uint32_t kCodecDvdSubtitle = 94208;
inline constexpr uint32_t kCodecText = 94210;
inline constexpr uint32_t kCodecSsa = 94212;
