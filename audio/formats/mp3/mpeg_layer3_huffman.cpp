#include "audio/formats/mp3/mpeg_layer3_huffman.h"

#include <cstring>

#include "audio/formats/mp3/mpeg_layer3_huffman_codes.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

namespace {

// One slot of a lookup table. A leaf gives the decoded value and the bits its code still takes at
// this level; a link (subBits > 0) points at a further table indexed by the next subBits bits after
// the `length` bits of this level. A leaf's value holds the pair x << 4 | y (or the quadruple's
// four bits) in its low byte, the count of sign bits that follow the code (one per non-zero value)
// from bit kSignsShift and the count of values that take escape bits (pairs' 15s) from bit
// kEscapesShift, so that a pair's whole length is known from the lookup alone.
struct LookupEntry {
  uint16_t value;
  uint8_t length;
  uint8_t subBits;
};

constexpr int kSignsShift = 8;
constexpr int kEscapesShift = 12;
constexpr int kRootBits = 8;
constexpr int kMaxLevelBits = 8;
constexpr int kPoolEntries = 6144;
constexpr int kMaxCodes = 256;
constexpr int kSwitchedRegion1Line = 36;
constexpr int kSwitchedRegion1LineMpeg2 = 54;
constexpr int kSwitchedShortRegion1Band = 6;
constexpr int kSwitchedRegion1Band = 8;

struct LookupTable {
  uint16_t root = 0;
  uint8_t rootBits = 0;
  uint8_t longest = 0;  // longest code word
};

struct LookupTables {
  LookupEntry pool[kPoolEntries];
  int used = 0;
  LookupTable pairs[kMpegLayer3PairTableCount];
  LookupTable quads[2];
};

struct Code {
  uint32_t bits;
  uint8_t length;
  uint16_t value;
};

// Fills a table of 2^`levelBits` slots for the codes whose first `depth` bits have been consumed
// and returns its offset in the pool.
int BuildLevel(LookupTables* t, const Code* codes, int count, int depth, int levelBits) {
  const int base = t->used;
  const int size = 1 << levelBits;
  t->used += size;
  if (t->used > kPoolEntries)
    __builtin_trap();  // the pool is sized for the standard's tables
  for (int i = 0; i < count; ++i) {
    const Code& c = codes[i];
    int rest = c.length - depth;
    if (rest > levelBits)
      continue;
    uint32_t prefix = c.bits & ((1u << rest) - 1);
    int fill = 1 << (levelBits - rest);
    for (int k = 0; k < fill; ++k)
      t->pool[base + (int(prefix) << (levelBits - rest)) + k] = {c.value, uint8_t(rest), 0};
  }
  Code group[kMaxCodes];
  for (int slot = 0; slot < size; ++slot) {
    int n = 0;
    int longest = 0;
    for (int i = 0; i < count; ++i) {
      const Code& c = codes[i];
      int rest = c.length - depth;
      if (rest <= levelBits || int((c.bits >> (rest - levelBits)) & (size - 1)) != slot)
        continue;
      group[n++] = c;
      if (c.length > longest)
        longest = c.length;
    }
    if (n == 0)
      continue;
    int subBits = longest - depth - levelBits;
    if (subBits > kMaxLevelBits)
      subBits = kMaxLevelBits;
    int sub = BuildLevel(t, group, n, depth + levelBits, subBits);
    t->pool[base + slot] = {uint16_t(sub), uint8_t(levelBits), uint8_t(subBits)};
  }
  return base;
}

LookupTable BuildTable(LookupTables* t, const MpegLayer3CodeTable& source) {
  LookupTable table;
  if (source.size == 0)
    return table;
  Code codes[kMaxCodes];
  const int count = source.codeCount;
  int longest = 0;
  for (int i = 0; i < count; ++i) {
    // Pairs decode to x << 4 | y; quadruples to their 4-bit value.
    const bool pair = source.codeCount == source.size * source.size;
    int value;
    if (pair) {
      const int x = i / source.size;
      const int y = i % source.size;
      value = x << 4 | y | ((x != 0) + (y != 0)) << kSignsShift |
              ((x == 15) + (y == 15)) << kEscapesShift;
    } else {
      value = i | __builtin_popcount(unsigned(i)) << kSignsShift;
    }
    codes[i] = {source.codes[i], source.lengths[i], uint16_t(value)};
    if (source.lengths[i] > longest)
      longest = source.lengths[i];
  }
  table.rootBits = uint8_t(longest < kRootBits ? longest : kRootBits);
  table.longest = uint8_t(longest);
  table.root = uint16_t(BuildLevel(t, codes, count, 0, table.rootBits));
  return table;
}

LookupTables* BuildLookupTables() {
  static LookupTables tables;
  for (int i = 0; i < kMpegLayer3PairTableCount; ++i) {
    // Tables 16-23 and 24-31 share their codes: build each code set once.
    if (i > 16 && i < 24)
      tables.pairs[i] = tables.pairs[16];
    else if (i > 24)
      tables.pairs[i] = tables.pairs[24];
    else
      tables.pairs[i] = BuildTable(&tables, kMpegLayer3PairTables[i]);
  }
  for (int i = 0; i < 2; ++i)
    tables.quads[i] = BuildTable(&tables, kMpegLayer3QuadTables[i]);
  return &tables;
}

const LookupTables& GetLookupTables() {
  static const LookupTables* tables = BuildLookupTables();
  return *tables;
}

// Decodes one code word with `table` from the top of `peek` (codes are at most 19 bits long);
// returns its leaf value and sets `*length` to the code word's length.
inline uint32_t DecodeValue(const LookupTables& t,
                            const LookupTable& table,
                            uint64_t peek,
                            uint32_t* length) {
  uint32_t bits = table.rootBits;
  uint32_t consumed = 0;
  LookupEntry e = t.pool[table.root + (peek >> (64 - bits))];
  while (e.subBits) {
    consumed += bits;
    peek <<= bits;
    bits = e.subBits;
    e = t.pool[e.value + (peek >> (64 - bits))];
  }
  *length = consumed + e.length;
  return e.value;
}

// A value of `magnitude` (before its escape bits) whose escape bits (when `linbits` and it is 15)
// and sign bit (when not 0) stand at the top of `*bits`; moves `*bits` past them. Without
// branches: zeros and signs are as good as random, and mispredicted branches on them cost more than
// the rest of the decoding.
inline int32_t TakeValue(uint64_t* bits, uint32_t magnitude, uint32_t linbits) {
  const uint32_t escapeBits = magnitude == 15 ? linbits : 0;
  // With escapeBits 0 the two shifts give 0 (a single shift by 64 would be undefined).
  magnitude += uint32_t((*bits >> 1) >> (63 - escapeBits));
  *bits <<= escapeBits;
  const uint32_t hasSign = magnitude != 0;
  const int32_t negative = -int32_t(uint32_t(*bits >> 63) & hasSign);
  *bits <<= hasSign;
  return (int32_t(magnitude) ^ negative) - negative;
}

// The bits of the main data from a position on, held in a register and read again from memory only
// when fewer than a code's worth are left in it.
class BitWindow {
 public:
  explicit BitWindow(const MpegLayer3BitStream& stream) : stream_(stream) { Load(); }

