/*
 * Converts whole buffers between G.711 codes and floats. Decoding looks each byte up in a table
 * built at compile time from the single-sample decoder, so both forms give the same values;
 * encoding runs the inline single-sample encoder on each element.
 */
#include "audio/formats/g711.h"

#include <array>
#include <cstddef>

#include "core/system/vector_clones.h"

namespace {

constexpr int kCodes = 256;

// The parameter type picks the single-sample overload, since MuLawDecode and ALawDecode also name
// the buffer forms.
template <float (*Decode)(uint8_t)>
constexpr std::array<float, kCodes> DecodedCodes() {
  std::array<float, kCodes> values{};
  for (int code = 0; code < kCodes; ++code)
    values[size_t(code)] = Decode(uint8_t(code));
  return values;
}

constexpr std::array<float, kCodes> kMuLawValues = DecodedCodes<MuLawDecode>();
constexpr std::array<float, kCodes> kALawValues = DecodedCodes<ALawDecode>();

}  // namespace

void MuLawDecode(const uint8_t* in, float* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = kMuLawValues[in[i]];
}

void ALawDecode(const uint8_t* in, float* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = kALawValues[in[i]];
}

TARVEL_EXACT_VECTOR_CLONES void MuLawEncode(const float* in, uint8_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = MuLawEncode(in[i]);
}

TARVEL_EXACT_VECTOR_CLONES void ALawEncode(const float* in, uint8_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = ALawEncode(in[i]);
}
