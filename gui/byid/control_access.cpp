/*
 * Finds a window's controls by id and carries out the basic operations on them: text, state,
 * visibility, commands, pull-down items and position. GetControlView is the one lookup the others
 * build on; it checks the thread and answers null for a missing window, content view or id. For
 * edits and lists the id belongs to the scroll container, so the code steps on to its document
 * view. Positions arrive in backing pixels: MoveControl adjusts the rectangle for the kind of
 * control, then SetControlFrame converts it to view units.
 */
#include "gui/byid/control_access.h"

#include <cmath>
#include <cstring>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_views.h"
#include "gui/commands/command_delivery.h"
#include "gui/control_stubs/text_controls.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/scroll_container.h"
#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/edit/edit_view.h"
#include "gui/fonts/character_unit.h"
#include "gui/fonts/gui_font.h"
#include "gui/listview/list_view.h"
#include "gui/pulldown/pull_down_list.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/graphics/text_layout.h"

namespace {

// Compares the whole name, so a derived class that reports its own name does not match. A null
// view is simply false, which lets callers pass a lookup result straight in.
bool IsClass(const appkit::View* view, const char* name) {
  return view && std::strcmp(view->ClassName(), name) == 0;
}

LCocoaButtonImpl* Button(LMacWindow* window, int id) {
  return AsButtonImpl(GetControlView(window, id));
}

LCocoaPullDownListImpl* FindPullDown(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  return IsClass(view, "LCocoaPullDownListImpl") ? static_cast<LCocoaPullDownListImpl*>(view)
                                                 : nullptr;
}

// The document view of the scroll container with the id.
appkit::View* DocumentOf(LMacWindow* window, int id) {
  LCustomCocoaScrollView* scroll = AsCustomScrollView(GetControlView(window, id));
  return scroll ? scroll->DocumentView() : nullptr;
}

// Cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2.
int Trunc(double v) {
  return static_cast<int>(v);
}

}  // namespace

appkit::View* GetControlView(LMacWindow* window, int id) {
  APPKIT_CHECK_MAIN_THREAD();
  return window && window->GetView() ? FindSubviewWithTag(window->GetView(), id) : nullptr;
}

appkit::View* GetControlViewOfClass(LMacWindow* window, int id, const char* className) {
  appkit::View* view = GetControlView(window, id);
  return IsClass(view, className) ? view : nullptr;
}

// Null when the id is no scroll container, or when the container holds something other than an
// edit view, such as a list.
LCocoaEditViewImpl* GetEditViewOfControl(LMacWindow* window, int id) {
  appkit::View* document = DocumentOf(window, id);
  return IsClass(document, "LCocoaEditViewImpl") ? static_cast<LCocoaEditViewImpl*>(document)
                                                 : nullptr;
}

LCocoaListViewImpl* GetListViewOfControl(LMacWindow* window, int id) {
  appkit::View* document = DocumentOf(window, id);
  return IsClass(document, "LCocoaListViewImpl") ? static_cast<LCocoaListViewImpl*>(document)
                                                 : nullptr;
}

// Null both when the id is no text input and when the input has no editor at the moment.
appkit::View* GetFieldEditorOfControl(LMacWindow* window, int id) {
  LCocoaTextInputBase* input = AsTextInput(GetControlView(window, id));
  return input ? input->CurrentEditor() : nullptr;
}

void SetButtonCheck(LMacWindow* window, int id, bool checked) {
  LCocoaButtonImpl* button = Button(window, id);
  if (!button)
    return;
  button->SetState(checked ? appkit::kOnState : appkit::kOffState);
  // Runs after the state is set, so the colour is updated for the new state. Radio buttons are
  // left out even if they also report the check type.
  if (!button->isTypeRadioButton() && button->isTypeCheckButton())
    button->updateCheckTypeTextColor();
}

bool IsButtonChecked(LMacWindow* window, int id) {
  LCocoaButtonImpl* button = Button(window, id);
  return button && button->State() == appkit::kOnState;
}

void SetButtonText(LMacWindow* window, int id, const char* text) {
  if (LCocoaButtonImpl* button = Button(window, id))
    button->setText(text);
}

int GetButtonWidth(LMacWindow* window, int id) {
  LCocoaButtonImpl* button = Button(window, id);
  if (!button)
    return 0;
  // The width is cut to whole view units before scaling. An intrinsic width of 61.6 gives 65 with
  // the 4 added, hence 130 pixels at scale 2; scaling first would give 131.
  return Trunc(window->BackingScale() * Trunc(button->IntrinsicContentSize().width + 4));
}

void MakeDefaultPushButton(LMacWindow* window, int id) {
  if (LCocoaButtonImpl* button = Button(window, id)) {
    button->SetKeyEquivalent("\r");
    button->setTypePushButton();
  }
}

