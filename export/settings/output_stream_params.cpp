/*
 * Turns the export settings, where each container has its own fields, into one common set of
 * stream parameters. GetOutputStreamParams rejects unknown containers, resets the result, copies
 * the general block where it applies, and then lets a switch on the container fill in or override
 * values before the header flags are set. That order matters, because some cases read the codec
 * the general block has just stored. IsH264Export answers from the settings alone and needs no
 * earlier call.
 */
#include "export/settings/output_stream_params.h"

#include "export/settings/export_codecs.h"

namespace {

// The sample rates and channel counts some containers fix.
constexpr uint32_t kAsfSampleRate = 48000;
constexpr uint32_t kDvdSampleRate = 48000;
constexpr uint32_t kBluraySampleRate = 96000;
constexpr uint32_t kPspSampleRate = 24000;
constexpr uint32_t kFlvH264SampleRate = 44100;
constexpr uint32_t kFlvFlv1SampleRate = 22050;
constexpr uint8_t kStereo = 2;

// The containers that keep the codecs' configuration in their header.
bool HasGlobalHeaders(uint32_t containerId) {
  // A narrower list than IsGeneralContainer: containers 9 and 10, Ogg and WebM take the general
  // block but get no global header flags.
  switch (containerId) {
    case kContainerMp4:
    case kContainerMov:
    case kContainerFlv:
    case kContainerMatroska:
    case kContainerIpod:
      return true;
    default:
      return false;
  }
}

// Works on its own copy, so the caller's settings keep the stored level. A level of 7 comes out as
// 3, while 0 to 4 pass unchanged.
ExportRateBlock WithEffectiveLevel(ExportRateBlock block) {
  block.qualityLevel = EffectiveQualityLevel(block.qualityLevel);
  return block;
}

void FillGeneralBlock(const ExportSettings& settings, OutputStreamParams* params) {
  params->videoCodec = settings.videoCodec;
  params->audioCodec = settings.audioCodec;
  params->videoRate = WithEffectiveLevel(settings.videoRate);
  params->audioRate = WithEffectiveLevel(settings.audioRate);
  params->audioBitRate = settings.audioFormat.bitRateKbps;
  params->sampleRate = settings.audioFormat.sampleRate;
  params->channels = settings.audioFormat.channels;
  // Keeping the source's channels wins over a stored limit: with both set, the limit becomes 0.
  params->channelLimit = settings.keepSourceChannels ? 0 : settings.channelLimit;
}

// Container 0; false when a compressor of the user's choice leaves the codecs open.
bool FillAvi(const ExportSettings& settings, OutputStreamParams* params) {
  // Returns before writing anything, so the parameters keep the defaults the caller has just reset
  // them to.
  if (settings.aviCompressorSource != 0)
    return false;
  if (settings.aviVideoChoice == kAviVideoH264) {
    params->videoCodec = kCodecH264;
    params->videoRate = settings.aviH264Rate;
  } else if (settings.aviVideoChoice == kAviVideoHuffYuv) {
    // No rate block is copied for HuffYUV, so videoRate stays at its default.
    params->videoCodec = kCodecHuffYuv;
  } else {
    params->videoCodec = kCodecMpeg4;
    params->videoRate = settings.aviMpeg4Rate;
  }
  // MP3 is used whichever encoder was chosen above. For the bit rate below, 100 kbit/s over 6
  // channels gives 100 / 6 = 16, times 2 = 32, where multiplying first would give 33. A channel
  // count of 0 skips the division and passes the setting on as it is.
  params->audioCodec = kCodecMp3;
  // The setting covers all channels; the parameters count per pair of channels (integer
  // division first).
  params->audioBitRate = settings.aviChannels != 0
                             ? settings.aviAudioBitRate / settings.aviChannels * 2
                             : settings.aviAudioBitRate;
  params->sampleRate = settings.aviSampleRate;
  params->channels = uint8_t(settings.aviChannels);
  return true;
}

}  // namespace

// Decides which containers read the shared video and audio fields of the settings. A container
// added here gets them copied by GetOutputStreamParams even without a case of its own in the
// switch there.
bool IsGeneralContainer(uint32_t containerId) {
  switch (containerId) {
    case kContainerMp4:
    case kContainerMov:
    case kContainerFlv:
    case kContainerGeneral9:
    case kContainerGeneral10:
    case kContainerMatroska:
    case kContainerOgg:
    case kContainerWebm:
    case kContainerIpod:
      return true;
    default:
      return false;
  }
}

