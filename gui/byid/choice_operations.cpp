/*
 * Reads and changes a window's controls, which callers name by window and id rather than by
 * pointer. The small finders at the top fetch the view, check its kind and hand back a typed
 * pointer or null, and the public functions forward to that control. No state is held here: values
 * live in the controls, and command ids are stored on the views under the keys of command_keys.h.
 * A control has to be added before the setters can reach it, a volume control also needs
 * AttachVolumeSlider for its parts, and a vertical slider needs its range before its value.
 */
#include "gui/byid/choice_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/playback/sound_devices.h"
#include "core/text/utf.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/commands/command_delivery.h"
#include "gui/control_stubs/text_controls.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/image_control.h"
#include "gui/controls/input_up_down.h"
#include "gui/dbedit/db_edit.h"
#include "gui/hyperlink/hyper_link.h"
#include "gui/images/resource_image.h"
#include "gui/pulldown/pull_down_list.h"
#include "gui/sliders/track_bar_impl.h"
#include "gui/sliders/volume_slider_impl.h"
#include "gui/tabs/tab_view_impl.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

// The byte limit CopyText passes on, and the size of the local buffers below. The combo box
// manager fills such buffers without being told a size, so a smaller value here would let it write
// past their end.
constexpr size_t kTextSize = 260;
constexpr int kVolumeMinIcon = 385;
constexpr int kVolumeMaxIcon = 386;
constexpr gfx::Rect kVolumeSliderRect{0, -300, 500, 30};

// The static_cast is unchecked and rests on the name test alone, so className must be the name
// that T itself reports. The name has to match exactly: a view of a derived class that reports its
// own name gives null.
template <typename T>
T* ControlOf(LMacWindow* window, int id, const char* className) {
  return static_cast<T*>(GetControlViewOfClass(window, id, className));
}

LCocoaVolumeSliderImpl* VolumeSlider(LMacWindow* window, int id) {
  return ControlOf<LCocoaVolumeSliderImpl>(window, id, "LCocoaVolumeSliderImpl");
}

// A track bar, or the slider of a volume control.
LCocoaTrackBarImpl* TrackBar(LMacWindow* window, int id) {
  // The volume control is tried first because it carries the id itself, while its slider is an
  // inner part. Once one is found its slider() is returned as it is, even when null, so callers
  // must test the result.
  if (LCocoaVolumeSliderImpl* volume = VolumeSlider(window, id))
    return volume->slider();
  return ControlOf<LCocoaTrackBarImpl>(window, id, "LCocoaTrackBarImpl");
}

// Null when the id is missing or belongs to another kind of control; the callers below turn that
// into a no-op or a default value.
LCocoaPullDownListImpl* PullDown(LMacWindow* window, int id) {
  return ControlOf<LCocoaPullDownListImpl>(window, id, "LCocoaPullDownListImpl");
}

// The manager of the combo box with the id; null without one.
LCocoaComboBoxManager* ComboManager(LMacWindow* window, int id) {
  LCocoaComboBoxImpl* combo = AsComboBoxImpl(GetControlView(window, id));
  return combo ? combo->manager() : nullptr;
}

LCocoaInputUpDownImpl* UpDown(LMacWindow* window, int id) {
  return ControlOf<LCocoaInputUpDownImpl>(window, id, "LCocoaInputUpDownImpl");
}

LCocoaTabViewImpl* TabView(LMacWindow* window, int id) {
  return ControlOf<LCocoaTabViewImpl>(window, id, "LCocoaTabViewImpl");
}

LCocoaImageControlImpl* ImageControl(LMacWindow* window, int id) {
  return ControlOf<LCocoaImageControlImpl>(window, id, "LCocoaImageControlImpl");
}

// Unlike the other finders this one does not compare class names: LDBEdit::OfView gets from the
// view to its edit.
LDBEdit* DBEdit(LMacWindow* window, int id) {
  return LDBEdit::OfView(GetControlView(window, id));
}

