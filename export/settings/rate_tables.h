#pragma once

#include <cstdint>

// The "no quality value" answer of GetQualityForCodec: the codec has no quality scale.
inline constexpr uint32_t kNoQualityValue = 0xFFFFFFFF;

// The encoder's quality value for a quality level (0 best to 4 smallest; 5 or more reads as 3):
// MPEG-4's quantiser scale, H.264's and VP8/VP9's constant rate factor, Theora's and Vorbis's
// quality 0-10; kNoQualityValue for any other codec.
uint32_t GetQualityForCodec(uint32_t codec, uint32_t qualityLevel);

// The sound bit rate of a quality level, for codecs without a quality scale (kbit/s).
uint32_t GetDefaultAudioBitRate(uint32_t qualityLevel);

// The default video bit rate and peak rate (kbit/s) of H.263, RV20, FLV1 and VP8 at a quality
// level, scaled from the table's reference frame size and 30000/1001 frames per second to the
// frame's size and rate. Any other codec leaves both outputs untouched.
void GetDefaultVideoBitRate(uint32_t codec,
                            int32_t width,
                            int32_t height,
                            uint32_t qualityLevel,
                            uint32_t* bitRateKbps,
                            uint32_t* maxRateKbps,
                            double frameRate);
