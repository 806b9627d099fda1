/*
 * Checks the modifier translations as plain functions, with no X server: the masks are either the
 * struct's defaults or set by hand. The first test goes through the table in each direction, the
 * second moves roles to other bits, and the third covers the lock handling for grabs and for
 * matching.
 */
#include "platform/x11/x11_modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/appkit/event.h"

namespace appkit {
namespace {

// Core protocol modifier bits.
constexpr unsigned kShift = 1u << 0, kLock = 1u << 1, kControl = 1u << 2, kMod1 = 1u << 3,
                   kMod2 = 1u << 4, kMod3 = 1u << 5, kMod4 = 1u << 6, kMod5 = 1u << 7;

TEST(X11Modifiers, OneTableForEventsAndHotKeys) {
  const X11ModifierMasks masks;
  struct Row {
    unsigned state;
    uint64_t flags;
  };
  // Mod2 holds Num Lock and Mod3 has no role in the default masks, so neither yields a flag; the
  // last row shows Num Lock adding nothing to a combination.
  const Row rows[] = {
      {kShift, kShiftModifier},
      {kLock, kCapsLockModifier},
      {kControl, kCommandModifier},
      {kMod1, kOptionModifier},
      {kMod5, kOptionModifier},
      {kMod4, kControlModifier},
      {kMod2, 0},
      {kMod3, 0},
      {kShift | kControl | kMod2, kShiftModifier | kCommandModifier},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.flags, ModifierFlagsFromX11State(row.state, masks)) << "state " << row.state;

  // Back again: Option is Alt, never AltGr.
  EXPECT_EQ(kMod1 | kControl, X11StateFromModifierFlags(kOptionModifier | kCommandModifier, masks));
  EXPECT_EQ(
      kShift | kLock | kMod4,
      X11StateFromModifierFlags(kShiftModifier | kCapsLockModifier | kControlModifier, masks));
  // Hot keys stored with Command are grabbed with Ctrl.
  EXPECT_EQ(kControl, X11StateFromKeyState(kKeyStateCommand, masks));
  EXPECT_EQ(kShift | kLock | kMod1 | kMod4,
            X11StateFromKeyState(
                kKeyStateShift | kKeyStateCapsLock | kKeyStateOption | kKeyStateControl, masks));
}

TEST(X11Modifiers, ServersOtherModifierRolesAreFollowed) {
  X11ModifierMasks masks;
  masks.super = kMod3;
  masks.numLock = kMod5;
  // Without this, levelThree would keep its default Mod5, the bit Num Lock now has, and the Mod5
  // state below would read as Option.
  masks.levelThree = 0;
  EXPECT_EQ(kControlModifier, ModifierFlagsFromX11State(kMod3, masks));
  EXPECT_EQ(0u, ModifierFlagsFromX11State(kMod4 | kMod5, masks));
  EXPECT_EQ(kMod3, X11StateFromKeyState(kKeyStateControl, masks));
}

TEST(X11Modifiers, GrabsCoverTheLocksThatDoNotMatter) {
  const X11ModifierMasks masks;
  std::vector<unsigned> variants = X11GrabVariants(kControl | kMod1, masks);
  // Sorted so that the comparison does not depend on the order of generation, which is 0x0C, 0x1C,
  // 0x0E, 0x1E here.
  std::sort(variants.begin(), variants.end());
  const unsigned base = kControl | kMod1;
  EXPECT_EQ((std::vector<unsigned>{base, base | kLock, base | kMod2, base | kLock | kMod2}),
            variants);
  // A hot key that asks for Caps Lock is grabbed with it only.
  variants = X11GrabVariants(kLock | kMod4, masks);
  std::sort(variants.begin(), variants.end());
  EXPECT_EQ((std::vector<unsigned>{kLock | kMod4, kLock | kMod4 | kMod2}), variants);

  // Bit 8 is the first pointer button's, just above the modifier bits, so 0x11E comes down to
  // 0x0C.
  EXPECT_EQ(base, X11MatchState(base | kLock | kMod2 | (1u << 8), masks, false))
      << "locks and pointer buttons do not count";
  EXPECT_EQ(base | kLock, X11MatchState(base | kLock | kMod2, masks, true));
}

}  // namespace
}  // namespace appkit