// Stores the command on the view that has the id, without stepping into a scroll container as
// SetRightClickCommand and SetControlKeyCommand do.
void SetCommandUnder(LMacWindow* window, int id, uint32_t command, const void* key) {
  if (appkit::View* view = GetControlView(window, id))
    SetCommandId(*view, command, key);
}

// Accepts a null buffer. The text is handed over as a C string, so it ends at the first zero byte.
void CopyText(const std::string& text, char* buffer) {
  if (buffer)
    CopyUtf8Truncated(buffer, text.c_str(), kTextSize);
}

// Applying it twice gives the first value back, so setter and getter share it. On a vertical
// slider of 0..100, 30 becomes 100 + 0 - 30 = 70, and 70 becomes 30 again; a horizontal slider
// keeps 30. The result depends on the current range.
int Mirrored(const LCocoaTrackBarImpl& slider, double value) {
  return static_cast<int>(slider.IsVertical() ? slider.MaxValue() + slider.MinValue() - value
                                              : value);
}

}  // namespace

void SetRightClickCommand(LMacWindow* window, int id, uint32_t command) {
  appkit::View* view = GetControlView(window, id);
  // A list in its scroll container hears the right click itself.
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view))
    view = scroll->DocumentView();
  // Tested after the step into the container, because both the lookup and DocumentView() can leave
  // the pointer null.
  if (!view)
    return;
  SetCommandId(*view, command, &kSecondaryClickKey);
  if (LCocoaButtonImpl* button = AsButtonImpl(view))
    button->setRightCommandDown(command);
}

void SetControlCommandKey(LMacWindow* window, int id, uint32_t command) {
  SetCommandUnder(window, id, command, &kControlCommandKey1);
}

void SetControlCommandKey2(LMacWindow* window, int id, uint32_t command) {
  SetCommandUnder(window, id, command, &kControlCommandKey2);
}

void SetControlKeyCommand(LMacWindow* window, int id, uint32_t command) {
  appkit::View* view = GetControlView(window, id);
  // For a list or edit inside a scroll container the command must sit on the document view, since
  // the id finds only the container around it.
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view))
    view = scroll->DocumentView();
  if (view)
    SetCommandId(*view, command, &kKeyCommandKey);
}

// The integer is kept on the view found by the id, with no step into a scroll container, and
// GetControlAssocInt reads it from the same place.
void SetControlAssocInt(LMacWindow* window, int id, int value) {
  if (appkit::View* view = GetControlView(window, id))
    view->SetAssociatedObject(&kControlAssocIntKey, std::make_shared<int>(value));
}

int GetControlAssocInt(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  auto value = view ? view->AssociatedObjectAs<int>(&kControlAssocIntKey) : nullptr;
  // A stored 0, no stored value and a missing control all answer 0, so callers can't tell them
  // apart.
  return value ? *value : 0;
}

void SetImageViewImage(LMacWindow* window, int id, std::shared_ptr<const gfx::Image> image) {
  if (LCocoaImageControlImpl* control = ImageControl(window, id))
    control->setImageWithResourceImage(std::move(image));
}

void SetImageResource(LMacWindow* window, int id, int resourceId) {
  if (LCocoaImageControlImpl* control = ImageControl(window, id))
    (void)control->setImageWithResourceID(resourceId);  // a missing resource leaves no image
}

void CreateDBEdit(LMacWindow* window, int id) {
  (void)LDBEdit::Create(window, id);
}

void SetDBEditRange(LMacWindow* window, int id, int minimum, int maximum, int redThreshold) {
  if (LDBEdit* edit = DBEdit(window, id))
    edit->SetRange(minimum, maximum, redThreshold);
}

void SetDBEditLevel(LMacWindow* window, int id, int level) {
  if (LDBEdit* edit = DBEdit(window, id))
    edit->SetLevel(level);
}

