#pragma once

#include <cstdint>
#include <type_traits>

#include "audio/effects/db_level.h"

// A level or volume in whole decibels held in a value of type T; for `signed char` this is the
// engine's DbLevel (db_level.h): -126 to 127 dB, and the byte 129 (-127) for silence or off.
template <typename T>
using LdB = T;

static_assert(std::is_same_v<LdB<signed char>, DbLevel>, "output levels are DbLevel values");

// One level per channel, as the output reports them to the player's owner: `count` channels
// and their levels. A plain value; copied freely.
template <typename T>
struct LDBMultiChannel {
  static constexpr int kMaxChannels = 256;
  uint8_t count = 0;
  T levels[kMaxChannels] = {};
};
