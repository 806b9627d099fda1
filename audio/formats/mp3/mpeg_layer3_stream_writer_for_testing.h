#pragma once

// Test-only: writes small MPEG audio Layer III streams in joint stereo with intensity stereo (and
// optionally mid/side), which the usual encoders do not produce. Every granule uses long blocks,
// Huffman table 15 for all big values and no bit reservoir. The left channel carries a
// pseudo-random spectrum up to long band `leftBands`; the right channel only below band
// `rightBands`, so the bands above are intensity-coded with the positions given.

#include <cstdint>
#include <vector>

#include "audio/formats/mp3/mpeg_layer3_bit_writer_for_testing.h"
#include "audio/formats/mp3/mpeg_layer3_huffman_codes.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

namespace tarvel::test {

struct IntensityStreamOptions {
  bool mpeg1 = true;       // MPEG-1 at 44100 Hz, else MPEG-2 at 22050 Hz
  bool midSide = false;    // mode extension 3 instead of 1
  int intensityScale = 0;  // MPEG-2: bit 0 of the right channel's scalefac_compress
  int frames = 40;
  int leftBands = 16;
  int rightBands = 6;
  // Intensity positions for long bands rightBands..20 (cycled); 7 in MPEG-1 (or the largest
  // 3-bit value in MPEG-2) marks a band that is not intensity-coded.
  std::vector<int> positions = {0, 1, 2, 3, 4, 5, 6, 7};
  int globalGain = 170;
};

class IntensityStreamWriter {
 public:
  explicit IntensityStreamWriter(const IntensityStreamOptions& options) : o_(options) {}

  std::vector<uint8_t> Write() {
    std::vector<uint8_t> stream;
    for (int f = 0; f < o_.frames; ++f) {
      std::vector<uint8_t> frame = Frame(f);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
  }

 private:
  static constexpr int kTable = 15;
  // 320 kbit/s (MPEG-1) or 160 kbit/s (MPEG-2): bit-rate index 14 in both.
  static constexpr int kBitRateIndex = 14;

  int FrameBytes() const { return o_.mpeg1 ? 144 * 320000 / 44100 : 72 * 160000 / 22050; }
  int SideInfoBytes() const { return o_.mpeg1 ? 32 : 17; }
  int Granules() const { return o_.mpeg1 ? 2 : 1; }
  const MpegLayer3BandTable& Bands() const { return GetMpegLayer3BandTable(o_.mpeg1 ? 0 : 1, 0); }

  uint32_t Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }

  // Quantised values of one granule and channel.
  std::vector<int> Values(int ch) {
    std::vector<int> v(576, 0);
    const int bands = ch == 0 ? o_.leftBands : o_.rightBands;
    const int end = Bands().longEdges[bands];
    for (int i = 0; i < end; ++i) {
      int magnitude = int(Next() % 6);
      if (i == end - 1 && magnitude == 0)
        magnitude = 1;  // the last line marks the band that holds the last value
      v[i] = Next() & 1 ? -magnitude : magnitude;
    }
    return v;
  }

  struct Coded {
    MpegLayer3BitWriter bits;
    int bigValues = 0;
    int scalefacCompress = 0;
  };

  Coded Code(int ch, const std::vector<int>& values) {
    Coded c;
    const bool right = ch == 1;
    // Scalefactors: zero for the left channel; intensity positions for the right one.
    if (o_.mpeg1) {
      c.scalefacCompress = right ? 15 : 0;  // slen 4 and 3
      if (right) {
        for (int band = 0; band < 21; ++band)
          c.bits.Write(uint32_t(Position(band)), band < 11 ? 4 : 3);
      }
    } else if (right) {
      // The intensity variant with slen 3, 3, 3 over 7 + 7 + 7 bands.
      c.scalefacCompress = (3 * 36 + 3 * 6 + 3) * 2 + o_.intensityScale;
      for (int band = 0; band < 21; ++band)
        c.bits.Write(uint32_t(Position(band)), 3);
    }
    int last = 575;
    while (last >= 0 && values[size_t(last)] == 0)
      --last;
    c.bigValues = (last + 2) / 2;
    const MpegLayer3CodeTable& t = kMpegLayer3PairTables[kTable];
    for (int i = 0; i < 2 * c.bigValues; i += 2) {
      const int x = values[size_t(i)];
      const int y = values[size_t(i) + 1];
      const int code = (x < 0 ? -x : x) * 16 + (y < 0 ? -y : y);
      c.bits.Write(t.codes[code], t.lengths[code]);
      if (x)
        c.bits.Write(x < 0, 1);
      if (y)
        c.bits.Write(y < 0, 1);
    }
    return c;
  }

  int Position(int band) const {
    if (band < o_.rightBands)
      return 0;
    return o_.positions[size_t(band - o_.rightBands) % o_.positions.size()];
  }

  std::vector<uint8_t> Frame(int) {
    MpegLayer3BitWriter side;
    MpegLayer3BitWriter main;
    std::vector<Coded> coded;
    for (int gr = 0; gr < Granules(); ++gr) {
      for (int ch = 0; ch < 2; ++ch)
        coded.push_back(Code(ch, Values(ch)));
    }
    side.Write(0, o_.mpeg1 ? 9 : 8);  // main_data_begin
    side.Write(0, o_.mpeg1 ? 3 : 2);  // private bits
    if (o_.mpeg1)
      side.Write(0, 8);  // scfsi
    for (const Coded& c : coded) {
      side.Write(uint32_t(c.bits.BitCount()), 12);
      side.Write(uint32_t(c.bigValues), 9);
      side.Write(uint32_t(o_.globalGain), 8);
      side.Write(uint32_t(c.scalefacCompress), o_.mpeg1 ? 4 : 9);
      side.Write(0, 1);  // no window switching
      for (int r = 0; r < 3; ++r)
        side.Write(kTable, 5);
      side.Write(7, 4);  // region0_count
      side.Write(7, 3);  // region1_count
      if (o_.mpeg1)
        side.Write(0, 1);  // preflag
      side.Write(0, 1);    // scalefac_scale
      side.Write(0, 1);    // count1table_select
      std::vector<uint8_t> bytes = c.bits.Bytes();
      for (size_t i = 0; i < c.bits.BitCount(); ++i)
        main.Write((bytes[i / 8] >> (7 - i % 8)) & 1, 1);
    }
    std::vector<uint8_t> frame = {0xFF, uint8_t(o_.mpeg1 ? 0xFB : 0xF3),
                                  uint8_t(kBitRateIndex << 4),
                                  uint8_t(1 << 6 | (o_.midSide ? 3 : 1) << 4)};
    std::vector<uint8_t> sideBytes = side.Bytes();
    frame.insert(frame.end(), sideBytes.begin(), sideBytes.end());
    std::vector<uint8_t> mainBytes = main.Bytes();
    frame.insert(frame.end(), mainBytes.begin(), mainBytes.end());
    frame.resize(size_t(FrameBytes()), 0);
    return frame;
  }

  IntensityStreamOptions o_;
  uint32_t seed_ = 12345;
};

}  // namespace tarvel::test