int GetDBEditLevel(LMacWindow* window, int id) {
  LDBEdit* edit = DBEdit(window, id);
  if (!edit)
    return 0;
  // The limits are applied only to the returned number; the edit keeps its own value. For example
  // 200 reads as 127, -126 stays -126, and -300 reads as -127.
  const int value = edit->GetValues().value;
  if (value >= 128)
    return 127;
  return value < -126 ? -127 : value;
}

void AddTrackBar(LMacWindow* window, int id, const LTrackBarFlags& flags) {
  if (!window || !window->GetView())
    return;
  // The id and the tooltip setting go in before AddSubview, because std::move leaves the local
  // pointer null afterwards.
  auto slider = std::make_shared<LCocoaTrackBarImpl>(LCocoaTrackBarImpl::kDefaultRect, window);
  slider->setID(id);
  slider->setShowToolTip(flags.showValueBubble);
  window->GetView()->AddSubview(std::move(slider));
}

void AddVolumeSlider(LMacWindow* window, int id) {
  if (!window || !window->GetView())
    return;
  auto volume = std::make_shared<LCocoaVolumeSliderImpl>(kVolumeSliderRect);
  // The pointer is copied here, not moved, because setID still needs it on the next line.
  window->GetView()->AddSubview(volume);
  volume->setID(id);
}

// The mirroring uses the range of this moment. With a vertical slider at 0..100, value 30 is
// stored as 70; if the range then became 0..200 with 70 still stored, GetTrackBarValue would
// answer 130. Set the range first.
void SetTrackBarValue(LMacWindow* window, int id, int value) {
  if (LCocoaTrackBarImpl* slider = TrackBar(window, id))
    slider->SetValue(Mirrored(*slider, value));
}

int GetTrackBarValue(LMacWindow* window, int id) {
  LCocoaTrackBarImpl* slider = TrackBar(window, id);
  // The fraction is cut off before mirroring. On a vertical 0..100 slider that stands at 70.6 this
  // gives 100 - 70 = 30, where mirroring first would give 29.4 and then 29.
  return slider ? Mirrored(*slider, static_cast<int>(slider->Value())) : 0;
}

// Only the limits are set; the value is not mirrored again for the new range, so a vertical
// slider's value should be set after this call.
void SetTrackBarRange(LMacWindow* window, int id, int minimum, int maximum) {
  if (LCocoaTrackBarImpl* slider = TrackBar(window, id)) {
    slider->SetMinValue(minimum);
    slider->SetMaxValue(maximum);
  }
}

void SetTrackBarKeyStep(LMacWindow* window, int id, int step) {
  if (LCocoaTrackBarImpl* slider = TrackBar(window, id))
    slider->SetKeyStep(step);
}

void SetTrackBarCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaTrackBarImpl* slider = TrackBar(window, id))
    SetCommandId(*slider, command, &kTrackBarMovingKey);
}

void SetTrackBarReleaseCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaTrackBarImpl* slider = TrackBar(window, id))
    SetCommandId(*slider, command, &kTrackBarReleasedKey);
}

void SetTrackBarThirdCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaTrackBarImpl* slider = TrackBar(window, id))
    SetCommandId(*slider, command, &kTrackBarPressKey);
}

// The holder stays untouched when the id is no volume control. Otherwise it gets plain pointers
// that keep neither window nor view alive, so it must not be used after they are gone.
void AttachVolumeSlider(LVolumeSliderHolder* holder, LMacWindow* window, int id) {
  LCocoaVolumeSliderImpl* volume = VolumeSlider(window, id);
  if (!volume || !holder)
    return;
  holder->window = window;
  holder->view = volume;
  volume->initializeControl(window, kVolumeMinIcon, kVolumeMaxIcon);
}

void SetButtonBorderOnHover(LMacWindow* window, int id, bool onHover) {
  if (LCocoaButtonImpl* button = AsButtonImpl(GetControlView(window, id)))
    button->SetShowsBorderOnlyWhileMouseInside(onHover);
}

