/*
 * Supplies the contents of the main window's two toolbars and of its main list's columns. The
 * large toolbar and the columns are copied into arrays of the caller, because some of their texts
 * depend on arguments. The small toolbar is the same for every call and is handed out as a pointer
 * to one constant table. The large toolbar's variants come in as arguments; whether the split
 * tests are decided is a separate question, answered by LargeToolbarSplitTestsDecided.
 */
#include "app/mainwindow/chrome/main_toolbar_tables.h"

#include "core/settings/split_test_flags.h"
#include "gui/commands/command_ids.h"

namespace {

using ToolItem = LToolBar::ToolBarItem;

// These values go into ToolBarItem::type. ToolSeparator sets kSeparator itself, and the others are
// passed to ToolButton.
constexpr uint8_t kPlainButton = 0;
constexpr uint8_t kSplitDropDown = 3;
constexpr uint8_t kSeparator = 6;
constexpr uint8_t kCheckedLook = 10;
constexpr uint8_t kSmallIcon = 11;
constexpr uint8_t kSmallIconWide = 12;
constexpr uint8_t kSmallIconFramed = 13;
constexpr uint8_t kWholeDropDown = 16;

constexpr char kSpeechToText[] = "Speech to Text";
constexpr char kSpeechToTextOptions[] = "Open the Speech to Text Options";
constexpr char kRunSpeechToText[] = "Run Speech to Text on Dictation";

// `text` fills both the name and the label, so the two cannot differ for an item made here.
constexpr ToolItem ToolButton(uint8_t type,
                              int command,
                              int icon,
                              const char* text,
                              const char* tooltip) {
  return ToolItem{.type = type,
                  .command = command,
                  .icon = icon,
                  .name = text,
                  .label = text,
                  .tooltip = tooltip};
}

// The null name sets it apart from a button without text, such as command 900, whose name is an
// empty string. Members not listed keep their defaults.
constexpr ToolItem ToolSeparator() {
  return ToolItem{.type = kSeparator, .name = nullptr, .label = "", .tooltip = ""};
}

// A row too many does not compile, but a row too few is filled up with a default item without an
// error, so kSmallToolbarItemCount has to change together with the rows. The same holds for the
// large table.
constexpr ToolItem kSmallToolbar[kSmallToolbarItemCount] = {
    ToolButton(kSmallIconFramed, 1034, 391, "Dictation information...", "Dictation information..."),
    ToolButton(kSmallIconFramed, 1028, 303, "Save as DCT...", "Save as DCT..."),
    ToolButton(kSmallIconWide, 1030, 419, "Rename dictation", "Rename dictation"),
    ToolButton(kSmallIconFramed, 1031, 304, "Delete dictation", "Delete dictation"),
    ToolSeparator(),
    ToolButton(kSmallIconWide, 1037, 421, "Forward dictation", "Forward dictation"),
    ToolButton(kSmallIconWide,
               1038,
               426,
               "Recover old dictation(s)...",
               "Recover old dictation(s)..."),
    ToolSeparator(),
    ToolButton(kSmallIconWide, 1036, 420, "Open Attachment List", "Open Attachment List"),
    ToolButton(kSmallIcon, 900, 398, "", "Create wordprocessor document"),
    ToolSeparator(),
};

}  // namespace

