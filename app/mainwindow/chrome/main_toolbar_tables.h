#pragma once

#include <cstdint>

#include "gui/listview/list_view_columns.h"
#include "gui/toolbar/tool_bar.h"

// The main window's fixed tables: the large toolbar's items, the small toolbar above the
// dictation list, the list's columns and its row images, and the speech-to-text toolbar items of
// which one stays visible.

inline constexpr int kLargeToolbarItemCount = 18;
inline constexpr int kSmallToolbarItemCount = 11;

// Toolbar commands the set-up refers to.
inline constexpr int kCommandDock = 1014;
inline constexpr int kCommandSpeechToTextMenu = 1136;  // the drop-down half of the kept item
inline constexpr int kCommandSpeechToTextAutoPlaced = 1135;
inline constexpr int kCommandSpeechToTextPlaced = 1134;

// The split tests that lay out the large toolbar: two choose texts (and so widths), the placement
// chooses which speech-to-text item stays.
inline constexpr char kAutoTextSplitTest[] = "Cigj";
inline constexpr char kMinimizeSplitTest[] = "P4vc";
inline constexpr char kAltSpeechToTextPlacementOn[] = "TARVELAltspeechtotextplacementon";
inline constexpr char kAltSpeechToTextPlacementOff[] = "TARVELAltspeechtotextplacementoff";

// The texts of the large toolbar that depend on split tests.
struct LargeToolbarVariants {
  bool autoText = false;  // kAutoTextSplitTest: entry 10 reads "Auto Text"
  bool minimize = false;  // kMinimizeSplitTest: entry 11 reads "Minimize"
};

// Whether every split test that lays out the large toolbar is decided in the stored settings, so
// that any process reading them lays the toolbar out alike. Draws and stores nothing.
bool LargeToolbarSplitTestsDecided();

// The large toolbar's 18 items for the given variants. The texts are static, so the table may be
// kept for the life of the program.
void FillLargeToolbarTable(LToolBar::ToolBarItem (&items)[kLargeToolbarItemCount],
                           const LargeToolbarVariants& variants);

// The small toolbar's 11 items ("MainDialogSmallToolBar").
const LToolBar::ToolBarItem* SmallToolbarTable();

// The speech-to-text items hidden in each placement, so that exactly one remains: in the
// alternative placement 1135 (entry 10), otherwise 1134 (entry 17). Each list has five entries.
inline constexpr int kSpeechToTextItemsHiddenInAltPlacement[] = {1118, 1137, 1134, 1133, 1138};
inline constexpr int kSpeechToTextItemsHiddenInMainPlacement[] = {1133, 1138, 1135, 1118, 1137};

inline constexpr char kMainListSettingsGroup[] = "MainDialogLV100";
inline constexpr int kMainListColumnCount = 11;  // the end entry not counted

// The dictation list's columns, each {title, width in percent of the list, flags, stretches},
// followed by the end entry (no title, width -1, flags 4). The tag columns' titles are `tag0` and
// `tag1`; the texts must outlive the use of the table.
void FillMainListColumns(LVColDynamicGlobal (&columns)[kMainListColumnCount + 1],
                         const char* tag0,
                         const char* tag1);