void SetButtonCommands(LMacWindow* window, int id, uint32_t up, uint32_t down, bool borderOnHover) {
  if (LCocoaButtonImpl* button = AsButtonImpl(GetControlView(window, id))) {
    button->SetShowsBorderOnlyWhileMouseInside(borderOnHover);
    button->setCommandDown(down);
    button->setCommandUp(up);
  }
}

void SetCheckButtonState(LMacWindow* window, int id, bool down) {
  LCocoaButtonImpl* button = AsButtonImpl(GetControlView(window, id));
  if (!button)
    return;
  // The type is set only when it differs, and before the states, so the down flag and state are
  // applied to a button that is already of the check type.
  if (!button->isTypeCheckButton())
    button->setTypeCheckButton();
  button->setDown(down);
  button->SetState(down ? appkit::kOnState : appkit::kOffState);
  button->SetNeedsDisplay(true);
}

// Passes the state on as given and leaves the button's type and down flag alone, unlike
// SetCheckButtonState.
void SetButtonState(LMacWindow* window, int id, uint8_t state) {
  if (LCocoaButtonImpl* button = AsButtonImpl(GetControlView(window, id)))
    button->SetState(state);
}

// Reads the down flag, which is separate from the on/off state that IsButtonChecked compares.
bool IsButtonControlDown(LMacWindow* window, int id) {
  LCocoaButtonImpl* button = AsButtonImpl(GetControlView(window, id));
  return button && button->isDown();
}

void SetDefaultButton(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  if (!view)
    return;
  LCocoaButtonImpl* button = AsButtonImpl(view);
  // Only a cool button takes the key equivalent here. Other button types fall through to the first
  // responder branch, which does nothing for a view that is in no native window.
  if (button && button->isTypeCoolButton()) {
    button->SetKeyEquivalent("\r");
    return;
  }
  if (appkit::Window* native = view->GetWindow())
    native->MakeFirstResponder(view);
}

void CreateCoolButton(LMacWindow* window, int id) {
  if (!window || !window->GetView())
    return;
  std::shared_ptr<LCocoaButtonImpl> button = LCocoaButtonImpl::coolButtonWithID(id, window);
  button->SetImagePosition(appkit::ImagePosition::kImageOnly);
  window->GetView()->AddSubview(button);
}