bool GetOutputStreamParams(const ExportSettings& settings, OutputStreamParams* params) {
  const uint32_t container = settings.containerId;
  // Tested before the reset below, so a rejected id leaves the caller's parameters untouched. Id 8
  // lies inside the range but names no container.
  if (container > kLastContainerId || container == 8)
    return false;
  *params = OutputStreamParams{};
  // Must run before the switch: the MP4, iPod and FLV cases test the video codec stored here and
  // replace the sample rate copied with it.
  if (IsGeneralContainer(container))
    FillGeneralBlock(settings, params);

  switch (container) {
    case kContainerAvi:
      // A user-selected compressor still counts as success: the caller gets true with parameters
      // at their defaults.
      if (!FillAvi(settings, params))
        return true;
      break;
    case kContainerAsf:
      params->videoCodec = kCodecWmv2;
      params->audioCodec = kCodecWmav2;
      params->audioBitRate = settings.asfAudioBitRate;
      params->sampleRate = kAsfSampleRate;
      params->channels = kStereo;
      break;
    case kContainerMpegProgram:
      params->videoCodec = settings.mpegVideoCodec;
      params->audioCodec = kCodecMp2;
      break;
    case kContainerMobile:
      params->videoCodec = settings.mobileVideoCodec;
      params->audioCodec = settings.mobileAudioCodec;
      break;
    case kContainerMp4:
    case kContainerIpod: {
      // Each of the two containers has its own PSP flag; the other one's is ignored.
      const bool psp = container == kContainerMp4 ? settings.mp4Psp : settings.ipodPsp;
      // Replaces the sample rate from the settings with 24000 Hz, but only for codecs other than
      // H.264, which keeps the rate the settings ask for.
      if (psp && params->videoCodec != kCodecH264)
        params->sampleRate = kPspSampleRate;
      break;
    }
    case kContainerFlv:
      // H.264 fixes only the sample rate, while FLV1 fixes both the rate and a single channel.
      // With another codec, the values from the general block stand.
      if (params->videoCodec == kCodecH264) {
        params->sampleRate = kFlvH264SampleRate;
      } else if (params->videoCodec == kCodecFlv1) {
        params->sampleRate = kFlvFlv1SampleRate;
        params->channels = 1;
      }
      break;
    case kContainerDvd:
      params->videoCodec = settings.dvdVideoCodec;
      params->audioCodec = kCodecAc3;
      params->audioBitRate = settings.dvdAudioBitRate;
      params->sampleRate = kDvdSampleRate;
      params->channels = kStereo;
      break;
    case kContainerAnimatedGif:
      params->videoCodec = kCodecGif;
      break;
    case kContainerDv:
      params->videoCodec = kCodecDvVideo;
      params->audioCodec = kCodecPcmS16le;
      break;
    case kContainerBluray:
      params->videoRate = settings.blurayRate;
      params->videoCodec = settings.blurayVideoCodec;
      params->audioCodec = settings.blurayAudioCodec;
      params->sampleRate = kBluraySampleRate;
      params->channels = kStereo;
      break;
    case kContainerFreeCodecs:
      params->videoCodec = settings.freeVideoCodec;
      params->audioCodec = settings.freeAudioCodec;
      params->sampleRate = settings.freeSampleRate;
      break;
    case kContainerDivxAvi:
    case kContainerXvidAvi:
      params->videoCodec = kCodecMpeg4;
      params->audioCodec = kCodecAc3;
      break;
    case kContainerAmv:
      params->videoCodec = kCodecAmv;
      params->audioCodec = kCodecAdpcmImaAmv;
      break;
    default:  // the other general containers take their block as it is
      break;
  }
  // Runs after the switch, so the flags depend on the container alone and not on the codecs
  // chosen.
  if (HasGlobalHeaders(container)) {
    params->globalHeader = 1;
    params->audioGlobalHeader = 1;
  }
  return true;
}

// The answer depends on the container as well as the codec fields: DVD, Ogg, WebM and container 14
// give false even when their codec field holds H.264.
bool IsH264Export(const ExportSettings& settings) {
  switch (settings.containerId) {
    case kContainerMp4:
    case kContainerMov:
    case kContainerFlv:
    case kContainerMatroska:
    case kContainerIpod:
      return settings.videoCodec == kCodecH264;
    case kContainerBluray:
      return settings.blurayVideoCodec == kCodecH264;
    case kContainerDvd:
    case 8:
    case kContainerGeneral9:
    case kContainerGeneral10:
    case kContainerAnimatedGif:
    case kContainerDv:
    case kContainerFreeCodecs:
    case kContainerOgg:
    case kContainerWebm:
      return false;
    default:
      // Of the ids that get here, only AVI can give true; the mobile container gives false
      // whatever its codec. The two AVI conditions match those under which FillAvi picks H.264.
      return settings.containerId == kContainerAvi && settings.aviCompressorSource == 0 &&
             settings.aviVideoChoice == kAviVideoH264;
  }
}
