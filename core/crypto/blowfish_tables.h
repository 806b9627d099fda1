#pragma once

#include <cstdint>

// Rounds of the cipher; the P-array holds one word per round and two more.
inline constexpr int kBlowfishRounds = 16;

// The cipher's fixed starting tables, copied into every key schedule.
extern const uint32_t kBlowfishInitialP[kBlowfishRounds + 2];
extern const uint32_t kBlowfishInitialS[4][256];
