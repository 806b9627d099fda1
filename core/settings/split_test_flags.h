#pragma once

#include <cstdint>

#include "core/text/long_string.h"

class ScopedRestore;

// Per-user split tests: a named feature variant is switched on or off at random the first time it
// is asked for, and the decision is kept for good in the settings value "Software"/"SVar", so a
// user always sees the same variant.
//
// The value is a run of tokens without separators; a token begins at each upper-case letter (A-Z)
// that follows a character that is not one. A test of exactly 4 characters is stored as its name
// (on) or as its name with the fourth character raised by 12 (off); any other test as its name
// followed by "on" or "off". Test names therefore begin with an upper-case letter and have no
// further upper-case letter after a lower-case one. A token appended to a value that ends in an
// upper-case letter (a damaged one: no token ends so) is preceded by a blank, so that it starts a
// token of its own.
//
// The random bits come one at a time from a 31-bit pool refilled from Random31. Any thread; the
// pool is guarded by a lock, the decisions by the settings store.
class SplitTest {
 public:
  static constexpr char kSettingsKey[] = "Software";
  static constexpr char kSettingsName[] = "SVar";
  // Character code added to the fourth character of a 4-character test that is off.
  static constexpr int kOffOffset = 12;
  // Bits taken from one pool word before it is refilled.
  static constexpr int kPoolBits = 31;

  // Whether the test `name` is on for this user; decided and stored on first use.
  static bool IsOn(const char* name);
  // The same operation under its second name.
  static bool IsOnThunk(const char* name);
  // True when `nameA` occurs in the decisions, false when `nameB` does; otherwise draws a bit,
  // stores `nameA` (1) or `nameB` (0) and returns the bit.
  static bool GetVariant(const char* nameA, const char* nameB);
  // The same operation under its second name.
  static bool GetVariantForward(const char* nameA, const char* nameB);
  // Whether the stored decisions answer IsOn(`name`); draws and stores nothing.
  static bool IsDecided(const char* name);
  // Whether the stored decisions answer GetVariant(`nameA`, `nameB`); draws and stores nothing.
  static bool IsVariantDecided(const char* nameA, const char* nameB);
  // The stored decisions.
  static void ReadDecisions(LLongString& out);

  // Replaces Random31 as the pool's source and empties the pool, until the returned restorer
  // puts Random31 back (and empties the pool again).
  static ScopedRestore SetRandomSourceForTesting(int32_t (*source)());
};

// A 31-bit random number: the C generator (seeded once per process from the clock, the process id
// and the time) mixed with a hash of the host name and the clock.
[[nodiscard]] int32_t Random31();
