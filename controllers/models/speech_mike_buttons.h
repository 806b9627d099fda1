#pragma once

#include <cstddef>
#include <cstdint>

// Where the buttons of the SpeechMike microphones sit in their input reports: a table of 13
// entries {report byte, bit mask, name} for the 9-byte reports of the USB models and one for the
// 64-byte reports of the Air, and per model the entry of each button index. Static data.
struct SpeechMikeButton {
  uint8_t byte;
  uint8_t mask;
  const char* name;
};

// The SpeechMike microphones on USB: their maker, their vendor-defined usage page, and the first
// byte of the model request and of its reply.
constexpr uint16_t kPhilipsVendor = 0x0911;
constexpr uint16_t kSpeechMikeUsagePage = 0xFFA0;
constexpr uint8_t kSpeechMikeModelByte = 0x87;
constexpr uint8_t kSpeechMikeButtonsByte = 0x80;

constexpr size_t kSpeechMikeEntryCount = 13;
// The last entry of a model's button list.
constexpr int kSpeechMikeNoEntry = -1;

const SpeechMikeButton* SpeechMikeTable9();
const SpeechMikeButton* SpeechMikeTable64();

// A model's buttons: each index's table entry, and which entries are slide-switch positions.
struct SpeechMikeLayout {
  int entries[kSpeechMikeEntryCount];
  uint16_t switchEntries;  // bit e: entry e is a switch position
};

enum class SpeechMikeKind {
  kPro3200,
  kClassic3210,
  kClassic5260,
  kClassic5262,
  kClassicPlus5272,
  kPro5274,
  kProPlus5276,
  kGeneric,
  kAir,
};

const SpeechMikeLayout& SpeechMikeLayoutOf(SpeechMikeKind kind);
