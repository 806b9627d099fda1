/*
 * Rebuilds one channel's samples from its subframe. The header byte selects constant, verbatim,
 * fixed or LPC coding; the predicted kinds read their warm-up samples first, then the residual,
 * and then run the recurrence over both. Each sample depends on the ones before it, so the restore
 * loops run strictly forward. Wasted low bits are left out of all the arithmetic and shifted back
 * in at the very end. A false return can leave the channel record partly overwritten.
 */
#include "audio/formats/flac/flac_subframe.h"

#include "audio/formats/flac/flac_residual.h"

namespace {

constexpr uint32_t kTypeConstant = 0;
constexpr uint32_t kTypeVerbatim = 1;
constexpr uint32_t kTypeFixedFirst = 8;
constexpr uint32_t kTypeFixedLast = 12;
constexpr uint32_t kTypeLpcFirst = 32;
constexpr uint32_t kPrecisionBits = 4;
constexpr uint32_t kInvalidPrecision = 15;
constexpr uint32_t kShiftBits = 5;

// Samples are rebuilt in wrapping 32-bit arithmetic: exact for every valid stream, and free of
// overflow faults on damaged ones.
inline int32_t Wrap(int64_t value) {
  // Going through unsigned keeps the low 32 bits: 2^31 comes out as -2^31.
  return int32_t(uint32_t(uint64_t(value)));
}

// Stores the first `order` samples, which are coded directly because they have no full history to
// predict from. They go to `warmUp` as a record and to `samples`, where the restore loops read
// them as history. The caller must have checked that order is at most blockSize.
bool ReadWarmUp(FlacBitStream& stream,
                uint32_t order,
                uint32_t valueBits,
                FlacChannelRecord* channel) {
  for (uint32_t i = 0; i < order; ++i) {
    int64_t value;
    if (!stream.ReadSigned(valueBits, &value))
      return false;
    channel->warmUp[i] = Wrap(value);
    channel->samples[i] = channel->warmUp[i];
  }
  return true;
}

// Undoes the fixed polynomial predictors of order 0 to 4. `s` already holds `order` warm-up
// samples, and residual[0] belongs to s[order], hence the index offset. At order 2, with s = 10,
// 12 and a first residual of 1, the next sample is 1 + 2 * 12 - 10 = 15.
void RestoreFixed(uint32_t order, uint32_t blockSize, const int32_t* residual, int32_t* s) {
  switch (order) {
    case 0:
      for (uint32_t i = 0; i < blockSize; ++i)
        s[i] = residual[i];
      break;
    case 1:
      for (uint32_t i = 1; i < blockSize; ++i)
        s[i] = Wrap(int64_t(residual[i - 1]) + s[i - 1]);
      break;
    case 2:
      for (uint32_t i = 2; i < blockSize; ++i)
        s[i] = Wrap(int64_t(residual[i - 2]) + 2 * int64_t(s[i - 1]) - s[i - 2]);
      break;
    case 3:
      for (uint32_t i = 3; i < blockSize; ++i)
        s[i] = Wrap(int64_t(residual[i - 3]) + 3 * (int64_t(s[i - 1]) - s[i - 2]) + s[i - 3]);
      break;
    default:
      for (uint32_t i = 4; i < blockSize; ++i)
        s[i] = Wrap(int64_t(residual[i - 4]) + 4 * (int64_t(s[i - 1]) + s[i - 3]) -
                    6 * int64_t(s[i - 2]) - s[i - 4]);
      break;
  }
}

// LPC prediction in 64-bit sums, unrolled for the orders encoders use most.
// The coefficients are copied to locals first (stores to `s` could otherwise alias them and force
// a reload for every sample), and the newest sample is added last, so that each sum waits for the
// previous sample only at its end.
template <uint32_t kOrder>
void RestoreLpcFixedOrder(uint32_t blockSize,
                          const int32_t* coefficients,
                          uint32_t shift,
                          const int32_t* __restrict residual,
                          int32_t* __restrict s) {
  int64_t c[kOrder];
  for (uint32_t j = 0; j < kOrder; ++j)
    c[j] = coefficients[j];
  for (uint32_t i = kOrder; i < blockSize; ++i) {
    int64_t sum = 0;
    for (uint32_t j = kOrder; j-- > 0;)
      sum += c[j] * s[i - 1 - j];
    // The shift is applied to the whole sum, before the residual is added, and rounds down: -3 >>
    // 1 is -2, where a division would give -1. Rounding in any other way would drift from the
    // encoder's prediction, and the error would feed into the following samples.
    s[i] = Wrap(int64_t(residual[i - kOrder]) + (sum >> shift));
  }
}

// Turns the run-time order into a compile-time one for orders 1 to 12, so that the inner loop has
// a constant length. Higher orders take the general loop below, which must compute the same
// result.
void RestoreLpc(uint32_t order,
                uint32_t blockSize,
                const int32_t* coefficients,
                uint32_t shift,
                const int32_t* residual,
                int32_t* s) {
  switch (order) {
    case 1:
      return RestoreLpcFixedOrder<1>(blockSize, coefficients, shift, residual, s);
    case 2:
      return RestoreLpcFixedOrder<2>(blockSize, coefficients, shift, residual, s);
    case 3:
      return RestoreLpcFixedOrder<3>(blockSize, coefficients, shift, residual, s);
    case 4:
      return RestoreLpcFixedOrder<4>(blockSize, coefficients, shift, residual, s);
    case 5:
      return RestoreLpcFixedOrder<5>(blockSize, coefficients, shift, residual, s);
    case 6:
      return RestoreLpcFixedOrder<6>(blockSize, coefficients, shift, residual, s);
    case 7:
      return RestoreLpcFixedOrder<7>(blockSize, coefficients, shift, residual, s);
    case 8:
      return RestoreLpcFixedOrder<8>(blockSize, coefficients, shift, residual, s);
    case 9:
      return RestoreLpcFixedOrder<9>(blockSize, coefficients, shift, residual, s);
    case 10:
      return RestoreLpcFixedOrder<10>(blockSize, coefficients, shift, residual, s);
    case 11:
      return RestoreLpcFixedOrder<11>(blockSize, coefficients, shift, residual, s);
    case 12:
      return RestoreLpcFixedOrder<12>(blockSize, coefficients, shift, residual, s);
    default:
      break;
  }
  // Orders 13 to 32. coefficients[0] weighs the newest sample, and the cast makes each product 64
  // bits wide.
  for (uint32_t i = order; i < blockSize; ++i) {
    int64_t sum = 0;
    for (uint32_t j = order; j-- > 0;)
      sum += int64_t(coefficients[j]) * s[i - 1 - j];
    s[i] = Wrap(int64_t(residual[i - order]) + (sum >> shift));
  }
}

}  // namespace

