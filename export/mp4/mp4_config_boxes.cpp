/*
 * Turns a track's configuration bytes into the box that tells a decoder how to set itself up. For
 * H.264 and H.265, byte-stream parameter sets are walked unit by unit, sorted by type and written
 * as a record, while bytes without a start code are copied as they stand. For `esds` the bytes are
 * wrapped in nested descriptors, whose lengths have to be worked out before anything is written.
 */
#include "export/mp4/mp4_config_boxes.h"

#include <cmath>
#include <cstddef>

#include "export/mp4/h264_nal_units.h"
#include "export/mp4/mp4_box_buffer.h"
#include "export/mp4/mp4_track.h"
#include "export/settings/export_codecs.h"

namespace {

// Signed like the lengths compared with it, so a negative length fails the test as well and never
// reaches the cast to an unsigned size.
constexpr int32_t kShortestConfiguration = 7;

// H.264 types come from the low five bits of the header byte (0x67 gives 7), H.265 types from the
// six bits above the lowest (0x40 gives 32).
constexpr uint8_t kH264SequenceParameterSetType = 7;
constexpr uint8_t kH264PictureParameterSetType = 8;
constexpr uint8_t kH265VideoParameterSetType = 32;
constexpr uint8_t kH265SequenceParameterSetType = 33;
constexpr uint8_t kH265PictureParameterSetType = 34;

// Descriptor tags and values of the elementary stream descriptor.
constexpr uint8_t kEsDescriptorTag = 0x03;
constexpr uint8_t kDecoderConfigTag = 0x04;
constexpr uint8_t kDecoderSpecificInfoTag = 0x05;
constexpr uint8_t kSlConfigTag = 0x06;
constexpr uint8_t kObjectTypeMpeg4Visual = 0x20;
constexpr uint8_t kObjectTypeMpeg4Audio = 0x40;
constexpr uint8_t kObjectTypeMp3 = 0x6B;
constexpr uint8_t kStreamTypeVisual = 0x11;
constexpr uint8_t kStreamTypeAudio = 0x15;
constexpr uint8_t kSlPredefinedMp4 = 0x02;
constexpr uint32_t kDescriptorHeaderBytes = 5;  // tag and the 4-byte length

// Does not own its bytes. A length of 0 means that no such set has been seen.
struct NalUnit {
  const uint8_t* bytes = nullptr;
  uint64_t length = 0;
};

// Passes the configuration's units to `keep` with their type from `typeOf`.
template <typename TypeOf, typename Keep>
void WalkUnits(const uint8_t* bytes, int32_t length, TypeOf typeOf, Keep keep) {
  // The first byte of a unit is read with no length check, so this relies on the reader handing
  // out units of at least one byte.
  H264::AnnexBUnitReader reader(bytes, uint64_t(length));
  NalUnit unit;
  while (reader.Next(&unit.bytes, &unit.length))
    keep(typeOf(unit.bytes[0]), unit);
}

// Callers test FitsRecord first, because Put16 would drop the upper bits of a longer length.
void PutUnitWithLength(const NalUnit& unit, Mp4BoxBuffer* out) {
  out->Put16(uint32_t(unit.length));
  out->PutBytes(unit.bytes, unit.length);
}

// Descriptor lengths always take the 4-byte form.
void PutDescriptorHeader(uint8_t tag, uint32_t length, Mp4BoxBuffer* out) {
  // Each byte carries seven bits of the length, and the top bit says that another byte follows. A
  // length of 300 is written as 80 80 82 2C.
  out->Put8(tag);
  out->Put8((length >> 21) | 0x80);
  out->Put8((length >> 14) | 0x80);
  out->Put8((length >> 7) | 0x80);
  out->Put8(length & 0x7F);
}

// Parameter-set units longer than a 16-bit length can hold cannot go into a record.
bool FitsRecord(const NalUnit& unit) {
  return unit.length <= 0xFFFF;
}

}  // namespace

// The box is begun and ended on every path, so the caller gets at least its 8-byte header.
void AppendAvcCBox(const uint8_t* bytes, int32_t length, Mp4BoxBuffer* out) {
  const size_t box = out->BeginBox("avcC");
  if (length >= kShortestConfiguration) {
    if (!H264::BeginsWithStartCode(bytes, uint64_t(length))) {
      out->PutBytes(bytes, uint64_t(length));
    } else {
      NalUnit sps;
      NalUnit pps;
      WalkUnits(
          bytes, length, [](uint8_t header) { return uint8_t(header & 0x1F); },
          [&](uint8_t type, const NalUnit& unit) {
            // A later unit replaces an earlier one of the same type, and units of other types are
            // passed over.
            if (type == kH264SequenceParameterSetType)
              sps = unit;
            else if (type == kH264PictureParameterSetType)
              pps = unit;
          });
      // The profile, compatibility and level bytes follow the header byte of the SPS.
      if (sps.length >= 4 && pps.length > 0 && FitsRecord(sps) && FitsRecord(pps)) {
        out->Put8(1);
        // These reads are covered by the test for an SPS of at least 4 bytes.
        out->Put8(sps.bytes[1]);
        out->Put8(sps.bytes[2]);
        out->Put8(sps.bytes[3]);
        // The low two bits hold the length size less one, here 3; in the next byte the low five
        // bits hold the number of SPS. The remaining bits are reserved and set to 1.
        out->Put8(0xFF);  // 4-byte NAL lengths
        out->Put8(0xE1);  // one SPS
        PutUnitWithLength(sps, out);
        out->Put8(1);  // one PPS
        PutUnitWithLength(pps, out);
      }
    }
  }
  out->EndBox(box);
}

