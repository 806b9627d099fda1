/*
 * Computes the decoder's constant tables from closed formulas and literal arrays and hands them
 * out by reference. GetMpegLayer3Tables runs BuildTables through a function-local static;
 * BuildTables works in double precision, narrows the results to float in one static struct, and
 * leaves the long-block windows to BuildLongWindows. The scalefactor band edges take a separate
 * path: they are compile-time constants, so GetMpegLayer3BandTable does not depend on the build.
 * Nothing writes to the tables after the build, which is what lets threads read them without a
 * lock.
 */
#include "audio/formats/mp3/mpeg_layer3_tables.h"

#include <cmath>
#include <numbers>

namespace {

// Scalefactor bands of the standards (ISO/IEC 11172-3 table B.8, ISO/IEC 13818-3 table B.2 and the
// MPEG-2.5 extension), by version and sample-rate index.
constexpr MpegLayer3BandTable kBandTables[3][3] = {
    {
        {{0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
          74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
         {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
        {{0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
          72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
         {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
        {{0,  4,   8,   12,  16,  20,  24,  30,  36,  44,  54, 66,
          82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
         {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    },
    {
        {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
          116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
         {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
        {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
          114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
         {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
        {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
          116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
         {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    },
    {
        {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
          116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
         {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
        {{0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
          116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
         {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
        {{0,   12,  24,  36,  48,  60,  72,  88,  108, 132, 160, 192,
          232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
         {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}},
    },
};

// The first 257 values of the standard's synthesis window (ISO/IEC 11172-3 table B.3) in units of
// 2^-16; the rest follow by symmetry: D[512 - i] = D[i] when i is a multiple of 64, else -D[i].
constexpr int32_t kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,
    -3,     -4,     -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,
    -13,    -14,    -16,    -17,    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,
    -41,    -45,    -49,    -53,    -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,
    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,   -161,   -169,   -176,   -183,
    -190,   -196,   -202,   -208,   213,    218,    222,    225,    227,    228,    228,    227,
    224,    221,    215,    208,    200,    189,    177,    163,    146,    127,    106,    83,
    57,     29,     -2,     -36,    -72,    -111,   -153,   -197,   -244,   -294,   -347,   -401,
    -459,   -519,   -581,   -645,   -711,   -779,   -848,   -919,   -991,   -1064,  -1137,  -1210,
    -1283,  -1356,  -1428,  -1498,  -1567,  -1634,  -1698,  -1759,  -1817,  -1870,  -1919,  -1962,
    -2001,  -2032,  -2057,  -2075,  -2085,  -2087,  -2080,  -2063,  2037,   2000,   1952,   1893,
    1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,    794,    605,    402,    185,
    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,  -3004,  -3351,
    -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,
    -9966,  -9935,  -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,
    6574,   5959,   5288,   4561,   3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,
    -4533,  -5818,  -7154,  -8540,  -9975,  -11455, -12980, -14548, -16155, -17799, -19478, -21189,
    -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640, -37489, -39336, -41176, -43006,
    -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038};

// Alias-reduction coefficients c_i of the standard (table B.9).
constexpr double kAliasCoefficients[8] = {-0.6,   -0.535, -0.33,   -0.185,
                                          -0.095, -0.041, -0.0142, -0.0037};

constexpr double kPi = std::numbers::pi;

// The normal sine satisfies w[i]^2 + w[i + 18]^2 = 1, so the overlapping halves of neighbouring
// blocks add up at constant gain. The start and stop rows each keep one half of it and reshape the
// other to meet a short block.
void BuildLongWindows(MpegLayer3Tables* t) {
  for (int i = 0; i < 36; ++i) {
    double normal = std::sin(kPi / 36 * (i + 0.5));
    t->longWindow[0][i] = float(normal);
    // Start window: normal rise, flat, the falling half of a short window, then zeros.
    double start = i < 18   ? normal
                   : i < 24 ? 1.0
                   : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5))
                            : 0;
    // The short piece falls from sin(97.5 degrees), about 0.991, at i = 24 to sin(172.5 degrees),
    // about 0.131, at i = 29.
    t->longWindow[1][i] = float(start);
    // Stop window: the mirror image.
    double stop = i < 6 ? 0 : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : normal;
    // Equals the start window at 35 - i: i = 6 gives sin(7.5 degrees), about 0.131, the start
    // value at 29.
    t->longWindow[3][i] = float(stop);
    // Short blocks get their window from shortCore; the row exists so that the block type can
    // index the array directly.
    t->longWindow[2][i] = 0;
  }
}

// Writes into static storage on each call, so it must run only through the guarded static in
// GetMpegLayer3Tables.
MpegLayer3Tables* BuildTables() {
  static MpegLayer3Tables tables;
  MpegLayer3Tables* t = &tables;
  // Four steps of g double the gain: 210 gives 1, 214 gives 2, 206 gives 0.5.
  for (int g = 0; g < 256; ++g)
    t->gain[g] = float(std::pow(2.0, (g - 210) / 4.0));
  for (int x = 0; x <= kMpegLayer3MaxScaleExponent; ++x)
    t->scale[x] = float(std::pow(2.0, -x / 2.0));
  // Indexed by magnitude, so the sign has to be applied separately; 8 gives 16 and 27 gives 81.
  for (int x = 0; x <= kMpegLayer3MaxQuantized; ++x)
    t->power43[x] = float(std::pow(double(x), 4.0 / 3.0));
  for (int i = 0; i <= 256; ++i) {
    // The two scales combine to a factor of 8 (2^19 / 2^16), so the centre value 75038 becomes
    // 600304, which a float holds exactly.
    t->window[i] = float(kWindowHalf[i] / 65536.0 * kMpegLayer3OutputScale);
    // Index 0 has no mirror (512 is past the end) and 256 is its own. Entry 1 is -8, so entry 511
    // is 8; entry 64 is 1704, and so is entry 448.
    if (i > 0 && i < 256)
      t->window[512 - i] = i % 64 == 0 ? t->window[i] : -t->window[i];
  }
  for (int i = 0; i < 8; ++i) {
    double c = kAliasCoefficients[i];
    // Normalizes each pair so that cs^2 + ca^2 = 1, making the butterfly a rotation that keeps
    // energy: c = -0.6 gives about 0.857 and -0.514.
    double root = std::sqrt(1.0 + c * c);
    t->aliasCs[i] = float(1.0 / root);
    t->aliasCa[i] = float(c / root);
  }
  BuildLongWindows(t);
  // Outputs 9..26 of the 36-point transform x[i] = sum X[k] cos(pi/72 (2i + 19)(2k + 1)).
  for (int k = 0; k < 18; ++k) {
    // Half the outputs are enough because of symmetry: x[17 - i] = -x[i] in the first half and
    // x[53 - i] = x[i] in the second. So outputs 9..17 also give 8..0, and 18..26 also give
    // 35..27.
    for (int j = 0; j < 18; ++j)
      t->longCore[k][j] = float(std::cos(kPi / 72 * (2 * (j + 9) + 19) * (2 * k + 1)));
  }
  // All 12 outputs are kept, since the window multiplied in here rises over the first half and
  // falls over the second, breaking the symmetry longCore relies on.
  for (int k = 0; k < 6; ++k) {
    for (int i = 0; i < 12; ++i) {
      double window = std::sin(kPi / 12 * (i + 0.5));
      t->shortCore[k][i] = float(window * std::cos(kPi / 24 * (2 * i + 7) * (2 * k + 1)));
    }
  }
  for (int p = 0; p < 7; ++p) {
    // The tangent of 90 degrees has no finite value, so the limits are stored exactly instead of a
    // rounded near-zero on the right.
    if (p == 6) {
      t->intensityLeft[p] = 1.0f;
      t->intensityRight[p] = 0.0f;
      continue;
    }
    // The two factors add up to 1: position 0 is all right, position 3 (tangent 1) is half each.
    double ratio = std::tan(p * kPi / 12);
    t->intensityLeft[p] = float(ratio / (1 + ratio));
    t->intensityRight[p] = float(1 / (1 + ratio));
  }
  // Row 1 is the square of row 0: n = 4 gives 0.5 in row 0 and 0.25 in row 1.
  for (int n = 0; n < 32; ++n) {
    t->intensityPower[0][n] = float(std::pow(2.0, -0.25 * n));
    t->intensityPower[1][n] = float(std::pow(2.0, -0.5 * n));
  }
  return t;
}

}  // namespace

const MpegLayer3Tables& GetMpegLayer3Tables() {
  // A function-local static is built exactly once; concurrent first callers wait for it.
  static const MpegLayer3Tables* tables = BuildTables();
  return *tables;
}

const MpegLayer3BandTable& GetMpegLayer3BandTable(int versionIndex, int sampleRateIndex) {
  return kBandTables[versionIndex][sampleRateIndex];
}
