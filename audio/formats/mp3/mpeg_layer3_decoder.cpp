/*
 * Turns the side information and main data of Layer III frames into interleaved integer samples.
 * LoadFrame appends a frame's main data to the bit reservoir, then DecodeFrameBody decodes its
 * granules in order. Each granule passes through scale factors, Huffman decoding, requantization,
 * stereo, reordering or alias reduction, inverse MDCT and synthesis. The reservoir, scale factors,
 * overlap and synthesis state carry over between calls, so frames must come in stream order, with
 * Reset where that order breaks.
 */
#include "audio/formats/mp3/mpeg_layer3_decoder.h"

#include <cstdlib>
#include <cstring>

#include "audio/formats/mp3/mpeg_layer3_antialias.h"
#include "audio/formats/mp3/mpeg_layer3_huffman.h"
#include "audio/formats/mp3/mpeg_layer3_imdct.h"
#include "audio/formats/mp3/mpeg_layer3_requantize.h"
#include "audio/formats/mp3/mpeg_layer3_stereo.h"

namespace {

// Count of subbands that hold a non-zero value of `xr`.
int SubbandLimit(const float* xr) {
  for (int i = kMpegLayer3LinesPerGranule - 1; i >= 0; --i) {
    if (xr[i] != 0.0f)
      return i / kMpegLayer3LinesPerSubband + 1;
  }
  return 0;
}

}  // namespace

void MpegLayer3Decoder::Open(const MpegLayer3StreamFormat& format) {
  format_ = format;
  if (format_.channels != 1)
    format_.channels = 2;
  mpeg1_ = format_.versionIndex == 0;
  bands_ = &GetMpegLayer3BandTable(format_.versionIndex, format_.sampleRateIndex);
  BuildMpegLayer3ReorderTable(*bands_, reorder_);
  GetMpegLayer3Tables();
  Reset();
}

void MpegLayer3Decoder::Reset() {
  // With nothing held, LoadFrame returns false for a next frame whose main data begins in earlier
  // frames.
  held_ = 0;
  memset(reservoir_, 0, sizeof reservoir_);
  memset(overlap_, 0, sizeof overlap_);
  synthesis_.Reset();
  scalefactors_[0] = MpegLayer3Scalefactors();
  scalefactors_[1] = MpegLayer3Scalefactors();
}

bool MpegLayer3Decoder::LoadFrame(const uint8_t* sideInfo,
                                  const uint8_t* mainData,
                                  int mainDataBytes,
                                  int mode,
                                  int modeExtension) {
  // This failure leaves the decoder's state untouched, unlike the false returned at the end, by
  // which time the frame has been stored.
  if (mainDataBytes < 0 || mainDataBytes > kMaxMainDataBytes)
    return false;
  ParseMpegLayer3SideInfo(sideInfo, mpeg1_, format_.channels, &sideInfo_);
  mode_ = mode;
  modeExtension_ = modeExtension;
  const int begin = sideInfo_.mainDataBegin;
  const bool decodable = held_ >= begin;
  // With 1000 bytes held and a begin of 200, bytes 800..999 move to the front and the new data
  // follows them. If fewer are held than needed, all are kept and the new data is still added, so
  // that later frames can refer back to it.
  const int keep = held_ < begin ? held_ : begin;
  memmove(reservoir_, reservoir_ + held_ - keep, size_t(keep));
  memcpy(reservoir_ + keep, mainData, size_t(mainDataBytes));
  held_ = keep + mainDataBytes;
  memset(reservoir_ + held_, 0, kPaddingBytes);
  return decodable;
}

void MpegLayer3Decoder::DecodeFrameBody(int32_t* out) {
  const int granules = mpeg1_ ? 2 : 1;
  for (int gr = 0; gr < granules; ++gr)
    DecodeGranule(gr, out + gr * kMpegLayer3LinesPerGranule * format_.channels);
}