void FillLargeToolbarTable(ToolItem (&items)[kLargeToolbarItemCount],
                           const LargeToolbarVariants& variants) {
  // `autoText` changes only the wording of the kCommandSpeechToTextAutoPlaced item, never its
  // command or icon.
  const char* autoTextName = variants.autoText ? "Auto Text" : kSpeechToText;
  const char* autoTextTooltip = variants.autoText
                                    ? "Open Speech to Text options for automatic transcription"
                                    : kSpeechToTextOptions;
  // Several rows share icon 389 and the text "Speech to Text", so only the command tells them
  // apart: 1133 and 1118 carry the options tooltip, 1138 and 1137 the one for running it. The
  // texts are literals or static arrays, so their pointers stay valid after this local table is
  // gone.
  const ToolItem table[kLargeToolbarItemCount] = {
      ToolButton(kCheckedLook, 1021, 418, "Sync",
                 "Load and update dictations from incoming sources"),
      ToolButton(kPlainButton, 1019, 416, "Load", "Load a file manually"),
      ToolButton(kPlainButton, 1020, 417, "Load & Delete", "Load a file then delete the original"),
      ToolButton(kWholeDropDown, kCommandDock, 415, "Dock",
                 "Dock a recording from a portable recorder (using default method)"),
      ToolSeparator(),
      ToolButton(kPlainButton, 1023, 393, "Dispatch",
                 "Dispatch: Send the typed work and mark the file(s) as done"),
      ToolButton(kPlainButton, 1024, 422, "Done",
                 "Done: Mark the file as done and remove it from the current list"),
      ToolSeparator(),
      ToolButton(kPlainButton, 1133, 389, kSpeechToText, kSpeechToTextOptions),
      ToolButton(kPlainButton, 1138, 389, kSpeechToText, kRunSpeechToText),
      ToolButton(kSplitDropDown, kCommandSpeechToTextAutoPlaced, 389, autoTextName,
                 autoTextTooltip),
      ToolButton(kPlainButton, 1066, 424, variants.minimize ? "Minimize" : "Tarvel Mini",
                 "Show/Hide Tarvel Mini Control Window"),
      ToolSeparator(),
      ToolButton(kPlainButton, 1150, 433, "Cleanup", "Noise Cleanup"),
      ToolButton(kPlainButton, static_cast<int>(kCommandSettings), 301, "Settings", "Settings"),
      ToolButton(kPlainButton, 1118, 389, kSpeechToText, kSpeechToTextOptions),
      ToolButton(kPlainButton, 1137, 389, kSpeechToText, kRunSpeechToText),
      ToolButton(kSplitDropDown, kCommandSpeechToTextPlaced, 389, kSpeechToText,
                 kSpeechToTextOptions),
  };
  // Built-in arrays cannot be assigned as a whole, hence the copy item by item.
  for (int i = 0; i < kLargeToolbarItemCount; ++i)
    items[i] = table[i];
}

// The table is static, so the pointer stays valid for the whole run. It carries no length and has
// no end row; the reader must stop at kSmallToolbarItemCount.
const ToolItem* SmallToolbarTable() {
  return kSmallToolbar;
}

void FillMainListColumns(LVColDynamicGlobal (&columns)[kMainListColumnCount + 1],
                         const char* tag0,
                         const char* tag1) {
  constexpr uint64_t kListEndFlags = 4;
  // The two tag columns take their headings from the arguments, so the table is built on each
  // call. The last row, with a null name and kListEndFlags, marks the end and is not a column; the
  // row with the empty name before it is an ordinary entry without that flag.
  const LVColDynamicGlobal table[kMainListColumnCount + 1] = {
      {"Dictation Name", 25, 0, false},
      {"Sender", 15, 0, false},
      {"Date", 14, 0, false},
      {"Time", 12, 0, false},
      {"Duration", 10, 0, false},
      {"Priority", 10, 0, false},
      {"Deadline", 16, 0, false},
      {tag0, 10, 0, false},
      {tag1, 10, 0, false},
      {"Notes", 100, 0, true},
      {"", -1, 0, false},
      {nullptr, -1, kListEndFlags, false},
  };
  // Runs up to and including kMainListColumnCount, because the end row takes the extra place in
  // the array; stopping one earlier would leave the caller's list without its end.
  for (int i = 0; i <= kMainListColumnCount; ++i)
    columns[i] = table[i];
}

// True only when all three are decided; the first undecided one ends the evaluation. The
// speech-to-text placement is asked for as a pair of on and off variants, the other two by a
// single test each.
bool LargeToolbarSplitTestsDecided() {
  return SplitTest::IsDecided(kAutoTextSplitTest) && SplitTest::IsDecided(kMinimizeSplitTest) &&
         SplitTest::IsVariantDecided(kAltSpeechToTextPlacementOn, kAltSpeechToTextPlacementOff);
}
