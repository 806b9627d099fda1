#include "audio/formats/mp3/mpeg_layer3_huffman.h"

#include <cstring>

#include "audio/formats/mp3/mpeg_layer3_huffman_codes.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

namespace {

// One slot of a lookup table. A leaf gives the decoded value and the bits its code still takes at
// this level; a link (subBits > 0) points at a further table indexed by the next subBits bits after
// the `length` bits of this level.
struct LookupEntry {
  uint16_t value;
  uint8_t length;
  uint8_t subBits;
};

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
    const int value = pair ? (i / source.size) << 4 | (i % source.size) : i;
    codes[i] = {source.codes[i], source.lengths[i], uint16_t(value)};
    if (source.lengths[i] > longest)
      longest = source.lengths[i];
  }
  table.rootBits = uint8_t(longest < kRootBits ? longest : kRootBits);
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
// returns its value and adds its length to `*used`.
inline uint32_t DecodeValue(const LookupTables& t,
                            const LookupTable& table,
                            uint64_t peek,
                            uint32_t* used) {
  uint32_t bits = table.rootBits;
  uint32_t consumed = 0;
  LookupEntry e = t.pool[table.root + (peek >> (64 - bits))];
  while (e.subBits) {
    consumed += bits;
    peek <<= bits;
    bits = e.subBits;
    e = t.pool[e.value + (peek >> (64 - bits))];
  }
  *used += consumed + e.length;
  return e.value;
}

// A value's escape bits (when `linbits` and it is 15) and its sign bit (when not 0), taken from
// `peek` after the `*used` bits already taken. Without branches: zeros and signs are as good as
// random, and mispredicted branches on them cost more than the rest of the decoding.
inline int32_t TakeMagnitude(uint64_t peek, uint32_t value, uint32_t linbits, uint32_t* used) {
  // With linbits 0 the two shifts give 0 (a single shift by 64 would be undefined).
  const uint32_t escaped = value == 15 ? uint32_t(((peek << *used) >> 1) >> (63 - linbits)) : 0;
  *used += value == 15 ? linbits : 0;
  value += escaped;
  const uint32_t hasSign = value != 0;
  const int32_t negative = -int32_t(uint32_t((peek << *used) >> 63) & hasSign);
  *used += hasSign;
  return (int32_t(value) ^ negative) - negative;
}

}  // namespace

int DecodeMpegLayer3Spectrum(MpegLayer3BitStream* stream,
                             uint32_t endBit,
                             const MpegLayer3GranuleInfo& info,
                             const int16_t* longEdges,
                             int versionIndex,
                             int32_t* values) {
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
    for (; i < end; i += 2) {
      if (stream->Position() >= endBit) {
        // The pairs run past the granule's data: the stream is damaged; the rest is silent.
        memset(values + i, 0, sizeof(int32_t) * size_t(kMpegLayer3LinesPerGranule - i));
        stream->SetPosition(endBit);
        return i;
      }
      // A pair takes at most 19 + 2 x (13 + 1) bits: one peek serves it.
      const uint64_t peek = stream->Peek57();
      uint32_t used = 0;
      const uint32_t v = DecodeValue(t, table, peek, &used);
      values[i] = TakeMagnitude(peek, v >> 4, source.linbits, &used);
      values[i + 1] = TakeMagnitude(peek, v & 15, source.linbits, &used);
      stream->Skip(used);
    }
  }

  const LookupTable& quads = t.quads[info.count1Table];
  while (i + 4 <= kMpegLayer3LinesPerGranule && stream->Position() < endBit) {
    const uint64_t peek = stream->Peek57();
    uint32_t used = 0;
    const uint32_t v = DecodeValue(t, quads, peek, &used);
    int32_t q[4];
    for (int k = 0; k < 4; ++k)
      q[k] = TakeMagnitude(peek, (v >> (3 - k)) & 1, 0, &used);
    stream->Skip(used);
    if (stream->Position() > endBit)
      break;  // a quadruple that runs past the data is not part of it
    values[i] = q[0];
    values[i + 1] = q[1];
    values[i + 2] = q[2];
    values[i + 3] = q[3];
    i += 4;
  }
  memset(values + i, 0, sizeof(int32_t) * size_t(kMpegLayer3LinesPerGranule - i));
  stream->SetPosition(endBit);
  return i;
}
