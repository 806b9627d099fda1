#pragma once

#include <cstdint>
#include <memory>

namespace appkit {
class View;
}
namespace gfx {
class Image;
}
class LMacWindow;
class LWindow;

// Value and choice operations on a window's controls by id: command keys, images, dB edits,
// sliders, buttons, pull-down lists, up-down inputs, hyperlinks, combo boxes and tab views. Each
// finds the control by id, checks its kind and does nothing (or answers the stated default)
// otherwise. Main thread only.

// The command under the secondary-click key (a button also sends it on a right press; for a
// control in a scroll container, its document view, e.g. a list, holds it).
void SetRightClickCommand(LMacWindow* window, int id, uint32_t command);
void SetControlCommandKey(LMacWindow* window, int id, uint32_t command);
void SetControlCommandKey2(LMacWindow* window, int id, uint32_t command);
// Any control (a scroll container's document view): the command under its own key.
void SetControlKeyCommand(LMacWindow* window, int id, uint32_t command);
void SetControlAssocInt(LMacWindow* window, int id, int value);
int GetControlAssocInt(LMacWindow* window, int id);
void SetImageViewImage(LMacWindow* window, int id, std::shared_ptr<const gfx::Image> image);
void SetImageResource(LMacWindow* window, int id, int resourceId);

// dB edits (LDBEditControl on the view of the id).
void CreateDBEdit(LMacWindow* window, int id);
void SetDBEditRange(LMacWindow* window, int id, int minimum, int maximum, int redThreshold);
void SetDBEditLevel(LMacWindow* window, int id, int level);
// The stored value read into -127..127; 0 without a dB edit.
int GetDBEditLevel(LMacWindow* window, int id);

// Sliders (track bars, and the slider of a volume control): a vertical slider's value is mirrored
// (max + min - value) both ways.
struct LTrackBarFlags {
  bool showValueBubble = false;
};
// A track bar at the default rectangle, showing its value in a bubble while dragged when asked.
void AddTrackBar(LMacWindow* window, int id, const LTrackBarFlags& flags);
// An empty volume control at the default rectangle; AttachVolumeSlider makes its parts.
void AddVolumeSlider(LMacWindow* window, int id);
void SetTrackBarValue(LMacWindow* window, int id, int value);
int GetTrackBarValue(LMacWindow* window, int id);
void SetTrackBarRange(LMacWindow* window, int id, int minimum, int maximum);
// What one arrow key moves the track bar by, in its own units (0: its tick interval).
void SetTrackBarKeyStep(LMacWindow* window, int id, int step);
void SetTrackBarCommand(LMacWindow* window, int id, uint32_t command);
void SetTrackBarReleaseCommand(LMacWindow* window, int id, uint32_t command);
// The third command key: the command sent when the thumb is pressed.
void SetTrackBarThirdCommand(LMacWindow* window, int id, uint32_t command);
// What a volume binding keeps of its control (AttachVolumeSlider).
struct LVolumeSliderHolder {
  LMacWindow* window = nullptr;
  appkit::View* view = nullptr;
};
// Keeps the window and the volume control in the holder and makes the control's parts; its end
// icons are resources 385 and 386.
void AttachVolumeSlider(LVolumeSliderHolder* holder, LMacWindow* window, int id);

// Buttons.
void SetButtonBorderOnHover(LMacWindow* window, int id, bool onHover);
void SetButtonCommands(LMacWindow* window, int id, uint32_t up, uint32_t down, bool borderOnHover);
// Makes it a check-type button when it is not, then sets its down state and state.
void SetCheckButtonState(LMacWindow* window, int id, bool down);
void SetButtonState(LMacWindow* window, int id, uint8_t state);
bool IsButtonControlDown(LMacWindow* window, int id);
// A cool button gets Return as key equivalent; any other control becomes the first responder.
void SetDefaultButton(LMacWindow* window, int id);
// A cool button showing only its image, added at the default rectangle.
void CreateCoolButton(LMacWindow* window, int id);

// Pull-down lists.
void AddPullDownList(LMacWindow* window, int id);
void SetPullDownCommand(LMacWindow* window, int id, uint32_t command);
// `texts` ends with a null pointer.
void AddPullDownItems(LMacWindow* window, int id, const char* const* texts);
void SelectPullDownItemRef(LMacWindow* window, int id, const int* index);
struct LPullDownSelectionPair {
  int index;
  int zero;
};
LPullDownSelectionPair GetPullDownSelectionPair(LMacWindow* window, int id);
// "Default Playback Device", then the name of every usable output device.
void FillPlaybackDevicePullDown(LMacWindow* window, int id);
// -1 when the id is no pull-down list.
int GetPullDownItemCount(LMacWindow* window, int id);
// `buffer` holds 260 bytes; "" for an index at or beyond the count.
void GetPullDownItemTitle(LMacWindow* window, int id, int index, char* buffer);

// Up-down inputs.
struct LUpDownFlags {
  bool readOnly = false;
};
void AddUpDown(LMacWindow* window, int id, const LUpDownFlags& flags);
void SetUpDownRange(LMacWindow* window, int id, int minimum, int maximum, int step);
void SetUpDownValue(LMacWindow* window, int id, int value);
// Clamped to min..max, truncated; 0 without an up-down.
int GetUpDownValue(LMacWindow* window, int id);

void SetHyperlinkURL(LMacWindow* window, int id, const char* url);

// Combo boxes.
void ComboSelectItem(LMacWindow* window, int id, int index);
// Only a text that differs from the current one is set, then the item with that text selected.
void ComboSetText(LMacWindow* window, int id, const char* text);
// 0xFFFFFFFF without a combo box.
uint32_t ComboGetSelection(LMacWindow* window, int id);
// `buffer` holds 260 bytes.
void ComboGetText(LMacWindow* window, int id, char* buffer);
// The first item (separators skipped) whose text equals the text; -1 when none.
int FindComboItem(LMacWindow* window, int id, const char* text);
// `texts` ends with a null pointer.
void AddComboItems(LMacWindow* window, int id, const char* const* texts);

// Tab views.
void InsertTab(LMacWindow* window, int id, const char* label, int index);
// Appends a tab for each label; `labels` ends with a null pointer.
void TabInsertTabs(LMacWindow* window, int id, const char* const* labels);
void TabSelect(LMacWindow* window, int id, int index);
// 0 without a tab view, -1 when none is selected.
int TabGetCurrent(LMacWindow* window, int id);
// The command sent after the selected tab changed; -1: none.
void TabSetSelectedCommand(LMacWindow* window, int id, int command);
void RemoveAllTabs(LMacWindow* window, int id);
// Removes the tab at `index` with its page; nothing without that tab.
void TabRemove(LMacWindow* window, int id, int index);
// The number of tabs; 0 without a tab view.
int TabCount(LMacWindow* window, int id);
// `buffer` holds 260 bytes; "" without a tab view or tab.
void GetTabLabel(LMacWindow* window, int id, int index, char* buffer);
