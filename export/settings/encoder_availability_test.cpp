#include "export/settings/encoder_availability.h"

#include <gtest/gtest.h>

#include "export/settings/export_codecs.h"

namespace {

// Debian's FFmpeg 5.1, loaded as the component.
TEST(IsFfmpegEncoderAvailable, AnswersForTheInstalledComponent) {
  for (uint32_t codec :
       {kCodecMpeg2Video, kCodecMpeg4, kCodecH264, kCodecMp3, kCodecAac, kCodecAc3})
    EXPECT_TRUE(IsFfmpegEncoderAvailable(codec)) << codec;
  // Debian's 5.1 has no AMR-NB encoder; WMV3 has no row in the codec table; 12345 is no codec.
  for (uint32_t codec : {kCodecAmrNb, kCodecWmv3, 12345u, kCodecNone})
    EXPECT_FALSE(IsFfmpegEncoderAvailable(codec)) << codec;
}

}  // namespace