bool DecodeFlacSubframe(FlacBitStream& stream,
                        uint32_t blockSize,
                        uint32_t sampleBits,
                        FlacChannelRecord* channel) {
  uint32_t header;
  // The top bit of the header byte must be 0; after it come six bits of type and the wasted-bits
  // flag.
  if (!stream.ReadBits(8, &header) || (header & 0x80) != 0)
    return false;
  const uint32_t type = (header >> 1) & 63;
  uint32_t wasted = 0;
  if (header & 1) {
    uint32_t zeros;
    if (!stream.ReadUnary(sampleBits, &zeros))
      return false;
    // The flag already stands for one wasted bit, so the unary count holds one less: no zeros
    // means 1, two zeros mean 3.
    wasted = zeros + 1;
  }
  // At least one bit per sample must remain; this also keeps the subtraction below from wrapping.
  if (wasted >= sampleBits)
    return false;
  const uint32_t valueBits = sampleBits - wasted;
  channel->subframeType = uint8_t(type);
  channel->sampleBits = uint8_t(sampleBits);
  int32_t* s = channel->samples.get();

  if (type == kTypeConstant) {
    int64_t value;
    if (!stream.ReadSigned(valueBits, &value))
      return false;
    channel->predictorOrder = 0;
    const int32_t sample = Wrap(value);
    for (uint32_t i = 0; i < blockSize; ++i)
      s[i] = sample;
  } else if (type == kTypeVerbatim) {
    channel->predictorOrder = 0;
    for (uint32_t i = 0; i < blockSize; ++i) {
      int64_t value;
      if (!stream.ReadSigned(valueBits, &value))
        return false;
      s[i] = Wrap(value);
    }
  } else if (type >= kTypeFixedFirst && type <= kTypeFixedLast) {
    const uint32_t order = type - kTypeFixedFirst;
    // A block shorter than the order could not hold its warm-up samples.
    if (order > blockSize)
      return false;
    channel->predictorOrder = uint8_t(order);
    if (!ReadWarmUp(stream, order, valueBits, channel) ||
        !DecodeFlacResidual(stream, blockSize, order, channel))
      return false;
    RestoreFixed(order, blockSize, channel->residuals.get(), s);
  } else if (type >= kTypeLpcFirst) {
    // The low five bits hold order - 1: type 32 is order 1, type 40 is order 9 and type 63 is
    // order 32.
    const uint32_t order = (type & 31) + 1;
    if (order > blockSize)
      return false;
    channel->predictorOrder = uint8_t(order);
    uint32_t precision;
    uint32_t shift;
    // The precision field also holds one less than its value, so codes 0 to 14 mean coefficients
    // of 1 to 15 bits.
    if (!ReadWarmUp(stream, order, valueBits, channel) ||
        !stream.ReadBits(kPrecisionBits, &precision) || precision == kInvalidPrecision ||
        !stream.ReadBits(kShiftBits, &shift))
      return false;
    for (uint32_t i = 0; i < order; ++i) {
      int64_t coefficient;
      if (!stream.ReadSigned(precision + 1, &coefficient))
        return false;
      channel->coefficients[i] = int32_t(coefficient);
    }
    if (!DecodeFlacResidual(stream, blockSize, order, channel))
      return false;
    RestoreLpc(order, blockSize, channel->coefficients, shift, channel->residuals.get(), s);
  } else {
    return false;  // reserved subframe type
  }

  // Must come after the restore, since the prediction runs on the reduced values. With 2 wasted
  // bits a restored 5 becomes 20. Shifting as unsigned keeps negative samples well defined.
  if (wasted != 0) {
    for (uint32_t i = 0; i < blockSize; ++i)
      s[i] = int32_t(uint32_t(s[i]) << wasted);
  }
  return true;
}
