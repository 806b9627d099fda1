#pragma once

#include <cstdint>

// Command ids: what every control, menu item, key and posted message delivers to a window object
// (LMacWindow::OnCommand). Small numbers are control tags and menu commands; the standard commands
// are four-character codes, the first character in the most significant byte. A command that is
// negative as a signed 32-bit value never reaches OnCommand; where it is accepted it only
// refreshes the window (UpdateUI).

constexpr uint32_t FourCharCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t kCommandOk = FourCharCode("ok  ");        // accept; ends a modal run with true
constexpr uint32_t kCommandCancel = FourCharCode("not!");    // cancel or close
constexpr uint32_t kCommandHelp = FourCharCode("ahlp");      // help button
constexpr uint32_t kCommandReady = FourCharCode("wrdy");     // posted by Show after OnInit
constexpr uint32_t kCommandSettings = FourCharCode("pref");  // "Settings..."
constexpr uint32_t kCommandHide = FourCharCode("hide");
constexpr uint32_t kCommandHideOthers = FourCharCode("hido");
constexpr uint32_t kCommandShowAll = FourCharCode("shal");
constexpr uint32_t kCommandMinimize = FourCharCode("mini");
constexpr uint32_t kCommandMinimizeAll = FourCharCode("mina");
constexpr uint32_t kCommandQuit = FourCharCode("quit");
constexpr uint32_t kCommandClose = FourCharCode("clos");
constexpr uint32_t kCommandBack = FourCharCode("Back");    // wizard back
constexpr uint32_t kCommandFinish = FourCharCode("fin!");  // wizard finish
// Shows a hidden toolbar, hides a shown one.
constexpr uint32_t kCommandToggleToolbar = 9500;
// No command: a key or control without a stored command; only refreshes the window.
constexpr uint32_t kNoCommand = 0xFFFFFFFF;
// The event id of the message path that means "a window command, not a handler message".
constexpr uint32_t kEventIdWindowCommand = 0xFFFFFFFF;

static_assert(kCommandOk == 0x6F6B2020 && kCommandCancel == 0x6E6F7421);
static_assert(kCommandHelp == 0x61686C70 && kCommandReady == 0x77726479);

// Whether a command only refreshes (negative as a signed 32-bit value).
constexpr bool IsRefreshOnlyCommand(uint32_t command) {
  return static_cast<int32_t>(command) < 0;
}
