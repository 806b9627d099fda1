#pragma once

// Builds DS2 files for tests from frame parameters, laid out as the decoder expects them (not part
// of the library).

#include <cstdint>
#include <random>
#include <vector>

#include "audio/formats/ds2/ds2_frame_decoder.h"
#include "audio/formats/ds2/ds2_mode.h"
#include "tests/support/msb_bit_writer.h"

namespace tarvel::test {

// The frame bytes that carry `p` in `mode`.
inline std::vector<uint8_t> PackDs2Frame(const Ds2Mode& mode, const Ds2FrameParameters& p) {
  MsbBitWriter w;
  for (int32_t i = 0; i < mode.coefficients; ++i)
    w.Put(p.coefficientIndex[i], mode.coefficientBits[i]);
  for (int32_t s = 0; s < kDs2Subframes; ++s) {
    w.Put(p.lagCode[s], mode.lagCodeBits);
    w.Put(p.pitchGainIndex[s], mode.pitchGainBits);
    w.Put(p.pulseIndex[s], mode.pulseIndexBits);
    w.Put(p.gainIndex[s], mode.gainBits);
    for (int32_t k = 0; k < mode.pulses; ++k)
      w.Put(p.amplitudeCode[s][k], mode.amplitudeBits);
  }
  if (mode.combinedLagBits > 0) {
    const uint64_t absoluteCodes = uint64_t(mode.maxLag - mode.minLag + 1);
    const uint64_t r = uint64_t(mode.relativeLagRange);
    uint64_t v =
        p.lagCode[0] + absoluteCodes * (p.lagCode[1] + r * (p.lagCode[2] + r * p.lagCode[3]));
    w.Put(v, mode.combinedLagBits);
  }
  return w.Bytes();
}

// Parameters drawn at random within every field's range, with moderate gains.
inline Ds2FrameParameters RandomDs2Parameters(const Ds2Mode& mode, std::mt19937& random) {
  auto draw = [&](uint64_t limit) { return uint64_t(random() % limit); };
  Ds2FrameParameters p;
  for (int32_t i = 0; i < mode.coefficients; ++i)
    p.coefficientIndex[i] = uint32_t(draw(1u << mode.coefficientBits[i]));
  for (int32_t s = 0; s < kDs2Subframes; ++s) {
    p.lagCode[s] = uint32_t(
        draw(s == 0 ? uint64_t(mode.maxLag - mode.minLag + 1) : uint64_t(mode.relativeLagRange)));
    p.pitchGainIndex[s] = uint32_t(draw(1u << (mode.pitchGainBits - 1)));
    p.pulseIndex[s] = (uint64_t(random()) << 32 | random()) % (mode.maxPulseIndex + 1);
    p.gainIndex[s] = uint32_t(draw(48));
    for (int32_t k = 0; k < mode.pulses; ++k)
      p.amplitudeCode[s][k] = uint32_t(draw(8));
  }
  return p;
}

// One audio block: its mode and frame count, and 506 payload bytes in reading order.
struct Ds2BlockForTesting {
  int8_t mode = 6;
  int8_t frameCount = 127;
  std::vector<uint8_t> payload;  // padded with zeros to 506 bytes
};

// A DS2 file: block 0 with `headerBlocks` and `marker`, further header blocks filled with `filler`
// up to block headerBlocks - 1, then the audio blocks with every 16-bit word byte-swapped.
inline std::vector<uint8_t> BuildDs2File(int8_t headerBlocks,
                                         const std::vector<Ds2BlockForTesting>& blocks,
                                         const char* marker = "ds2",
                                         uint8_t filler = 0x7F) {
  std::vector<uint8_t> file(512, 0);
  file[0] = uint8_t(headerBlocks);
  file[1] = uint8_t(marker[0]);
  file[2] = uint8_t(marker[1]);
  file[3] = uint8_t(marker[2]);
  for (int32_t b = 1; b < headerBlocks; ++b)
    file.insert(file.end(), 512, filler);
  for (const Ds2BlockForTesting& block : blocks) {
    std::vector<uint8_t> logical(512, 0);
    logical[2] = uint8_t(block.frameCount);
    logical[4] = uint8_t(block.mode);
    for (size_t i = 0; i < block.payload.size() && i < 506; ++i)
      logical[6 + i] = block.payload[i];
    // The header keeps its fields at their file positions; the payload is stored swapped.
    for (size_t i = 6; i + 1 < 512; i += 2)
      std::swap(logical[i], logical[i + 1]);
    file.insert(file.end(), logical.begin(), logical.end());
  }
  return file;
}

// Cuts a stream of frame bytes into payloads of 506 bytes (the last one padded).
inline std::vector<std::vector<uint8_t>> SplitIntoPayloads(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> payloads;
  for (size_t at = 0; at < stream.size(); at += 506) {
    size_t end = at + 506 < stream.size() ? at + 506 : stream.size();
    payloads.emplace_back(stream.begin() + long(at), stream.begin() + long(end));
    payloads.back().resize(506, 0);
  }
  return payloads;
}

}  // namespace tarvel::test
