/*
 * Describes the main window's own menus as one flat list of rows. Nesting is written with paired
 * rows: Begin opens a submenu, the rows after it belong to it, and End returns to the menu around
 * it. The small constexpr helpers fix how each kind of row is encoded, so the table itself reads
 * like the menus it yields. Row order is menu order, and a menu built from the table is found by
 * its title without the "&" mark.
 */
#include "app/mainwindow/chrome/main_menu_table.h"

#include <iterator>

namespace {

// Marks both ends of a submenu: with a title the row opens it, with a null title it closes it. An
// Item with command -1 would be the same row as a Begin, so that number is not free for a negated
// command.
constexpr int32_t kSubmenu = -1;
constexpr int32_t kNoImage = -1;

constexpr LMenuTableRow Item(int32_t command, const char* title) {
  return {command, title, kNoImage};
}
// Command 0 with a null title, so 0 cannot serve as the command of a real item.
constexpr LMenuTableRow Separator() {
  return {0, nullptr, kNoImage};
}
constexpr LMenuTableRow Begin(const char* submenuTitle) {
  return {kSubmenu, submenuTitle, kNoImage};
}
constexpr LMenuTableRow End() {
  return {kSubmenu, nullptr, kNoImage};
}

}  // namespace

// Each Begin needs its End: after the seven outer menus the depth is back at the bar, and a lost
// End would put the next menu inside the one before. Commands need not rise with the rows, as in
// "Insert", where 1107 comes between 1103 and 1104. A range of commands therefore names a set of
// items and not a stretch of the menu.
const LMenuTableRow kMainMenuTable[] = {
    Begin("File"),
    Item(1021, "S&ync"),
    Separator(),
    Item(1019, "Load Dictation &File(s)..."),
    Item(1020, "&Load and Delete Dictation File(s)..."),
    Item(1022, "Load Audio &CD Track(s)..."),
    Begin("Transfer from Portable (Dock)"),
    Item(1026, "Audio Cable Method..."),
    Item(1027, "Audio File Transfer Method..."),
    End(),
    Separator(),
    Item(1034, "Dictation information..."),
    Item(1028, "Save as DCT..."),
    Item(1029, "Export Notes..."),
    Item(1042, "Run Speech to Text on Dictation"),
    Separator(),
    Item(1030, "Rename"),
    Item(1031, "&Delete"),
    Separator(),
    Item(1023, "Dispatch (Reply with Typing)..."),
    Item(1024, "Done (No reply)"),
    Item(1037, "Forward Dictation..."),
    Separator(),
    Item(1038, "Recover &Old Dictation(s)..."),
    Separator(),
    Item(1035, "Attach File(s)..."),
    Item(1036, "Open Attachment List"),
    Separator(),
    Item(1025, "Open default word processor document"),
    Separator(),
    Item(1039, "Select All"),
    Separator(),
    Begin("Special Audio Processes"),
    Item(1043, "Background Noise Reduction"),
    Item(1044, "Extra Volume Boost"),
    Item(1045, "High Pass Filter"),
    Separator(),
    Item(1046, "Undo (Restore Original Audio)"),
    End(),
    End(),

    Begin("&Control"),
    Item(1054, "&Play"),
    Item(1055, "Play Real Speed"),
    Item(1056, "Play Slow Speed"),
    Item(1057, "Play (With Pausing)"),
    Item(1058, "Play Fast Speed"),
    Separator(),
    Item(1059, "&Stop"),
    Separator(),
    Item(1060, "Go to Start"),
    Item(1061, "Rewind"),
    Item(1062, "Fast Forward"),
    Item(1063, "Go to End"),
    Separator(),
    Item(1064, "Jump to time..."),
    End(),

    Begin("&View"),
    Begin("Show Video"),
    Item(-1087, "Always"),
    Item(-1088, "When available"),
    Item(-1089, "Never"),
    End(),
    Separator(),
    Item(-1090, "Show Notes Window"),
    Item(-1091, "Show Channels Control"),
    Separator(),
    Item(-1092, "Float Above Other Windows"),
    Separator(),
    Item(-1066, "Show Tarvel Mini Control"),
    Separator(),
    Item(1093, "Find..."),
    Item(1094, "Find Again"),
    End(),

    Begin("Notes"),
    Item(1146, "Undo"),
    Item(1147, "Redo"),
    Separator(),
    Item(1099, "&Cut"),
    Item(1100, "&Copy"),
    Item(1101, "&Paste"),
    Item(1102, "Copy &All"),
    Separator(),
    Begin("Insert"),
    Item(1103, "Time"),
    Item(1107, "Duration"),
    Item(1104, "Sender's Name"),
    Item(1105, "Sender's Email"),
    Item(1106, "Sender's Details"),
    End(),
    Begin("Copy to Clipboard"),
    Item(1108, "Time"),
    Item(1112, "Duration"),
    Item(1109, "Sender's Name"),
    Item(1110, "Sender's Email"),
    Item(1111, "Sender's Details"),
    End(),
    End(),

    Begin("&Bookmark"),
    Item(1095, "&Set Bookmark"),
    Separator(),
    Item(1096, "&Previous Bookmark"),
    Item(1097, "&Next Bookmark"),
    Separator(),
    Item(1098, "Open Bookmark List"),
    End(),

    Begin("Settings"),
    Item(1113, "Playback..."),
    Item(1114, "Controller..."),
    Item(1115, "System-Wide Hot-Keys..."),
    Item(1116, "Automatic Incoming..."),
    Item(1117, "File Types..."),
    Item(1118, "Speech to Text..."),
    Item(1119, "Disk Usage..."),
    Item(1120, "Display..."),
    Item(1121, "Other..."),
    End(),

    Begin("Tools"),
    Item(1122, "Word / Line Counter..."),
    End(),
};

// Counted from the array, so added or removed rows need no change here. It counts rows, among them
// separators and the Begin and End rows, and so is larger than the number of items.
const size_t kMainMenuTableRows = std::size(kMainMenuTable);
