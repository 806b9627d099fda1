/*
 * Converts GSM frames between their parameter structs and two bit layouts: the 33-byte file frame,
 * filled from the most significant bit, and the 65-byte WAV block of two frames, filled from the
 * least significant. One routine fixes the parameter order for both layouts and both directions,
 * and a running bit position passes from field to field.
 */
#include "audio/formats/gsm/gsm_packing.h"

#include <cstring>

namespace {

constexpr int32_t kSignatureBits = 4;

// Visits the 76 parameters in file order with their widths; `Field` gets (uint8_t& value, width).
template <typename Frame, typename Field>
void ForEachParameter(Frame& frame, Field field) {
  // Frame is deduced as const when packing, so the same walk reads or writes. The widths add up to
  // 36 + 4 * 56 = 260 bits.
  for (int32_t i = 0; i < kGsmLarCount; ++i)
    field(frame.larc[i], kGsmLarBits[i]);
  for (auto& sub : frame.sub) {
    field(sub.nc, kGsmLagBits);
    field(sub.bc, kGsmGainBits);
    field(sub.mc, kGsmGridBits);
    field(sub.xmaxc, kGsmMaxBits);
    for (auto& pulse : sub.xmc)
      field(pulse, kGsmPulseBits);
  }
}

// Bit positions count from bit 7 of byte 0 (most significant first).
uint32_t TakeMsbFirst(const uint8_t* bytes, int32_t* bit, int32_t width) {
  // A 6-bit field at bit 4 takes the low four bits of byte 0 as its upper part, then the top two
  // of byte 1.
  uint32_t value = 0;
  for (int32_t i = 0; i < width; ++i, ++*bit)
    value = value << 1 | ((bytes[*bit >> 3] >> (7 - (*bit & 7))) & 1);
  return value;
}

void PutMsbFirst(uint8_t* bytes, int32_t* bit, uint32_t value, int32_t width) {
  // Bits are only ever set, so the caller must clear the bytes first.
  for (int32_t i = width - 1; i >= 0; --i, ++*bit) {
    if ((value >> i) & 1)
      bytes[*bit >> 3] |= uint8_t(0x80 >> (*bit & 7));
  }
}

// Bit positions count from bit 0 of byte 0 (least significant first).
uint32_t TakeLsbFirst(const uint8_t* bytes, int32_t* bit, int32_t width) {
  // A 6-bit field at bit 6 takes its two lowest bits from the top of byte 0 and the other four
  // from the bottom of byte 1.
  uint32_t value = 0;
  for (int32_t i = 0; i < width; ++i, ++*bit)
    value |= uint32_t((bytes[*bit >> 3] >> (*bit & 7)) & 1) << i;
  return value;
}

void PutLsbFirst(uint8_t* bytes, int32_t* bit, uint32_t value, int32_t width) {
  for (int32_t i = 0; i < width; ++i, ++*bit) {
    if ((value >> i) & 1)
      bytes[*bit >> 3] |= uint8_t(1 << (*bit & 7));
  }
}

}  // namespace

void GsmUnpackFileFrame(const uint8_t bytes[kGsmFileFrameBytes], GsmFrame* frame) {
  // Starts past the signature; 4 + 260 bits fill the 33 bytes exactly.
  int32_t bit = kSignatureBits;
  ForEachParameter(*frame, [&](uint8_t& value, int32_t width) {
    value = uint8_t(TakeMsbFirst(bytes, &bit, width));
  });
}

void GsmPackFileFrame(const GsmFrame& frame, uint8_t bytes[kGsmFileFrameBytes]) {
  memset(bytes, 0, kGsmFileFrameBytes);
  int32_t bit = 0;
  PutMsbFirst(bytes, &bit, kGsmSignature, kSignatureBits);
  ForEachParameter(
      frame, [&](const uint8_t& value, int32_t width) { PutMsbFirst(bytes, &bit, value, width); });
}

void GsmUnpackWavBlock(const uint8_t bytes[kGsmWavBlockBytes], GsmFrame* first, GsmFrame* second) {
  int32_t bit = 0;
  auto take = [&](uint8_t& value, int32_t width) {
    value = uint8_t(TakeLsbFirst(bytes, &bit, width));
  };
  ForEachParameter(*first, take);
  // The position carries on at bit 260, so the second frame begins in the upper half of byte 32.
  ForEachParameter(*second, take);
}

void GsmPackWavBlock(const GsmFrame& first,
                     const GsmFrame& second,
                     uint8_t bytes[kGsmWavBlockBytes]) {
  // Needed because the put helper only sets bits; the 520 bits then fill all 65 bytes.
  memset(bytes, 0, kGsmWavBlockBytes);
  int32_t bit = 0;
  auto put = [&](const uint8_t& value, int32_t width) { PutLsbFirst(bytes, &bit, value, width); };
  ForEachParameter(first, put);
  ForEachParameter(second, put);
}
