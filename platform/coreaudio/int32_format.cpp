/*
 * Fills in a stream description for 32-bit integer samples and checks a client's description
 * against the same layout, so that what the first function builds from a channel count and rate in
 * range passes the second.
 */
#include "platform/coreaudio/int32_format.h"

namespace coreaudio {

namespace {

constexpr uint32_t kInt32BytesPerSample = 4;

}  // namespace

audiotypes::StreamDescription Int32StreamFormat(double rateHz, uint32_t channels) {
  audiotypes::StreamDescription format;
  format.sampleRate = rateHz;
  format.formatId = audiotypes::kFormatLinearPcm;
  format.formatFlags = audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked;
  // A packet is one frame, so both sizes agree: two channels give 8 bytes.
  format.bytesPerPacket = channels * kInt32BytesPerSample;
  format.framesPerPacket = 1;
  format.bytesPerFrame = channels * kInt32BytesPerSample;
  format.channelsPerFrame = channels;
  format.bitsPerChannel = 32;
  return format;
}

bool IsInt32StreamFormat(const audiotypes::StreamDescription& f, uint32_t maxChannels) {
  // Tying the frame size to the channel count rules out padding without a look at the packed flag.
  // A NaN rate fails the range comparisons.
  return f.formatId == audiotypes::kFormatLinearPcm &&
         (f.formatFlags & audiotypes::kFormatFlagIsFloat) == 0 &&
         (f.formatFlags & audiotypes::kFormatFlagIsSignedInteger) != 0 && f.bitsPerChannel == 32 &&
         f.channelsPerFrame >= 1 && f.channelsPerFrame <= maxChannels && f.framesPerPacket == 1 &&
         f.bytesPerFrame == f.channelsPerFrame * kInt32BytesPerSample &&
         f.bytesPerPacket == f.bytesPerFrame && f.sampleRate >= 1 && f.sampleRate <= 1e6;
}

}  // namespace coreaudio