  // The next bits, first on top; at least Available() of them are the stream's.
  uint64_t Bits() const { return bits_; }
  uint32_t Position() const { return stream_.Position(); }
  // Makes at least `count` (at most 57) bits available.
  void Ensure(uint32_t count) {
    if (available_ < count)
      Load();
  }
  // Moves past `count` bits (at most those available).
  void Skip(uint32_t count) {
    stream_.Skip(count);
    bits_ <<= count;
    available_ -= count;
  }

 private:
  void Load() {
    bits_ = stream_.Peek57();
    available_ = 64 - (stream_.Position() & 7);
  }

  MpegLayer3BitStream stream_;
  uint64_t bits_ = 0;
  uint32_t available_ = 0;
};

}  // namespace

int DecodeMpegLayer3Spectrum(MpegLayer3BitStream* caller,
                             uint32_t endBit,
                             const MpegLayer3GranuleInfo& info,
                             const int16_t* longEdges,
                             int versionIndex,
                             int32_t* values) {
  // The stream's position is kept in a local window (in a register: stores to `values` could
  // otherwise change the caller's position as far as the compiler knows).
  BitWindow window(*caller);
  const LookupTables& t = GetLookupTables();
  const int bigEnd = info.bigValues * 2;
  int region1;
  int region2;
  if (info.windowSwitching) {
    // Implicit regions of switched blocks: MPEG-1 and MPEG-2 split at fixed lines, MPEG-2.5 after
    // long band 6 (short blocks) or 8.
    const bool pureShort = info.blockType == kMpegLayer3BlockShort && !info.mixedBlock;
    if (versionIndex == 0)
      region1 = kSwitchedRegion1Line;
    else if (versionIndex == 1)
      region1 = info.blockType == kMpegLayer3BlockShort ? kSwitchedRegion1Line
                                                        : kSwitchedRegion1LineMpeg2;
    else
      region1 = longEdges[pureShort ? kSwitchedShortRegion1Band : kSwitchedRegion1Band];
    region2 = kMpegLayer3LinesPerGranule;
  } else {
    int r1 = info.region0Count + 1;
    int r2 = info.region0Count + info.region1Count + 2;
    region1 = longEdges[r1 < kMpegLayer3LongBands ? r1 : kMpegLayer3LongBands];
    region2 = longEdges[r2 < kMpegLayer3LongBands ? r2 : kMpegLayer3LongBands];
  }
  if (region1 > bigEnd)
    region1 = bigEnd;
  if (region2 > bigEnd)
    region2 = bigEnd;
  const int regionEnds[3] = {region1, region2, bigEnd};

  int i = 0;
  for (int r = 0; r < 3; ++r) {
    const int end = regionEnds[r];
    const MpegLayer3CodeTable& source = kMpegLayer3PairTables[info.tableSelect[r]];
    const LookupTable& table = t.pairs[info.tableSelect[r]];
    if (source.size == 0) {
      for (; i < end; ++i)
        values[i] = 0;
      continue;
    }
    // The most a pair takes: its code and two values' escape and sign bits (at most 19 + 2 x 14).
    const uint32_t linbits = source.linbits;
    const uint32_t pairBits = table.longest + 2 * (linbits + 1);
    for (; i < end; i += 2) {
      if (window.Position() >= endBit) {
        // The pairs run past the granule's data: the stream is damaged; the rest is silent.
        memset(values + i, 0, sizeof(int32_t) * size_t(kMpegLayer3LinesPerGranule - i));
        caller->SetPosition(endBit);
        return i;
      }
      window.Ensure(pairBits);
      uint64_t bits = window.Bits();
      uint32_t length;
      const uint32_t v = DecodeValue(t, table, bits, &length);
      // The pair's whole length from the leaf alone, so that the next pair need not wait for the
      // values.
      window.Skip(length + ((v >> kSignsShift) & 7) + (v >> kEscapesShift) * linbits);
      bits <<= length;
      values[i] = TakeValue(&bits, (v >> 4) & 15, linbits);
      values[i + 1] = TakeValue(&bits, v & 15, linbits);
    }
  }

  const LookupTable& quads = t.quads[info.count1Table];
  // A quadruple takes at most its code (6 bits) and four sign bits.
  const uint32_t quadBits = quads.longest + 4u;
  while (i + 4 <= kMpegLayer3LinesPerGranule && window.Position() < endBit) {
    window.Ensure(quadBits);
    uint64_t bits = window.Bits();
    uint32_t length;
    const uint32_t v = DecodeValue(t, quads, bits, &length);
    window.Skip(length + ((v >> kSignsShift) & 7));
    if (window.Position() > endBit)
      break;  // a quadruple that runs past the data is not part of it
    bits <<= length;
    for (int k = 0; k < 4; ++k)
      values[i + k] = TakeValue(&bits, (v >> (3 - k)) & 1, 0);
    i += 4;
  }
  memset(values + i, 0, sizeof(int32_t) * size_t(kMpegLayer3LinesPerGranule - i));
  caller->SetPosition(endBit);
  return i;
}