// The default rectangle is cut to whole numbers because CreatePullDownList takes integers.
void AddPullDownList(LMacWindow* window, int id) {
  const gfx::Rect r = kDefaultControlRect;
  CreatePullDownList(window, id, static_cast<int>(r.X()), static_cast<int>(r.Y()),
                     static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

void SetPullDownCommand(LMacWindow* window, int id, uint32_t command) {
  if (LCocoaPullDownListImpl* list = PullDown(window, id))
    list->setSelectionChangeCommand(command);
}

void AddPullDownItems(LMacWindow* window, int id, const char* const* texts) {
  // Stops at the first null entry, so a null in the middle of the array hides what follows. A null
  // array adds nothing. Each item is added with data 0.
  for (const char* const* t = texts; t && *t; ++t)
    AddPullDownItem(window, id, *t, 0);
}

// A null index means no choice was given and leaves the current selection alone.
void SelectPullDownItemRef(LMacWindow* window, int id, const int* index) {
  if (index)
    SelectPullDownItem(window, id, *index);
}

// The index is -1 when the id is no pull-down list; the second member is 0 in either case.
LPullDownSelectionPair GetPullDownSelectionPair(LMacWindow* window, int id) {
  return LPullDownSelectionPair{GetPullDownSelection(window, id), 0};
}

void FillPlaybackDevicePullDown(LMacWindow* window, int id) {
  LCocoaPullDownListImpl* list = PullDown(window, id);
  if (!list)
    return;
  // Clearing first lets the list be filled again without duplicates. Rows do not match positions
  // in the device list: for devices A, B without identifier, and C, row 0 is the default entry,
  // row 1 is A and row 2 is C.
  list->deleteAllItems();
  list->addItem(kDefaultPlaybackDeviceName);
  AudioDeviceList devices;
  ListAudioOutputDevices(&devices);
  // Usable devices are those that can be chosen again by number: they have an identifier.
  for (AudioDeviceNode* d = devices.head; d; d = d->next)
    if (!d->identifier.IsEmpty())
      list->addItem(d->name.c_str());
}

// The -1 keeps a missing list apart from an empty one, which answers 0.
int GetPullDownItemCount(LMacWindow* window, int id) {
  LCocoaPullDownListImpl* list = PullDown(window, id);
  return list ? static_cast<int>(list->getItemCount()) : -1;
}

void GetPullDownItemTitle(LMacWindow* window, int id, int index, char* buffer) {
  if (!buffer)
    return;
  // Emptied before the lookup, so a wrong id or an index out of range leaves an empty string
  // rather than the caller's old bytes.
  buffer[0] = '\0';
  LCocoaPullDownListImpl* list = PullDown(window, id);
  if (list && index >= 0 && static_cast<uint32_t>(index) < list->getItemCount())
    CopyText(list->getItemTitleAtIndex(static_cast<uint32_t>(index)), buffer);
}

void AddUpDown(LMacWindow* window, int id, const LUpDownFlags& flags) {
  const LEditFlags edit = LEditFlags::TextInput(false, false, flags.readOnly);
  const gfx::Rect r = kDefaultControlRect;
  CreateUpDownInput(window, id, edit, static_cast<int>(r.X()), static_cast<int>(r.Y()),
                    static_cast<int>(r.Width()));
  // The control is looked up again because its creation returns nothing used here. The text field,
  // not the up-down itself, gets the command, and its value is the up-down's own id.
  if (LCocoaInputUpDownImpl* upDown = UpDown(window, id))
    SetCommandId(*upDown->textField(), static_cast<uint32_t>(id), &kUpDownKey);
}

void SetUpDownRange(LMacWindow* window, int id, int minimum, int maximum, int step) {
  if (LCocoaInputUpDownImpl* upDown = UpDown(window, id)) {
    upDown->setMin(minimum);
    upDown->setMax(maximum);
    upDown->setStep(step);
  }
}

void SetUpDownValue(LMacWindow* window, int id, int value) {
  if (LCocoaInputUpDownImpl* upDown = UpDown(window, id))
    upDown->setValue(value);
}

int GetUpDownValue(LMacWindow* window, int id) {
  LCocoaInputUpDownImpl* upDown = UpDown(window, id);
  if (!upDown)
    return 0;
  // Clamping happens on reading only and does not write back. With a range of 0..10, 12.7 reads as
  // 10 and 7.9 as 7. If the minimum is above the maximum, the minimum wins.
  return static_cast<int>(std::max(upDown->min(), std::min(upDown->max(), upDown->value())));
}

void SetHyperlinkURL(LMacWindow* window, int id, const char* url) {
  if (LCocoaHyperLinkImpl* link = HyperlinkOf(window, id))
    link->setURL(url);
}

void ComboSelectItem(LMacWindow* window, int id, int index) {
  // An index of -1 becomes 0xFFFFFFFF in the cast, the same number ComboGetSelection gives for no
  // item.
  if (LCocoaComboBoxManager* manager = ComboManager(window, id))
    manager->selectItemAtIndex(static_cast<uint32_t>(index));
}

void ComboSetText(LMacWindow* window, int id, const char* text) {
  LCocoaComboBoxManager* manager = ComboManager(window, id);
  // A null text counts as an empty one, so it clears the field instead of being ignored.
  const char* value = text ? text : "";
  char current[kTextSize];
  if (!manager)
    return;
  manager->getCurrentText(current);
  // Returning on equal text means neither the text nor the selection is touched, so a selection
  // that disagrees with an unchanged text stays as it is.
  if (std::strcmp(current, value) == 0)
    return;
  manager->setCurrentText(value);
  manager->selectItemWithText(value);
}

uint32_t ComboGetSelection(LMacWindow* window, int id) {
  LCocoaComboBoxManager* manager = ComboManager(window, id);
  return manager ? manager->getSelecteditem() : kComboBoxNoItem;
}

void ComboGetText(LMacWindow* window, int id, char* buffer) {
  if (!buffer)
    return;
  buffer[0] = '\0';
  if (LCocoaComboBoxManager* manager = ComboManager(window, id))
    manager->getCurrentText(buffer);
}

int FindComboItem(LMacWindow* window, int id, const char* text) {
  LCocoaComboBoxManager* manager = ComboManager(window, id);
  if (!manager || !text)
    return -1;
  char item[kTextSize];
  const uint32_t count = manager->getItemCount();
  for (uint32_t i = 0; i < count; ++i) {
    manager->getItemText(item, i, /*skipSeparators=*/true);
    // The comparison is byte for byte, so case matters. With duplicate texts the lowest index is
    // returned.
    if (std::strcmp(item, text) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

void AddComboItems(LMacWindow* window, int id, const char* const* texts) {
  LCocoaComboBoxManager* manager = ComboManager(window, id);
  // The manager is part of the loop condition, so a missing combo box, a null array and the
  // closing null entry all end the loop the same way.
  for (const char* const* t = texts; manager && t && *t; ++t)
    (void)manager->addItem(*t);
}

void InsertTab(LMacWindow* window, int id, const char* label, int index) {
  if (LCocoaTabViewImpl* tabs = TabView(window, id))
    tabs->insertTab(label, index);
}

void TabInsertTabs(LMacWindow* window, int id, const char* const* labels) {
  LCocoaTabViewImpl* tabs = TabView(window, id);
  for (const char* const* label = labels; tabs && label && *label; ++label)
    tabs->addTab(*label);
}

void TabSelect(LMacWindow* window, int id, int index) {
  if (LCocoaTabViewImpl* tabs = TabView(window, id))
    tabs->selectTab(index);
}

int TabGetCurrent(LMacWindow* window, int id) {
  LCocoaTabViewImpl* tabs = TabView(window, id);
  return tabs ? tabs->getCurrentTab() : 0;
}

void TabSetSelectedCommand(LMacWindow* window, int id, int command) {
  if (LCocoaTabViewImpl* tabs = TabView(window, id))
    tabs->setSelectedCmd(command);
}

void TabRemove(LMacWindow* window, int id, int index) {
  LCocoaTabViewImpl* tabs = TabView(window, id);
  // The index is checked against the current count; after a removal the tabs behind it have moved,
  // so indexes kept from before are stale.
  if (tabs && index >= 0 && index < tabs->count())
    tabs->removeTab(index);
}

int TabCount(LMacWindow* window, int id) {
  LCocoaTabViewImpl* tabs = TabView(window, id);
  return tabs ? tabs->count() : 0;
}

void RemoveAllTabs(LMacWindow* window, int id) {
  // The first tab is removed until the count is 0, which avoids tracking shifted indexes. The loop
  // ends only because each removal lowers the count.
  if (LCocoaTabViewImpl* tabs = TabView(window, id))
    while (tabs->count() > 0)
      tabs->removeTab(0);
}

void GetTabLabel(LMacWindow* window, int id, int index, char* buffer) {
  if (!buffer)
    return;
  // Clearing first gives an empty string when the id is no tab view. The index goes to getTabLabel
  // unchecked.
  buffer[0] = '\0';
  if (LCocoaTabViewImpl* tabs = TabView(window, id))
    CopyText(tabs->getTabLabel(index), buffer);
}
