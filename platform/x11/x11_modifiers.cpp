/*
 * Translates modifier state between X bits, event flags and hot-key bits by walking one constant
 * table. Each row names a member of the masks the caller passes in, so the server's own bit
 * assignment decides the result and nothing is remembered between calls. The last two functions
 * deal with the lock bits: one lists the states to grab, the other reduces a state for comparison.
 */
#include "platform/x11/x11_modifiers.h"

#include "platform/appkit/event.h"

namespace appkit {
namespace {

struct ModifierRow {
  uint64_t eventFlag;
  uint32_t keyStateBit;  // 0: not used for hot keys
  unsigned X11ModifierMasks::*mask;
};

// The zero in the levelThree row makes it one-way: its X bit reads as Option, but both reverse
// functions skip the row, so Option yields the alt mask alone.
constexpr ModifierRow kModifierTable[] = {
    {kShiftModifier, kKeyStateShift, &X11ModifierMasks::shift},
    {kCapsLockModifier, kKeyStateCapsLock, &X11ModifierMasks::lock},
    {kCommandModifier, kKeyStateCommand, &X11ModifierMasks::control},
    {kOptionModifier, kKeyStateOption, &X11ModifierMasks::alt},
    {kOptionModifier, 0, &X11ModifierMasks::levelThree},
    {kControlModifier, kKeyStateControl, &X11ModifierMasks::super},
};

// Every modifier bit of the core protocol (ShiftMask .. Mod5Mask).
constexpr unsigned kAllModifierBits = 0xFF;

}  // namespace

uint64_t ModifierFlagsFromX11State(unsigned state, const X11ModifierMasks& masks) {
  uint64_t flags = 0;
  for (const ModifierRow& row : kModifierTable)
    if (state & (masks.*row.mask))
      flags |= row.eventFlag;
  return flags;
}

unsigned X11StateFromModifierFlags(uint64_t flags, const X11ModifierMasks& masks) {
  unsigned state = 0;
  for (const ModifierRow& row : kModifierTable)
    if (row.keyStateBit && (flags & row.eventFlag))
      state |= masks.*row.mask;
  return state;
}

unsigned X11StateFromKeyState(uint32_t keyState, const X11ModifierMasks& masks) {
  unsigned state = 0;
  for (const ModifierRow& row : kModifierTable)
    if (row.keyStateBit & keyState)
      state |= masks.*row.mask;
  return state;
}

std::vector<unsigned> X11GrabVariants(unsigned state, const X11ModifierMasks& masks) {
  std::vector<unsigned> locks{0, masks.numLock};
  if (!(state & masks.lock)) {
    locks.push_back(masks.lock);
    locks.push_back(masks.lock | masks.numLock);
  }
  // Variants repeat when a lock's mask is 0 or already part of the state, so each is kept once:
  // with numLock 0, state 0x0C gives just 0x0C and 0x0E.
  std::vector<unsigned> variants;
  for (unsigned lock : locks) {
    unsigned variant = state | lock;
    bool seen = false;
    for (unsigned v : variants)
      seen = seen || v == variant;
    if (!seen)
      variants.push_back(variant);
  }
  return variants;
}

unsigned X11MatchState(unsigned state, const X11ModifierMasks& masks, bool lockMatters) {
  // Bits above the low eight, such as held pointer buttons, are dropped too.
  unsigned ignored = masks.numLock | (lockMatters ? 0 : masks.lock);
  return state & kAllModifierBits & ~ignored;
}

}  // namespace appkit
