#pragma once

#include <cstdint>

#include "audio/formats/mp3/mpeg_layer3_bitstream.h"
#include "audio/formats/mp3/mpeg_layer3_scalefactors.h"
#include "audio/formats/mp3/mpeg_layer3_side_info.h"
#include "audio/formats/mp3/mpeg_layer3_synthesis.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

// How the frames of a stream are coded, from their headers.
struct MpegLayer3StreamFormat {
  int versionIndex = 0;     // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int sampleRateIndex = 0;  // 0..2
  int channels = 2;
};

// Decodes the frames of one MPEG audio Layer III stream (ISO/IEC 11172-3 Layer III, ISO/IEC
// 13818-3 and MPEG-2.5) into interleaved integer samples at 2^19 per unit of full scale. Holds the
// per-stream state: the bit reservoir, the inverse-MDCT overlap, the synthesis history and the
// short-block reorder table. Owned by the reader of the stream; one thread at a time.
class MpegLayer3Decoder {
 public:
  // Main data of one frame, at most.
  static constexpr int kMaxMainDataBytes = 1439;
  // How far back main data may begin (9 bits in MPEG-1).
  static constexpr int kMaxMainDataBegin = 511;
  // Stereo mode of a frame header that enables mode_extension.
  static constexpr int kModeJointStereo = 1;

  MpegLayer3Decoder() = default;
  MpegLayer3Decoder(const MpegLayer3Decoder&) = delete;
  MpegLayer3Decoder& operator=(const MpegLayer3Decoder&) = delete;

  // Prepares for the stream's format (tables, reorder table) and resets.
  void Open(const MpegLayer3StreamFormat& format);
  // Clears the overlap, the synthesis history and the reservoir, as before the stream's first
  // frame.
  void Reset();

  // Loads one frame: its side information and `mainDataBytes` bytes of main data, with the frame
  // header's `mode` and `modeExtension`. Returns false when the frame cannot be decoded: more than
  // kMaxMainDataBytes of main data, or fewer bytes held from earlier frames than its
  // main_data_begin asks for. The main data is kept for the frames after it either way.
  [[nodiscard]] bool LoadFrame(const uint8_t* sideInfo,
                               const uint8_t* mainData,
                               int mainDataBytes,
                               int mode,
                               int modeExtension);

  // Decodes the frame loaded last (LoadFrame returned true) into SamplesPerFrame() x channels
  // interleaved samples.
  void DecodeFrameBody(int32_t* out);

  [[nodiscard]] int SamplesPerFrame() const { return mpeg1_ ? 1152 : 576; }
  int Channels() const { return format_.channels; }

 private:
  static constexpr int kReservoirBytes = kMaxMainDataBegin + kMaxMainDataBytes;
  static constexpr int kPaddingBytes = 16;

  void DecodeGranule(int granule, int32_t* out);

  MpegLayer3StreamFormat format_;
  bool mpeg1_ = true;
  const MpegLayer3BandTable* bands_ = nullptr;
  uint16_t reorder_[kMpegLayer3LinesPerGranule] = {};

  uint8_t reservoir_[kReservoirBytes + kPaddingBytes] = {};
  int held_ = 0;
  MpegLayer3SideInfo sideInfo_;
  int mode_ = 0;
  int modeExtension_ = 0;

  MpegLayer3Scalefactors scalefactors_[2];
  int32_t values_[kMpegLayer3LinesPerGranule] = {};
  float xr_[2][kMpegLayer3LinesPerGranule] = {};
  float overlap_[2][kMpegLayer3LinesPerGranule] = {};
  float samples_[kMpegLayer3LinesPerSubband * kMpegLayer3Subbands] = {};
  MpegLayer3Synthesis synthesis_;
};
