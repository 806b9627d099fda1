#pragma once

#include <cstdint>
#include <vector>

namespace appkit {

// Modifier bits of a key state as hot-key registrations and layout translation hand them over:
// the key's modifier flags moved right by eight and masked with 0xFF00.
constexpr uint32_t kKeyStateCommand = 0x100;
constexpr uint32_t kKeyStateShift = 0x200;
constexpr uint32_t kKeyStateCapsLock = 0x400;
constexpr uint32_t kKeyStateOption = 0x800;
constexpr uint32_t kKeyStateControl = 0x1000;

// Which X modifier bits (ShiftMask .. Mod5Mask) carry which role on the server, read from its
// modifier mapping. The defaults are those of the usual evdev keymaps.
struct X11ModifierMasks {
  unsigned shift = 1u << 0;       // ShiftMask
  unsigned lock = 1u << 1;        // LockMask
  unsigned control = 1u << 2;     // ControlMask
  unsigned alt = 1u << 3;         // Mod1Mask: Alt_L, Alt_R, Meta
  unsigned numLock = 1u << 4;     // Mod2Mask: Num_Lock
  unsigned super = 1u << 6;       // Mod4Mask: Super_L, Super_R
  unsigned levelThree = 1u << 7;  // Mod5Mask: ISO_Level3_Shift (AltGr), Mode_switch
};

// The one table between X modifier state and ours. Shift and Lock stand for themselves; the
// Control keys give Command and Alt gives Option, so that every shortcut, editing key and
// selection click of the program is the one a Linux desktop uses (Ctrl+Q, Ctrl+A, Ctrl-click);
// Super gives the remaining Control. AltGr also gives Option,
// since Option is the third-level shift of our layouts (it picks the same characters); a hot key
// with Option is grabbed with Alt only. Num Lock has no part in either direction.
//
// X state -> event modifier flags (key, mouse and flags-changed events and the current-flags
// query).
uint64_t ModifierFlagsFromX11State(unsigned state, const X11ModifierMasks& masks);
// Event modifier flags -> the X state bits that hold them (Option as Alt).
unsigned X11StateFromModifierFlags(uint64_t flags, const X11ModifierMasks& masks);
// Hot-key modifiers (kKeyState* bits) -> X state bits.
unsigned X11StateFromKeyState(uint32_t keyState, const X11ModifierMasks& masks);
// The X states that a grab of `state` must cover so that Num Lock, and Caps Lock unless the state
// asks for it, do not matter: the state with every combination of those locks.
std::vector<unsigned> X11GrabVariants(unsigned state, const X11ModifierMasks& masks);
// The part of an X state that decides whether a grabbed key matches: without Num Lock and, unless
// `lockMatters`, without Caps Lock.
unsigned X11MatchState(unsigned state, const X11ModifierMasks& masks, bool lockMatters);

}  // namespace appkit