void AppendHvcCBox(const uint8_t* bytes, int32_t length, double frameRate, Mp4BoxBuffer* out) {
  const size_t box = out->BeginBox("hvcC");
  if (length >= kShortestConfiguration) {
    if (!H264::BeginsWithStartCode(bytes, uint64_t(length))) {
      out->PutBytes(bytes, uint64_t(length));
    } else {
      NalUnit vps;
      NalUnit sps;
      NalUnit pps;
      WalkUnits(
          bytes, length, [](uint8_t header) { return uint8_t((header >> 1) & 0x3F); },
          [&](uint8_t type, const NalUnit& unit) {
            if (type == kH265VideoParameterSetType)
              vps = unit;
            else if (type == kH265SequenceParameterSetType)
              sps = unit;
            else if (type == kH265PictureParameterSetType)
              pps = unit;
          });
      // All three sets are checked before the first byte is written, so the box holds a whole
      // record or none.
      if (vps.length > 0 && sps.length > 0 && pps.length > 0 && FitsRecord(vps) &&
          FitsRecord(sps) && FitsRecord(pps)) {
        // The fixed part up to and including the array count is 23 bytes long. Its profile, level
        // and format fields are constants here and are not read from the SPS.
        out->Put8(1);  // configuration version
        out->Put8(0);  // profile space, tier, profile
        out->Put32(0);
        out->PutZeros(6);
        out->Put8(0);  // level
        out->Put16(0xF000);
        out->Put8(0xFC);
        out->Put8(0);  // chroma format
        out->Put8(0);  // luma bit depth
        out->Put8(0);  // chroma bit depth
        // Frames per second in 8.8 fixed point: 29.97 x 256 = 7672.32 is stored as 7672.
        out->Put16(uint32_t(int64_t(std::round(frameRate * 256))));
        out->Put8(0x03);  // 4-byte NAL lengths
        out->Put8(3);     // arrays
        // The array byte holds the unit type in its low six bits: 0x20, 0x21 and 0x22 are 32, 33
        // and 34. The units are held by reference and used only within this block.
        const struct {
          uint8_t arrayByte;
          const NalUnit& unit;
        } arrays[] = {{0x20, vps}, {0x21, sps}, {0x22, pps}};
        for (const auto& array : arrays) {
          out->Put8(array.arrayByte);
          // The number of units in this array.
          out->Put16(1);
          PutUnitWithLength(array.unit, out);
        }
      }
    }
  }
  out->EndBox(box);
}

void AppendEsdsBox(const Mp4Track& track, uint32_t audioCodec, Mp4BoxBuffer* out) {
  const uint32_t configLength = uint32_t(track.configurationLength);
  // The bytes the decoder-specific descriptor adds, its own header included. Both enclosing
  // lengths must count it: with 2 configuration bytes it is 7, which makes them 27 + 7 = 34 and 13
  // + 7 = 20.
  const uint32_t dsi = configLength > 0 ? configLength + kDescriptorHeaderBytes : 0;
  uint64_t averageBitRate = 0;
  if (track.duration > 0) {
    // Stored bits divided by the duration in seconds, with the multiplication first to keep
    // precision: 48000 bytes over 96000 units at 48000 per second give 192000 bits per second.
    averageBitRate =
        track.storedBytes * 8 * uint64_t(uint32_t(track.timeBaseDen)) / uint64_t(track.duration);
  }
  // The larger of the measured and the configured rate, so the maximum is not below the average.
  const uint64_t maximumBitRate =
      averageBitRate > track.bitRate ? averageBitRate : uint64_t(track.bitRate);

  const size_t box = out->BeginFullBox("esds", 0, 0);
  // 27 is made up of the 3 bytes of ID and flags, the decoder configuration with its header (5 +
  // 13) and the last descriptor (5 + 1).
  PutDescriptorHeader(kEsDescriptorTag, 27 + dsi, out);
  out->Put16(track.trackId);
  out->Put8(0);
  PutDescriptorHeader(kDecoderConfigTag, 13 + dsi, out);
  // The sound codec matters only when the track is not video.
  if (track.mediaType == kMp4MediaVideo)
    out->Put8(kObjectTypeMpeg4Visual);
  else if (audioCodec == kCodecMp3)
    out->Put8(kObjectTypeMp3);
  else
    out->Put8(kObjectTypeMpeg4Audio);
  out->Put8(track.mediaType == kMp4MediaVideo ? kStreamTypeVisual : kStreamTypeAudio);
  out->Put24(0);
  out->Put32(uint32_t(maximumBitRate));
  out->Put32(uint32_t(averageBitRate));
  if (configLength > 0) {
    PutDescriptorHeader(kDecoderSpecificInfoTag, configLength, out);
    out->PutBytes(track.configuration.get(), configLength);
  }
  PutDescriptorHeader(kSlConfigTag, 1, out);
  out->Put8(kSlPredefinedMp4);
  out->EndBox(box);
}
