/*
 * Converts stored PCM samples of either byte order to floats, and floats to 16-bit integers.
 * ConvertPcmToFloat selects the format once per call and runs ConvertAll with the matching decoder
 * struct, so the inner loop has no format test; A-law and u-law go to the G.711 block functions
 * instead. The size and amplitude switches cover the same enum separately, so a new format needs
 * an entry in each, with a size equal to its decoder's kBytes. No state is kept between calls.
 */
#include "audio/formats/pcm_format.h"

#include <cstring>

#include "audio/formats/g711.h"
#include "core/system/vector_clones.h"

namespace {

// Dividing by the largest positive value makes that value exactly 1.0; the most negative one lands
// slightly beyond -1, for example -128 / 127, about -1.008.
constexpr float kScale8 = 127.0f;
constexpr int32_t kUnsigned8Offset = 128;
constexpr float kScale16 = 32767.0f;
// A double, because float cannot represent 2147483647 and would round it to 2^31.
constexpr double kScale32 = 2147483647.0;
// Samples converted per pass of the unrolled loops.
constexpr uint64_t kPassSamples = 8;

// Assembling from single bytes works at any alignment and on any host byte order. The casts come
// before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Load32BE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Load32LE(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint64_t Load64LE(const uint8_t* p) {
  return uint64_t(Load32LE(p + 4)) << 32 | Load32LE(p);
}
uint64_t Load64BE(const uint8_t* p) {
  return uint64_t(Load32BE(p)) << 32 | Load32BE(p + 4);
}
// Copying the bytes reinterprets the bits without breaking the aliasing rules; no clipping takes
// place, so values beyond 1 stay as stored.
float BitsToFloat(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
double BitsToDouble(uint64_t bits) {
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

// One decoder per stored format: the byte width and the conversion of one sample.
struct Unsigned8 {
  static constexpr uint32_t kBytes = 1;
  static float Decode(const uint8_t* p) {
    return float(int32_t(p[0]) - kUnsigned8Offset) / kScale8;
  }
};
struct Signed8 {
  static constexpr uint32_t kBytes = 1;
  static float Decode(const uint8_t* p) { return float(int8_t(p[0])) / kScale8; }
};
struct Signed16LE {
  static constexpr uint32_t kBytes = 2;
  // The combined value is 0..65535, and the cast to int16_t brings back the sign: bytes FF FF
  // become -1.
  static float Decode(const uint8_t* p) { return float(int16_t(p[0] | p[1] << 8)) / kScale16; }
};
struct Signed16BE {
  static constexpr uint32_t kBytes = 2;
  static float Decode(const uint8_t* p) { return float(int16_t(p[1] | p[0] << 8)) / kScale16; }
};
// 24-bit samples fill the top three bytes of a 32-bit word.
struct Signed24LE {
  static constexpr uint32_t kBytes = 3;
  static float Decode(const uint8_t* p) {
    // Leaving the low byte empty puts the sample's sign bit at bit 31, so no separate sign
    // extension is needed. Bytes FF FF 7F give 0x7FFFFF00, just below 1.0.
    uint32_t word = uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8;
    return float(double(int32_t(word)) / kScale32);
  }
};
struct Signed24BE {
  static constexpr uint32_t kBytes = 3;
  static float Decode(const uint8_t* p) {
    uint32_t word = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8;
    return float(double(int32_t(word)) / kScale32);
  }
};
struct Signed32LE {
  static constexpr uint32_t kBytes = 4;
  // A double holds each 32-bit integer exactly, whereas a float would already round the larger
  // ones before the division.
  static float Decode(const uint8_t* p) { return float(double(int32_t(Load32LE(p))) / kScale32); }
};
struct Signed32BE {
  static constexpr uint32_t kBytes = 4;
  static float Decode(const uint8_t* p) { return float(double(int32_t(Load32BE(p))) / kScale32); }
};
struct Float32LE {
  static constexpr uint32_t kBytes = 4;
  static float Decode(const uint8_t* p) { return BitsToFloat(Load32LE(p)); }
};
struct Float32BE {
  static constexpr uint32_t kBytes = 4;
  static float Decode(const uint8_t* p) { return BitsToFloat(Load32BE(p)); }
};
struct Float64LE {
  static constexpr uint32_t kBytes = 8;
  static float Decode(const uint8_t* p) { return float(BitsToDouble(Load64LE(p))); }
};
struct Float64BE {
  static constexpr uint32_t kBytes = 8;
  static float Decode(const uint8_t* p) { return float(BitsToDouble(Load64BE(p))); }
};

// Input and output must not overlap, since floats are wider than most stored samples and would
// overwrite bytes not yet read. A count of 0 touches neither buffer.
template <typename Format>
void ConvertAll(const uint8_t* in, float* out, uint64_t count) {
  constexpr uint32_t b = Format::kBytes;
  uint64_t i = 0;
  // Comparing i + 8 with the count, rather than i with count - 8, avoids unsigned wraparound for
  // counts below 8. A count of 21 takes passes at 0 and 8, leaving 16..20 to the loop below.
  for (; i + kPassSamples <= count; i += kPassSamples, in += kPassSamples * b) {
    out[i + 0] = Format::Decode(in + 0 * b);
    out[i + 1] = Format::Decode(in + 1 * b);
    out[i + 2] = Format::Decode(in + 2 * b);
    out[i + 3] = Format::Decode(in + 3 * b);
    out[i + 4] = Format::Decode(in + 4 * b);
    out[i + 5] = Format::Decode(in + 5 * b);
    out[i + 6] = Format::Decode(in + 6 * b);
    out[i + 7] = Format::Decode(in + 7 * b);
  }
  for (; i < count; ++i, in += b)
    out[i] = Format::Decode(in);
}

}  // namespace

uint32_t PcmBytesPerSample(PcmFormat format) {
  switch (format) {
    case PcmFormat::kUnsigned8:
    case PcmFormat::kSigned8:
    case PcmFormat::kALaw:
    case PcmFormat::kMuLaw:
      return 1;
    case PcmFormat::kSigned16LE:
    case PcmFormat::kSigned16BE:
      return 2;
    case PcmFormat::kSigned24LE:
    case PcmFormat::kSigned24BE:
      return 3;
    case PcmFormat::kSigned32LE:
    case PcmFormat::kSigned32BE:
    case PcmFormat::kFloat32LE:
    case PcmFormat::kFloat32BE:
      return 4;
    case PcmFormat::kFloat64LE:
    case PcmFormat::kFloat64BE:
      return 8;
  }
  // Reached only by a value outside the enum; a nonzero size keeps divisions by it defined.
  return 1;
}

float PcmMaxAmplitude(PcmFormat format) {
  switch (format) {
    case PcmFormat::kFloat32LE:
    case PcmFormat::kFloat32BE:
    case PcmFormat::kFloat64LE:
    case PcmFormat::kFloat64BE:
      return kFloatPcmMaxAmplitude;
    case PcmFormat::kALaw:
    case PcmFormat::kMuLaw:
      return kG711MaxAmplitude;
    // Covers the integer formats, so a new float format must be listed above or it would be
    // declared as an integer one.
    default:
      return kIntegerPcmMaxAmplitude;
  }
}

// The count is in samples, not frames: 100 stereo frames need 200, and the input must hold that
// many times PcmBytesPerSample bytes.
void ConvertPcmToFloat(PcmFormat format, const uint8_t* in, float* out, uint64_t count) {
  switch (format) {
    case PcmFormat::kUnsigned8:
      return ConvertAll<Unsigned8>(in, out, count);
    case PcmFormat::kSigned8:
      return ConvertAll<Signed8>(in, out, count);
    case PcmFormat::kSigned16LE:
      return ConvertAll<Signed16LE>(in, out, count);
    case PcmFormat::kSigned16BE:
      return ConvertAll<Signed16BE>(in, out, count);
    case PcmFormat::kSigned24LE:
      return ConvertAll<Signed24LE>(in, out, count);
    case PcmFormat::kSigned24BE:
      return ConvertAll<Signed24BE>(in, out, count);
    case PcmFormat::kSigned32LE:
      return ConvertAll<Signed32LE>(in, out, count);
    case PcmFormat::kSigned32BE:
      return ConvertAll<Signed32BE>(in, out, count);
    case PcmFormat::kFloat32LE:
      return ConvertAll<Float32LE>(in, out, count);
    case PcmFormat::kFloat32BE:
      return ConvertAll<Float32BE>(in, out, count);
    case PcmFormat::kFloat64LE:
      return ConvertAll<Float64LE>(in, out, count);
    case PcmFormat::kFloat64BE:
      return ConvertAll<Float64BE>(in, out, count);
    case PcmFormat::kALaw:
      return ALawDecode(in, out, count);
    case PcmFormat::kMuLaw:
      return MuLawDecode(in, out, count);
  }
}

// The call in the loop has a single float argument, so it resolves to the inline overload in the
// header and does not recurse.
TARVEL_EXACT_VECTOR_CLONES void ConvertFloatToInt16(const float* in, int16_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = ConvertFloatToInt16(in[i]);
}
