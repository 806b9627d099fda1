/*
 * Describes in two steps where a microphone button sits in a report: a layout turns the button
 * index into an entry number, and a table turns the entry number into a byte and a mask. The
 * tables keep the same function in the same row, so layouts need not depend on the report size.
 */
#include "controllers/models/speech_mike_buttons.h"

namespace {

const SpeechMikeButton kTable9[kSpeechMikeEntryCount] = {
    {8, 0x08, "Fast forward"},
    {8, 0x04, "Play"},
    {8, 0x02, "Stop"},
    {8, 0x10, "Rewind"},
    {8, 0x80, "Instruction"},
    {8, 0x20, "EOL / Priority"},
    {8, 0x40, "Insert / Overwrite"},
    {8, 0x01, "Record"},
    {7, 0x20, "Trigger"},
    {7, 0x02, "Function 1"},
    {7, 0x04, "Function 2"},
    {7, 0x08, "Function 3"},
    {7, 0x10, "Function 4"},
};

// Rows 8 and 12 have no name here but must stay, so that Function 1 remains entry 9.
const SpeechMikeButton kTable64[kSpeechMikeEntryCount] = {
    {2, 0x08, "Fast forward"},
    {2, 0x04, "Play"},
    {2, 0x02, "Stop"},
    {2, 0x10, "Rewind"},
    {2, 0x80, "Instruction"},
    {2, 0x20, "EOL / Priority"},
    {2, 0x40, "Insert / Overwrite"},
    {2, 0x01, "Record"},
    {0, 0xFF, ""},
    {1, 0x02, "Function 1"},
    {1, 0x04, "Function 2"},
    {1, 0x08, "Function 3"},
    {0, 0xFF, ""},
};

// Fills the unused tail of a list. In the masks below, 0x008E sets bits 1, 2, 3 and 7: Play, Stop,
// Rewind and Record.
constexpr int X = kSpeechMikeNoEntry;

// In the order of SpeechMikeKind.
const SpeechMikeLayout kLayouts[] = {
    {{5, 6, 3, 7, 1, 0, 9, 10, 11, X, X, X, X}, 0},
    {{5, 6, 4, 7, 2, 1, 3, 0, 9, 10, 11, X, X}, 0},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, X, X, X, X}, 0x000F},
    {{7, 2, 1, 3, 4, 5, 6, 0, 8, X, X, X, X}, 0x008E},
    {{7, 2, 1, 3, 4, 5, 6, 0, 8, 9, 10, 11, 12}, 0x008E},
    {{5, 7, 6, 3, 1, 0, 8, X, X, X, X, X, X}, 0},
    {{5, 7, 6, 3, 1, 0, 8, 9, 10, 11, 12, X, X}, 0},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
    {{5, 6, 4, 7, 2, 1, 3, 0, 9, 10, 11, X, X}, 0},
};

}  // namespace

const SpeechMikeButton* SpeechMikeTable9() {
  return kTable9;
}

const SpeechMikeButton* SpeechMikeTable64() {
  return kTable64;
}

const SpeechMikeLayout& SpeechMikeLayoutOf(SpeechMikeKind kind) {
  return kLayouts[static_cast<int>(kind)];
}