void SetStaticText(LMacWindow* window, int id, const char* text) {
  // Null leaves the label as it is, whereas SetControlText treats null as an empty text.
  if (!text)
    return;
  if (LCocoaTextStaticImpl* label = AsStaticText(GetControlView(window, id)))
    LTextFieldAdditions::setStaticText(*label, text);
}

void SetControlTextColor(LMacWindow* window, int id, uint16_t red, uint16_t green, uint16_t blue) {
  // The channels are 16 bits wide and only the high byte is kept: 0xFFFF becomes 255 and 0x80FF
  // becomes 128.
  if (LCocoaTextStaticImpl* label = AsStaticText(GetControlView(window, id)))
    label->SetTextColor(gfx::Color::FromRgba8(red >> 8, green >> 8, blue >> 8));
}

void SetControlText(LMacWindow* window, int id, const char* text) {
  const char* value = text ? text : "";
  // The edit view is tried first because its id finds the scroll container, which is neither a
  // text input nor a static text.
  if (LCocoaEditViewImpl* edit = GetEditViewOfControl(window, id)) {
    edit->setText(value);
    return;
  }
  appkit::View* view = GetControlView(window, id);
  if (appkit::TextField* field = AsTextInput(view))
    LTextFieldAdditions::setText(*field, value);
  else if (appkit::TextField* label = AsStaticText(view))
    LTextFieldAdditions::setText(*label, value);
}

int GetTextWidth(LMacWindow* window, int id) {
  appkit::View* view = GetControlView(window, id);
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view))
    view = scroll->DocumentView();
  const appkit::Control* control = view ? view->AsControl() : nullptr;
  if (!control)
    return 0;
  // A control with an attributed title is measured by its title, others by their string value.
  const std::string text = control->AttributedTitle() ? control->Title() : control->StringValue();
  if (text.empty())
    return 0;
  const gfx::Font font =
      control->GetFont() ? *control->GetFont() : gfx::Font::LabelFont(gfx::kSystemFontSize);
  const double width = gfx::TextLayout(text, font).Measure().width;
  // Rounded up so the reported width is not less than the measured text: 40.2 units at scale 2 are
  // 80.4 pixels and give 81.
  return static_cast<int>(std::ceil(width * window->BackingScale()));
}

// For a list or edit in a scroll container the command is stored on the document view, not on the
// container that has the id.
void SetControlCommand(LMacWindow* window, int id, uint32_t command) {
  appkit::View* view = GetControlView(window, id);
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view))
    view = scroll->DocumentView();
  if (view)
    SetCommandId(*view, command, &kCommandKey);
}

void ShowControl(LMacWindow* window, int id, bool show) {
  ShowControlView(GetControlView(window, id), show);
}

void ShowControlRange(LMacWindow* window, int firstId, int lastId, bool show) {
  // Both ends are included: 3 and 5 handle the ids 3, 4 and 5. If lastId is below firstId nothing
  // happens.
  for (int id = firstId; id <= lastId; ++id)
    ShowControl(window, id, show);
}

// Disabling goes through in any case. A request to enable while the window's view is disabled is
// dropped, not remembered, so the caller has to repeat it later.
void EnableControl(LMacWindow* window, int id, bool enable) {
  appkit::View* view = GetControlView(window, id);
  if (!view)
    return;
  // A control is enabled only while its window (a page: its view, with its parents) is.
  if (enable && !window->GetView()->IsEnabled())
    return;
  EnableControlView(view, enable);
}

int AddPullDownItem(LMacWindow* window, int id, const char* text, uint64_t data) {
  LCocoaPullDownListImpl* list = FindPullDown(window, id);
  return list ? static_cast<int>(list->addItemWithData(text, data)) : -1;
}

void SelectPullDownItem(LMacWindow* window, int id, int index) {
  LCocoaPullDownListImpl* list = FindPullDown(window, id);
  // An empty list is left alone; for a filled one the index goes on unchecked.
  if (list && list->getItemCount() > 0)
    list->selectAtIndex(index);
}

int FindPullDownItemByData(LMacWindow* window, int id, uint64_t data) {
  LCocoaPullDownListImpl* list = FindPullDown(window, id);
  return list ? static_cast<int>(list->findItemWithData(data)) : -1;
}

// Answers 0 for a missing or empty list too, so a stored 0 can't be told from no data. The caller
// must keep the index in range.
uint64_t GetPullDownItemData(LMacWindow* window, int id, int index) {
  LCocoaPullDownListImpl* list = FindPullDown(window, id);
  return list && list->getItemCount() > 0 ? list->getItemDataAtIndex(static_cast<uint32_t>(index))
                                          : 0;
}

int GetPullDownSelection(LMacWindow* window, int id) {
  LCocoaPullDownListImpl* list = FindPullDown(window, id);
  return list ? static_cast<int>(list->getSelectedItem()) : -1;
}