void MpegLayer3Decoder::DecodeGranule(int granule, int32_t* out) {
  const int channels = format_.channels;
  MpegLayer3StereoMode stereo;
  stereo.mpeg1 = mpeg1_;
  if (channels == 2 && mode_ == kModeJointStereo) {
    stereo.midSide = (modeExtension_ & 2) != 0;
    stereo.intensity = (modeExtension_ & 1) != 0;
  }

  // The granules' data follow each other from the start of the reservoir; bits past what is held
  // read as zeros (the padding).
  const uint32_t heldBits = uint32_t(held_) * 8;
  uint32_t start = 0;
  for (int gr = 0; gr < granule; ++gr) {
    for (int ch = 0; ch < channels; ++ch)
      start += sideInfo_.granules[gr][ch].part23Length;
  }
  int lineCount[2] = {0, 0};
  for (int ch = 0; ch < channels; ++ch) {
    const MpegLayer3GranuleInfo& info = sideInfo_.granules[granule][ch];
    // Damaged lengths can point past the held data; clamping keeps the reader within the data and
    // its zero padding.
    const uint32_t from = start < heldBits ? start : heldBits;
    uint32_t end = start + info.part23Length;
    if (end > heldBits)
      end = heldBits;
    // The next channel starts where the declared length ends, wherever the reader of this one
    // stops.
    start += info.part23Length;
    MpegLayer3BitStream stream(reservoir_, from);
    ReadMpegLayer3Scalefactors(&stream, info, mpeg1_, granule, sideInfo_.scfsi[ch],
                               stereo.intensity && ch == 1, &scalefactors_[ch]);
    int lines = 0;
    // Scale factors that ran past the end of the part leave no bits for the spectrum, so the line
    // count stays 0.
    if (stream.Position() <= end) {
      lines = DecodeMpegLayer3Spectrum(&stream, end, info, bands_->longEdges, format_.versionIndex,
                                       values_);
    }
    RequantizeMpegLayer3(values_, lines, info, scalefactors_[ch], *bands_, xr_[ch]);
    lineCount[ch] = lines;
  }

  // Stereo processing needs both channels requantized, which is why the channel loop is split
  // here. Either channel can receive values from the other, so both take the larger line count.
  if (stereo.midSide || stereo.intensity) {
    const int lines = lineCount[0] > lineCount[1] ? lineCount[0] : lineCount[1];
    ProcessMpegLayer3Stereo(stereo, sideInfo_.granules[granule][1], scalefactors_[1], *bands_,
                            lines, xr_[0], xr_[1]);
    lineCount[0] = lineCount[1] = lines;
  }

  for (int ch = 0; ch < channels; ++ch) {
    const MpegLayer3GranuleInfo& info = sideInfo_.granules[granule][ch];
    float* xr = xr_[ch];
    if (info.blockType == kMpegLayer3BlockShort) {
      if (lineCount[ch] > 0) {
        ReorderMpegLayer3ShortBlock(reorder_, info.mixedBlock ? kMpegLayer3MixedLongLines : 0, xr);
        // In a mixed block only the lowest subbands are long, and boundary 1 is the one between
        // them.
        if (info.mixedBlock)
          ReduceMpegLayer3Aliases(1, xr);
      }
    } else {
      // With 100 lines the last one lies in subband 5, and 100 / 18 + 1 = 6 includes the boundary
      // above it, across which values spill into subband 6.
      ReduceMpegLayer3Aliases(lineCount[ch] / kMpegLayer3LinesPerSubband + 1, xr);
    }
    // The limit is measured afresh because the steps above may have moved values into higher
    // subbands. The call is made even for a silent granule, as the overlap from the previous one
    // still has to be output.
    MpegLayer3Imdct(xr, SubbandLimit(xr), info.blockType, info.mixedBlock != 0, overlap_[ch],
                    samples_);
    // samples_ is shared by the channels, so it is used up before the next pass; starting at out +
    // ch with a step of `channels` interleaves the output.
    synthesis_.Synthesize(ch, samples_, kMpegLayer3LinesPerSubband, out + ch, channels);
  }
}
