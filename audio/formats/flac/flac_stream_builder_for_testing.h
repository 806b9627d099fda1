#pragma once

// Builds small FLAC streams bit by bit for tests and fuzz seeds: STREAMINFO, frames with
// hand-chosen headers and subframes, and their checksums. Not part of the library.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/formats/flac/flac_crc.h"

namespace tarvel::test {

// Writes bits most significant first.
class FlacBitWriter {
 public:
  void Put(uint64_t value, uint32_t bits) {
    for (uint32_t i = bits; i-- > 0;)
      PutBit((value >> i) & 1);
  }
  void PutSigned(int64_t value, uint32_t bits) { Put(uint64_t(value), bits); }
  // `zeros` 0 bits and a 1.
  void PutUnary(uint32_t zeros) {
    for (uint32_t i = 0; i < zeros; ++i)
      PutBit(0);
    PutBit(1);
  }
  void PutRice(int32_t value, uint32_t parameter) {
    const uint32_t folded =
        value < 0 ? uint32_t(-(int64_t(value) + 1)) * 2 + 1 : uint32_t(value) * 2;
    PutUnary(folded >> parameter);
    Put(folded & ((1u << parameter) - 1), parameter);
  }
  void Align() {
    while (bitCount_ % 8)
      PutBit(0);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void PutBit(uint32_t bit) {
    if (bitCount_ % 8 == 0)
      bytes_.push_back(0);
    if (bit)
      bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
    ++bitCount_;
  }
  std::vector<uint8_t> bytes_;
  uint64_t bitCount_ = 0;
};

// Subframe writers; `bits` is the subframe's sample size.
inline void PutConstantSubframe(FlacBitWriter& w,
                                uint32_t bits,
                                int64_t value,
                                uint32_t wasted = 0) {
  w.Put(0, 1);
  w.Put(0, 6);
  w.Put(wasted ? 1 : 0, 1);
  if (wasted)
    w.PutUnary(wasted - 1);
  w.PutSigned(value, bits - wasted);
}

inline void PutVerbatimSubframe(FlacBitWriter& w, uint32_t bits, const std::vector<int32_t>& s) {
  w.Put(0, 1);
  w.Put(1, 6);
  w.Put(0, 1);
  for (int32_t v : s)
    w.PutSigned(v, bits);
}

// A residual of method 0 with `partitionOrder`; each partition Rice-coded with `parameter`, or,
// when `escapeBits` is non-zero, stored raw with that many bits.
inline void PutResidual(FlacBitWriter& w,
                        const std::vector<int32_t>& residuals,
                        uint32_t partitionOrder,
                        uint32_t blockSize,
                        uint32_t predictorOrder,
                        uint32_t parameter,
                        uint32_t escapeBits = 0) {
  w.Put(0, 2);
  w.Put(partitionOrder, 4);
  size_t at = 0;
  const uint32_t partitions = 1u << partitionOrder;
  for (uint32_t p = 0; p < partitions; ++p) {
    const uint32_t count = (blockSize >> partitionOrder) - (p == 0 ? predictorOrder : 0);
    if (escapeBits) {
      w.Put(15, 4);
      w.Put(escapeBits, 5);
      for (uint32_t i = 0; i < count && at < residuals.size(); ++i)
        w.PutSigned(residuals[at++], escapeBits);
    } else {
      w.Put(parameter, 4);
      for (uint32_t i = 0; i < count && at < residuals.size(); ++i)
        w.PutRice(residuals[at++], parameter);
    }
  }
}

inline void PutFixedSubframe(FlacBitWriter& w,
                             uint32_t bits,
                             uint32_t order,
                             const std::vector<int32_t>& warmUp) {
  w.Put(0, 1);
  w.Put(8 + order, 6);
  w.Put(0, 1);
  for (int32_t v : warmUp)
    w.PutSigned(v, bits);
}

inline void PutLpcSubframeHead(FlacBitWriter& w,
                               uint32_t bits,
                               const std::vector<int32_t>& warmUp,
                               uint32_t precision,
                               uint32_t shift,
                               const std::vector<int32_t>& coefficients) {
  w.Put(0, 1);
  w.Put(32 + uint32_t(coefficients.size()) - 1, 6);
  w.Put(0, 1);
  for (int32_t v : warmUp)
    w.PutSigned(v, bits);
  w.Put(precision - 1, 4);
  w.Put(shift, 5);
  for (int32_t c : coefficients)
    w.PutSigned(c, precision);
}

// A stream of hand-made frames.
class FlacStreamBuilder {
 public:
  FlacStreamBuilder(uint32_t rateHz,
                    uint32_t channels,
                    uint32_t bits,
                    uint64_t totalSamples,
                    uint16_t blockSize = 4096) {
    bytes_ = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    FlacBitWriter w;
    w.Put(blockSize, 16);
    w.Put(blockSize, 16);
    w.Put(0, 24);
    w.Put(0, 24);
    w.Put(rateHz, 20);
    w.Put(channels - 1, 3);
    w.Put(bits - 1, 5);
    w.Put(totalSamples, 36);
    for (int i = 0; i < 16; ++i)
      w.Put(0, 8);
    bytes_.insert(bytes_.end(), w.Bytes().begin(), w.Bytes().end());
  }

  // Appends a frame numbered `number` (below 128) of `blockSize` samples (1..65536, written with
  // an explicit 16-bit size code): `channelCode` and `sizeCode` as in the header, `subframes`
  // writes the subframes. Returns the frame's file offset.
  size_t AddFrame(uint32_t number,
                  uint32_t blockSize,
                  uint32_t channelCode,
                  uint32_t sizeCode,
                  const std::function<void(FlacBitWriter&)>& subframes) {
    FlacBitWriter w;
    w.Put(0xFFF8, 16);
    w.Put(7, 4);  // block size: 16 bits follow
    w.Put(0, 4);  // sample rate from STREAMINFO
    w.Put(channelCode, 4);
    w.Put(sizeCode, 3);
    w.Put(0, 1);
    w.Put(number, 8);
    w.Put(blockSize - 1, 16);
    std::vector<uint8_t> header = w.Bytes();
    w.Put(FlacCrc8(header.data(), header.size()), 8);
    subframes(w);
    w.Align();
    std::vector<uint8_t> frame = w.Bytes();
    const uint16_t crc = FlacCrc16(frame.data(), frame.size());
    frame.push_back(uint8_t(crc >> 8));
    frame.push_back(uint8_t(crc));
    const size_t offset = bytes_.size();
    bytes_.insert(bytes_.end(), frame.begin(), frame.end());
    return offset;
  }

  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tarvel::test
