/*
 * Holds the shortcut tables of three windows and hands each out as a pointer with its row count. A
 * row pairs one packed key value with a command id. The key value carries either a character or a
 * virtual key code, plus modifier bits, and a lookup compares keys built in the same form. The
 * arrays are static, so callers borrow them and free nothing.
 */
#include "controllers/keys/default_key_tables.h"

#include <cstdint>
#include <iterator>

#include "gui/commands/command_ids.h"

namespace {

constexpr uint32_t kCommand = kKeyCommandBit;
// Shifted shortcuts keep the capital letter and add this bit: Ctrl+L and Ctrl+Shift+L both use 'L'
// and differ in the Shift bit alone.
constexpr uint32_t kShiftCommand = kKeyCommandBit | kKeyShiftBit;

// A key given by its virtual key code (no character), with modifier bits.
constexpr uint32_t Virtual(uint32_t virtualKey, uint32_t modifiers = 0) {
  // The code is shifted up, clear of the place where the other rows put their character.
  return (virtualKey << kKeyVirtualKeyShift) | modifiers;
}

constexpr uint32_t kVirtualReturn = 0x24;
constexpr uint32_t kVirtualDelete = 0x33;
constexpr uint32_t kVirtualEscape = 0x35;
constexpr uint32_t kVirtualHome = 0x73;
constexpr uint32_t kVirtualEnd = 0x77;
constexpr uint32_t kVirtualF2 = 0x78;
constexpr uint32_t kVirtualLeft = 0x7B;
constexpr uint32_t kVirtualRight = 0x7C;

// No key combination stands twice here, so the order of the rows doesn't decide which command a
// combination means.
const LKeyToCommandMap kMainWindowKeys[] = {
    {{kCommand | 'Y'}, 1021},
    {{kCommand | 'L'}, 1019},
    {{kShiftCommand | 'L'}, 1020},
    {{kShiftCommand | 'C'}, 1022},
    {{kCommand | 'I'}, 1034},
    {{kCommand | 'D'}, 1023},
    {{kCommand | 'N'}, 1024},
    {{Virtual(kVirtualDelete, kCommand)}, 1031},
    {{Virtual(kVirtualF2)}, 1030},
    {{kShiftCommand | 'F'}, 1037},
    {{kCommand | ','}, kCommandSettings},
    {{kCommand | 'W'}, kCommandClose},
    {{kCommand | 'R'}, 1038},
    {{Virtual(kVirtualHome, kCommand)}, 1060},
    {{Virtual(kVirtualEnd, kCommand)}, 1063},
    {{kCommand | 'J'}, 1064},
    {{kCommand | 'F'}, 1093},
    {{kCommand | 'G'}, 1094},
    {{kCommand | 'Z'}, 1146},
    // Redo shows Ctrl+Shift+Z, since Ctrl+Y is Sync's (a focused text view redoes on Ctrl+Y).
    {{kShiftCommand | 'Z'}, 1147},
    {{kCommand | 'X'}, 1099},
    {{kCommand | 'C'}, 1100},
    {{kCommand | 'V'}, 1101},
    {{kCommand | 'K'}, 1102},
    {{kCommand | 'U'}, 1025},
    {{kCommand | 'A'}, 1039},
    {{Virtual(kVirtualLeft, kCommand)}, 1096},
    {{Virtual(kVirtualRight, kCommand)}, 1097},
    {{kShiftCommand | 'B'}, 1098},
    {{kShiftCommand | 'T'}, 1103},
    {{kCommand | 'T'}, 1108},
    {{kCommand | 'B'}, 1095},
};
// Stops the build when a row is added or lost, so the number must be changed along with the table.
static_assert(std::size(kMainWindowKeys) == 32);

// Return and Escape carry no modifier, so they act as bare keys in this window.
const LKeyToCommandMap kRecoverWindowKeys[] = {
    {{kCommand | 'P'}, 1001}, {{Virtual(kVirtualReturn)}, 1002}, {{kCommand | 'D'}, 1003},
    {{kCommand | 'F'}, 1004}, {{Virtual(kVirtualEscape)}, 8001},
};

const LKeyToCommandMap kBookmarkListKeys[] = {
    {{Virtual(kVirtualF2)}, 1600},
    {{kCommand | 'A'}, 2000},
};

}  // namespace

// `count` is written without a test, so it must not be null; the same holds for the other two.
const LKeyToCommandMap* DefaultKeyTables::MainWindow(size_t* count) {
  *count = std::size(kMainWindowKeys);
  return kMainWindowKeys;
}

const LKeyToCommandMap* DefaultKeyTables::RecoverWindow(size_t* count) {
  *count = std::size(kRecoverWindowKeys);
  return kRecoverWindowKeys;
}

const LKeyToCommandMap* DefaultKeyTables::BookmarkList(size_t* count) {
  *count = std::size(kBookmarkListKeys);
  return kBookmarkListKeys;
}