// Takes the rectangle in backing pixels and enlarges or shifts it by margins that depend on the
// kind of control. The margins are in view units, so each is multiplied by the scale before it is
// applied.
void MoveControl(LMacWindow* window, int id, int x, int y, int width, int height) {
  appkit::View* view = GetControlView(window, id);
  if (!view)
    return;
  const double s = window->BackingScale();
  if (LCustomCocoaScrollView* scroll = AsCustomScrollView(view)) {
    // A container with a client leaves the whole move to it, and SetControlFrame is skipped.
    // Without a client the rectangle is applied unadjusted at the end.
    if (LScrollContainerClient* client = scroll->llibScrollView()) {
      client->MoveScrollView(x, y, width, height);
      return;
    }
  } else if (LCocoaButtonImpl* button = AsButtonImpl(view)) {
    // These buttons get exactly the given rectangle; the margins below are for the other types.
    const bool unchanged = button->isCustomDraw() || button->isTypeRadioButton() ||
                           button->GetBezelStyle() == appkit::BezelStyle::kShadowlessSquare;
    if (!unchanged) {
      const bool narrow = button->isTypeCoolButton() || button->isTypeCheckButton() ||
                          button->isTypeCheckBox() || button->buttonType() != 0;
      const int mh = narrow ? 4 : 12;
      const int mv = button->isTypeCoolButton() ? 4 : 3;
      // Halves are whole-number divisions. A plain button (12 and 3) at 50, 50 with size 100 x 40
      // and scale 2 moves to 38, 48 and grows to 124 x 46; of the 6 extra pixels of height 2 lie
      // above and 4 below.
      x -= Trunc(s * (mh / 2));
      y -= Trunc(s * (mv / 2));
      width += Trunc(s * mh);
      height += Trunc(s * mv);
    }
  } else if (IsClass(view, "LCocoaComboBoxImpl")) {
    // Grows to the right and downwards only, since x and y stay as given; the pull-down list below
    // also moves left so that its extra width is split evenly.
    width += Trunc(3 * s);
    height += Trunc(3 * s);
  } else if (IsClass(view, "LCocoaPullDownListImpl")) {
    x -= Trunc(3 * s);
    width += Trunc(6 * s);
    height += Trunc(3 * s);
  } else if (IsClass(view, "LCocoaVolumeSliderImpl")) {
    // Moves down by half a character height, rounded: 17 pixels give 8.5 and so 9.
    y += static_cast<int>(std::round(0.5 * window->charHeightPixels));
  } else if (IsClass(view, "LCocoaTabViewImpl")) {
    x -= Trunc(7 * s);
    y -= Trunc(6 * s);
    width += Trunc(14 * s);
    height += Trunc(16 * s);
  } else if (IsClass(view, "LCocoaGroupImpl")) {
    // The extra width is cut to a whole number before it is halved: at scale 1.5 it is 9, and x
    // moves by 4.
    x -= Trunc(6 * s) / 2;
    width += Trunc(6 * s);
  } else if (IsClass(view, "LCocoaScrollBarImpl")) {
    // The scroller width is in view units and is scaled to pixels here, to be comparable with the
    // given width and height.
    const int t = static_cast<int>(
        std::round(s * appkit::ScrollView::ScrollerWidth(appkit::ControlSize::kRegular,
                                                         appkit::ScrollerStyle::kLegacy)));
    if (width > height && t < height)
      y -= (height - t) / 2;
    else if (width <= height && t < width)
      x -= (width - t) / 2;
  }
  SetControlFrame(window, view, x, y, width, height);
}

void SetControlFrame(LMacWindow* window, appkit::View* view, int x, int y, int width, int height) {
  if (!window || !view)
    return;
  // Pixel y counts from the top of the window's content, toolbar strip included (as the client
  // area and GetControlRect count it); the content view starts below that strip.
  if (window->ownsNativeWindow)
    y -= window->GetToolbarHeight();
  const double s = window->BackingScale();
  // The division is done in floating point, so odd pixels survive: 25 pixels at scale 2 are 12.5
  // units.
  view->SetFrame(gfx::Rect(x / s, y / s, width / s, height / s));
  view->SetNeedsDisplay(true);
}

// The font pointer must not be null. A null view means scale 1.
void MakeSystemFont(LGuiFont* font, appkit::View* view, int pointDelta, int weight, bool bold) {
  const double scale = view ? GetBackingScaleFactor(*view) : 1.0;
  // Only the base size grows with the backing scale. With a font scale factor of 1, a pointDelta
  // of 3 adds 3 at scale 1 and at scale 2 alike.
  const double size = gfx::kSystemFontSize * scale + pointDelta / GetFontScaleFactor();
  font->font = CreateFont(font, "", bold, false, weight, static_cast<float>(size));
}
