/*
 * Builds a dialog's controls and adds them to the window's content view, giving each the caller's
 * id so that later calls can find it by that id. Public creators pass the HasView check, directly
 * or through another creator, and without a view they create nothing. The helpers in the unnamed
 * namespace rely on that check: they align the rectangle, construct the control, set its id and
 * look, and hand it to Add. Radio buttons also depend on state kept in the content view, the
 * current group, which CreateRadioGroup replaces. Steps that look a button up by id, such as
 * giving it the cancel key, must follow its creation.
 */
#include "gui/byid/control_creation.h"

#include <cmath>
#include <memory>

#include "gui/binding/association_keys.h"
#include "gui/byid/control_access.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/commandlink/command_link_button.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/control_stubs/text_controls.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/controls/group_box.h"
#include "gui/controls/image_control.h"
#include "gui/controls/input_up_down.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/radio_button_group.h"
#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_input_passwd.h"
#include "gui/controls/text_static.h"
#include "gui/edit/edit_view.h"
#include "gui/hyperlink/hyper_link.h"
#include "gui/listview/list_view.h"
#include "gui/pulldown/pull_down_list.h"
#include "gui/pulldown/pull_down_menu_delegate.h"
#include "gui/tabs/tab_view_impl.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

// The sizes in this block are in points. The two CharHeights factors are different: they multiply
// the window's character height, which is in pixels, so their product needs dividing by the
// backing scale to become points.
constexpr double kTextInputHeight = 21;
constexpr double kComboBoxHeight = 24;
constexpr double kProgressBarHeight = 16;
constexpr double kHelpButtonSize = 21;
constexpr double kOkButtonHeight = 21;
constexpr double kLineHeightCharHeights = 1.23;
constexpr double kUpDownHeightCharHeights = 1.29;

// The rectangle with every edge on a whole device pixel of the window.
gfx::Rect Aligned(LMacWindow* window, const gfx::Rect& rect) {
  // Edges are rounded, not the width and height, so two rectangles that share an edge still meet
  // afterwards. At scale 2, x 10.3 and width 5.1 give edges 20.6 and 30.8 pixels, rounded to 21
  // and 31, so the result starts at 10.5 and is 5 wide.
  const double s = window->BackingScale();
  const double x0 = std::round(rect.MinX() * s) / s, y0 = std::round(rect.MinY() * s) / s;
  const double x1 = std::round(rect.MaxX() * s) / s, y1 = std::round(rect.MaxY() * s) / s;
  return gfx::Rect(x0, y0, x1 - x0, y1 - y0);
}

// The height of one dialog line in points.
double LineHeightPoints(LMacWindow* window) {
  // Rounding happens in pixels, before the division, so the height is a whole number of device
  // pixels. With a character height of 26 pixels at scale 2, 31.98 becomes 32 pixels, which is 16
  // points.
  return std::round(kLineHeightCharHeights * window->charHeightPixels) / window->BackingScale();
}

// Where text controls that the layout places later are made: off the view, one dialog line high.
gfx::Rect LinePlaceholder(LMacWindow* window) {
  return gfx::Rect(0, -300, 8, LineHeightPoints(window));
}

// The thread check comes first, so it runs even when the window is null. Code after a true result
// may dereference both the window and its view without testing them again.
bool HasView(LMacWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  return window && window->GetView();
}

// Hands the view over to the content view and returns a plain pointer of the same type, for setup
// that has to follow. The pointer owns nothing and is good only while the view is kept alive
// elsewhere, normally by its parent.
template <typename T>
T* Add(LMacWindow* window, std::shared_ptr<T> view) {
  // Must be read before the move on the next line, which leaves the shared pointer empty.
  T* raw = view.get();
  window->GetView()->AddSubview(std::move(view));
  return raw;
}

// The one button maker behind every button creator.
LCocoaButtonImpl* MakeButton(LMacWindow* window, int id, const char* text, const gfx::Rect& r) {
  // Id and text are set here, before any caller applies a style, because ApplyStyle decides by the
  // button's tag and by whether its title is empty.
  auto button = std::make_shared<LCocoaButtonImpl>(Aligned(window, r), window);
  button->setID(id);
  button->setText(text);
  return Add(window, std::move(button));
}

// Chooses the button type first and then the placement of image and text. It needs a button that
// already has its id and title, so it runs after MakeButton. Callers that want a push button set
// that type afterwards, replacing the one chosen here.
void ApplyStyle(LCocoaButtonImpl* button, const LButtonStyle& style) {
  // The help id wins over the style: such a button gets the help look even when checkButton is
  // set.
  if (static_cast<uint32_t>(button->Tag()) == kCommandHelp)
    button->setTypeHelpButton();
  else if (style.checkButton)
    button->setTypeCheckButton();
  else
    button->setTypeCoolButton();
  // Kinds 1 and 2 show an image. Without a title the image stands alone and textPosition is
  // ignored. With a title, textPosition 2 puts the text below the image, and other values put the
  // image on the left, with 0 also left-aligning the text.
  if (style.kind == 1 || style.kind == 2) {
    if (button->Title().empty()) {
      button->SetImagePosition(appkit::ImagePosition::kImageOnly);
      return;
    }
    if (style.textPosition == 0)
      button->setTextAlignmentLeft();
    if (style.textPosition == 2) {
      button->setTextBelowImage();
      return;
    }
    button->SetImagePosition(appkit::ImagePosition::kImageLeft);
    return;
  }
  // For the remaining kinds, textPosition 0 only left-aligns the title and leaves the image
  // position as it was; other values switch the image off.
  if (style.textPosition == 0)
    button->setTextAlignmentLeft();
  else
    button->SetImagePosition(appkit::ImagePosition::kNoImage);
}

// Values outside 0 to 2 match no branch, so the control keeps the alignment it had.
void ApplyAlignment(appkit::Control* control, int alignment) {
  if (alignment == 0)
    control->SetAlignment(gfx::TextAlignment::kLeft);
  else if (alignment == 1)
    control->SetAlignment(gfx::TextAlignment::kCenter);
  else if (alignment == 2)
    control->SetAlignment(gfx::TextAlignment::kRight);
}

// The one text-input maker.
LCocoaTextInputBase* MakeTextInput(LMacWindow* window,
                                   int id,
                                   const LEditFlags& flags,
                                   const gfx::Rect& r) {
  // Both input classes are handled through their common base, so id, alignment, number filter and
  // read-only state are applied the same way to password fields and plain ones.
  const gfx::Rect rect = Aligned(window, r);
  std::shared_ptr<LCocoaTextInputBase> input;
  if (flags.password())
    input = std::make_shared<LCocoaTextInputPasswdImpl>(rect, window);
  else
    input = std::make_shared<LCocoaTextInputImpl>(rect, window);
  LTextFieldAdditions::setID(*input, id);
  ApplyAlignment(input.get(), flags.textAlignment);
  if (flags.numbersOnly())
    LTextFieldAdditions::setNumberOnly(*input);
  // Read-only is recorded twice, on the text field through the additions and as the input's own
  // flag; keep the two together when changing either.
  if (flags.inputReadOnly()) {
    LTextFieldAdditions::setReadOnly(*input);
    input->setReadOnlyFlag(true);
  }
  return Add(window, std::move(input));
}

// The one static-text maker.
LCocoaTextStaticImpl* MakeStaticText(LMacWindow* window,
                                     int id,
                                     const char* text,
                                     const gfx::Rect& r) {
  auto label = std::make_shared<LCocoaTextStaticImpl>(Aligned(window, r), window);
  LTextFieldAdditions::setText(*label, text);
  LTextFieldAdditions::setID(*label, id);
  return Add(window, std::move(label));
}

// Alignment 0..2 and truncation 1 or 2 from the format; other values keep the defaults.
void ApplyStaticFormat(LCocoaTextStaticImpl* label, const LStaticTextFormat& format) {
  if (format.alignment >= 0 && format.alignment <= 2)
    ApplyAlignment(label, format.alignment);
  if (format.truncation == 1)
    label->SetLineBreakMode(gfx::LineBreakMode::kTruncateMiddle);
  else if (format.truncation == 2)
    label->SetLineBreakMode(gfx::LineBreakMode::kTruncateTail);
}

// A button of the standard trio at the default rectangle with an empty style: the help id gets
// the help look from the style rule, the others become push buttons.
void MakeStandardButton(LMacWindow* window, int id, const char* text) {
  LCocoaButtonImpl* button = MakeButton(window, id, text, kDefaultControlRect);
  ApplyStyle(button, LButtonStyle{});
  // Setting the push type on the help button would replace the help look that ApplyStyle has just
  // given it, so that id is left out.
  if (static_cast<uint32_t>(id) != kCommandHelp)
    button->setTypePushButton();
}

// The one hyperlink maker.
LCocoaHyperLinkImpl* MakeHyperlink(LMacWindow* window,
                                   int id,
                                   const char* text,
                                   const char* url,
                                   const gfx::Rect& r) {
  auto link = LCocoaHyperLinkImpl::hyperLinkWithStringAndRect(text, Aligned(window, r), window);
  LTextFieldAdditions::setID(*link, id);
  // A null url leaves the link without a target; AddHyperlink relies on this.
  if (url)
    link->setURL(url);
  return Add(window, std::move(link));
}

// Unlike ApplyAlignment, this has a fallback: a value other than 1 or 2 aligns left. updateText
// comes last, once the alignment is set.
void AlignHyperlink(LCocoaHyperLinkImpl* link, int alignment) {
  if (alignment == 2)
    LTextFieldAdditions::setTextAlignmentRight(*link);
  else if (alignment == 1)
    LTextFieldAdditions::setTextAlignmentCenter(*link);
  else
    LTextFieldAdditions::setTextAlignmentLeft(*link);
  link->updateText();
}

// A scroll container with the id holding `document` at its origin.
LCustomCocoaScrollView* MakeScrollContainer(LMacWindow* window,
                                            int id,
                                            const gfx::Rect& rect,
                                            std::shared_ptr<appkit::View> document) {
  // The id goes to the scroll container, because lookups by id reach the container first and go on
  // to its document view from there.
  auto scroll = std::make_shared<LCustomCocoaScrollView>(Aligned(window, rect), id);
  scroll->setSubView(std::move(document));
  return Add(window, std::move(scroll));
}

}  // namespace

// For buttons the layout places later: they start at the default rectangle, which is used as it
// is, without the widening CreateButton does.
void CreateButtonAuto(LMacWindow* window, int id, const char* text, const LButtonStyle& style) {
  if (HasView(window))
    ApplyStyle(MakeButton(window, id, text, kDefaultControlRect), style);
}

void CreateButton(LMacWindow* window,
                  int id,
                  const char* text,
                  const LButtonStyle& style,
                  int x,
                  int y,
                  int width,
                  int height) {
  // The frame is made larger than the requested rectangle to leave room for the margin around the
  // drawn button. A request for x 100, width 80 and height 21 gives a frame from 98 to 182 that is
  // 25 high; y is not shifted.
  if (HasView(window))
    ApplyStyle(MakeButton(window, id, text, gfx::Rect(x - 2, y, width + 4, height + 4)), style);
}

void CreatePushButton(LMacWindow* window, int id, const char* text, int x, int y, int w, int h) {
  if (!HasView(window))
    return;
  // Uses the same enlargement as CreateButton, so both kinds line up when given equal coordinates.
  LCocoaButtonImpl* button = MakeButton(window, id, text, gfx::Rect(x - 2, y, w + 4, h + 4));
  ApplyStyle(button, LButtonStyle{});
  // Comes after ApplyStyle so that the push type is the one that stays. This holds for the help id
  // too, which therefore gets no help look from this function.
  button->setTypePushButton();
}

void CreateOkButton(LMacWindow* window, int x, int y, int width, const char* text) {
  CreatePushButton(window, static_cast<int>(kCommandOk), text, x, y, width,
                   static_cast<int>(kOkButtonHeight));
  // Finds the button by its id, so it has to follow the creation above.
  MakeDefaultPushButton(window, static_cast<int>(kCommandOk));
}

void CreateOkButtonDefault(LMacWindow* window, int x, int y, int width) {
  CreateOkButton(window, x, y, width, "OK");
}

void CreateCancelButton(LMacWindow* window, int x, int y, int width) {
  CreatePushButton(window, static_cast<int>(kCommandCancel), "Cancel", x, y, width,
                   static_cast<int>(kOkButtonHeight));
  SetCancelButton(window, static_cast<int>(kCommandCancel));
}

// Works on a button that already exists. If the id is missing or belongs to something other than a
// button, AsButtonImpl yields null and nothing changes.
void SetCancelButton(LMacWindow* window, int id) {
  if (!HasView(window))
    return;
  if (LCocoaButtonImpl* button = AsButtonImpl(window->GetControlView(id))) {
    // This is the Escape character, so pressing Escape triggers the button.
    button->SetKeyEquivalent("\x1b");
    button->setTypePushButton();
  }
}

void SetButtonImage(LMacWindow* window, int id, int resourceId) {
  if (!HasView(window))
    return;
  // Without the image the button keeps its title alone.
  if (LCocoaButtonImpl* button = AsButtonImpl(window->GetControlView(id)))
    (void)button->setImageWithResourceID(resourceId);
}

void CreateHelpButton(LMacWindow* window, int x, int y) {
  // Passes no title and an empty style, since the help id alone makes ApplyStyle choose the help
  // look. The size of 21 grows to a frame of 25 by 25 in CreateButton.
  CreateButton(window, static_cast<int>(kCommandHelp), "", LButtonStyle{}, x, y,
               static_cast<int>(kHelpButtonSize), static_cast<int>(kHelpButtonSize));
}

// Starts a new group for the radio buttons created from now on. Buttons made earlier stay with the
// group they were given, so call this between two independent sets of choices.
void CreateRadioGroup(LMacWindow* window) {
  if (!HasView(window))
    return;
  LCocoaWindowContentView* content = window->GetView();
  // The group covers the whole content view and resizes with it, so radio buttons can use the same
  // coordinates as the other controls.
  auto group = std::make_shared<LCocoaRadioButtonGroupImpl>(content->Bounds(), window);
  group->SetAutoresizingMask(appkit::kViewWidthSizable | appkit::kViewHeightSizable);
  content->setCurrentRadioButtonGroup(Add(window, std::move(group)));
}

void CreateRadioButton(LMacWindow* window, int id, const char* text, int x, int y, int w, int h) {
  if (!HasView(window))
    return;
  // The first radio button of a window needs no explicit group: one is made on demand. Later
  // buttons reuse it until CreateRadioGroup or CreateTitledBox replaces it.
  if (!window->GetView()->currentRadioButtonGroup())
    CreateRadioGroup(window);
  LCocoaButtonImpl::radioButtonWithID(id, Aligned(window, gfx::Rect(x, y, w, h)), window, text,
                                      window->GetView()->currentRadioButtonGroup());
}

void CreateTitledBox(LMacWindow* window, int id, const char* title, int x, int y, int w, int h) {
  if (!HasView(window))
    return;
  auto box = std::make_shared<LCocoaGroupImpl>(Aligned(window, gfx::Rect(x, y, w, h)), title);
  box->SetTag(id);
  // Ordering below with no sibling named puts the box behind all the views already there, so it
  // does not cover controls created before it.
  window->GetView()->AddSubview(std::move(box), appkit::ViewOrdering::kBelow, nullptr);
  // Each box starts a new radio group, so radio buttons created after it are separate from those
  // before it. Create a box before the radio buttons that belong inside it.
  CreateRadioGroup(window);
}

void CreateGroupBox(LMacWindow* window,
                    int id,
                    const char* title,
                    int /*unused*/,
                    int x,
                    int y,
                    int w,
                    int h) {
  // The unnamed int parameter has no effect; the result is the same as calling CreateTitledBox
  // directly.
  CreateTitledBox(window, id, title, x, y, w, h);
}

void CreateSeparator(LMacWindow* window, int id, int x, int y, int width) {
  if (!HasView(window))
    return;
  auto separator =
      std::make_shared<LCocoaSeparatorImpl>(Aligned(window, gfx::Rect(x, y, width, 1)));
  separator->SetTag(id);
  Add(window, std::move(separator));
}

void CreateSeparatorDefault(LMacWindow* window, int id) {
  if (!HasView(window))
    return;
  auto separator = std::make_shared<LCocoaSeparatorImpl>(kDefaultControlRect);
  separator->SetTag(id);
  Add(window, std::move(separator));
}

void CreateCommandLinkButton(LMacWindow* window, int id, const char* title, const char* note) {
  if (HasView(window))
    CreateCommandLinkButtonView(window, id, title, note);
}

void CreateStaticText(LMacWindow* window,
                      int id,
                      const char* text,
                      const LStaticTextFormat& format,
                      int x,
                      int y,
                      int w,
                      int h) {
  if (HasView(window))
    ApplyStaticFormat(MakeStaticText(window, id, text, gfx::Rect(x, y, w, h)), format);
}

// Overload for labels the layout places later: the label waits outside the view, one dialog line
// high.
void CreateStaticText(LMacWindow* window,
                      int id,
                      const char* text,
                      const LStaticTextFormat& format) {
  if (!HasView(window))
    return;
  ApplyStaticFormat(MakeStaticText(window, id, text, LinePlaceholder(window)), format);
}

void CreateStandardButtons(LMacWindow* window) {
  if (!HasView(window))
    return;
  // OK and Cancel each get their key right after they are made, because both setters look the
  // button up by id. Help has an empty title and needs no further step.
  MakeStandardButton(window, static_cast<int>(kCommandOk), "OK");
  MakeDefaultPushButton(window, static_cast<int>(kCommandOk));
  MakeStandardButton(window, static_cast<int>(kCommandCancel), "Cancel");
  SetCancelButton(window, static_cast<int>(kCommandCancel));
  MakeStandardButton(window, static_cast<int>(kCommandHelp), "");
}

void CreateTextInput(LMacWindow* window, int id, const LEditFlags& flags, int x, int y, int width) {
  if (HasView(window))
    MakeTextInput(window, id, flags, gfx::Rect(x, y, width, kTextInputHeight));
}

void CreateUpDownInput(LMacWindow* window, int id, const LEditFlags& flags, int x, int y, int w) {
  if (!HasView(window))
    return;
  // The height follows the same rule as a dialog line with a larger factor: 26 pixels at scale 2
  // give 33.54, rounded to 34 pixels or 17 points.
  const double height =
      std::round(kUpDownHeightCharHeights * window->charHeightPixels) / window->BackingScale();
  auto upDown =
      std::make_shared<LCocoaInputUpDownImpl>(Aligned(window, gfx::Rect(x, y, w, height)), window);
  if (flags.inputReadOnly())
    upDown->setReadOnly(true);
  LCocoaInputUpDownImpl* added = Add(window, std::move(upDown));
  added->setID(id);
  // The command goes on the inner text field, not on the composite control, and equals the
  // control's id.
  SetCommandId(*added->textField(), static_cast<uint32_t>(id), &kCommandKey);
}

void CreateImageControl(LMacWindow* window, int id, int x, int y, int w, int h) {
  if (!HasView(window))
    return;
  // The content view starts below a window's toolbar strip, so pixel y counts from there.
  const double s = window->BackingScale();
  // The arguments are pixels, unlike those of most creators here, and are turned into points. The
  // scale is a double, so halves survive: x 101 at scale 2 becomes 50.5.
  auto image = std::make_shared<LCocoaImageControlImpl>(
      Aligned(window, gfx::Rect(x / s, y / s, w / s, h / s)));
  image->SetTag(id);
  Add(window, std::move(image));
}

void CreateProgressBar(LMacWindow* window, int id, int x, int y, int width) {
  if (!HasView(window))
    return;
  auto bar = std::make_shared<LCocoaProgressBarImpl>(
      Aligned(window, gfx::Rect(x, y, width, kProgressBarHeight)));
  bar->SetTag(id);
  Add(window, std::move(bar));
}

void CreateListView(LMacWindow* window,
                    int id,
                    const LListFlags& flags,
                    int x,
                    int y,
                    int w,
                    int h) {
  if (!HasView(window))
    return;
  // The list starts at the origin because its frame is relative to the scroll container, which
  // takes the x and y. List and container share the id.
  auto list = std::make_shared<LCocoaListViewImpl>(gfx::Rect(0, 0, w, h), window);
  list->setID(id);
  list->setDefaultSettingsAndFlags(flags);
  // Kept because the move below empties the shared pointer, while the list still has to be told
  // about its container at the end.
  LCocoaListViewImpl* view = list.get();
  LCustomCocoaScrollView* scroll =
      MakeScrollContainer(window, id, gfx::Rect(x, y, w, h), std::move(list));
  scroll->SetHasVerticalScroller(true);
  scroll->SetHasHorizontalScroller(!flags.flags[6]);  // byte 6: no horizontal scroller
  view->setScrollView(scroll);
}

appkit::View* CreatePullDownList(LMacWindow* window, int id, int x, int y, int w, int h) {
  if (!HasView(window))
    return nullptr;
  auto list =
      std::make_shared<LCocoaPullDownListImpl>(Aligned(window, gfx::Rect(x, y, w, h)), window);
  list->setID(id);
  // The delegate gets a plain pointer back to the list, not a shared one, so the list and the
  // delegate it is given do not keep each other alive.
  list->setMenuDelegate(std::make_shared<LCocoaPullDownListMenuDelegate>(list.get(), window));
  // The id doubles as the command number, both for a selection change and for the control itself.
  // SetControlCommand can give the control another command later.
  list->setSelectionChangeCommand(static_cast<uint32_t>(id));
  SetCommandId(*list, static_cast<uint32_t>(id), &kCommandKey);
  return Add(window, std::move(list));
}

void CreateComboBox(LMacWindow* window, int id, int x, int y, int width) {
  if (!HasView(window))
    return;
  auto combo = std::make_shared<LCocoaComboBoxImpl>(
      Aligned(window, gfx::Rect(x, y, width, kComboBoxHeight)), window);
  combo->setID(id);
  LCocoaComboBoxImpl* view = combo.get();
  Add(window, std::move(combo));
  // The manager is attached after the combo box has joined the window's view, through the pointer
  // saved before the move.
  view->setManager(std::make_shared<LCocoaComboBoxManager>(view, window));
}

void CreateTabView(LMacWindow* window, int id, int x, int y, int w, int h) {
  if (HasView(window))
    Add(window,
        std::make_shared<LCocoaTabViewImpl>(Aligned(window, gfx::Rect(x, y, w, h)), id, window));
}

void CreateEditView(LMacWindow* window,
                    int id,
                    const LEditFlags& flags,
                    int x,
                    int y,
                    int w,
                    int h) {
  if (!HasView(window))
    return;
  auto scroll =
      std::make_shared<LCustomCocoaScrollView>(Aligned(window, gfx::Rect(x, y, w, h)), id);
  // A single-line edit view gets no scrollers, whatever the scroll flags say.
  scroll->SetHasVerticalScroller(!flags.singleLine && flags.vertScroll);
  scroll->SetHasHorizontalScroller(!flags.singleLine && flags.horzScroll);
  scroll->SetBorderType(flags.border ? appkit::BorderType::kBezelBorder
                                     : appkit::BorderType::kNoBorder);
  scroll->SetFocusRingType(appkit::FocusRingType::kExterior);
  // Scrollers and border are set first because they can take room from the content area. The edit
  // view's frame comes from ContentSize, so reading it earlier could give a size that no longer
  // fits. MakeScrollContainer is not used here for that reason.
  auto edit = std::make_shared<LCocoaEditViewImpl>(gfx::Rect(gfx::Point(), scroll->ContentSize()),
                                                   window, flags);
  scroll->setSubView(edit);
  Add(window, std::move(scroll));
}

void CreateEditViewDefault(LMacWindow* window, int id) {
  LEditFlags flags;
  // Sets four flags to true in one chained assignment; the others keep the defaults of LEditFlags.
  flags.resizable = flags.border = flags.vertScroll = flags.autoLinks = true;
  const gfx::Rect r = kDefaultControlRect;
  CreateEditView(window, id, flags, static_cast<int>(r.X()), static_cast<int>(r.Y()),
                 static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

appkit::View* CreateHyperlink(LMacWindow* window,
                              int id,
                              const char* text,
                              const char* url,
                              int alignment,
                              int x,
                              int y,
                              int w,
                              int h) {
  if (!HasView(window))
    return nullptr;
  LCocoaHyperLinkImpl* link = MakeHyperlink(window, id, text, url, gfx::Rect(x, y, w, h));
  AlignHyperlink(link, alignment);
  return link;
}

appkit::View* CreateHyperlinkAuto(LMacWindow* window,
                                  int id,
                                  const char* text,
                                  const char* url,
                                  int alignment,
                                  int x,
                                  int y,
                                  int w) {
  // This check cannot be left to CreateHyperlink, since the window's character height is read
  // before that call.
  if (!HasView(window))
    return nullptr;
  const int h = static_cast<int>(std::round(kLineHeightCharHeights * window->charHeightPixels));
  return CreateHyperlink(window, id, text, url, alignment, x, y, w, h);
}

appkit::View* CreateHyperlinkView(LMacWindow* window,
                                  int id,
                                  const char* text,
                                  const char* url,
                                  int x,
                                  int y,
                                  int w,
                                  int h) {
  if (!HasView(window))
    return nullptr;
  // Takes pixels and converts them to points, whereas CreateHyperlink uses its coordinates as
  // points. It also applies no alignment, so the link keeps the one it was made with.
  const double s = window->BackingScale();
  return MakeHyperlink(window, id, text, url, gfx::Rect(x / s, y / s, w / s, h / s));
}

void AddTextInput(LMacWindow* window, int id, const LEditFlags& flags) {
  // Made out of sight like the line placeholders, but with the fixed text input height and a
  // provisional width of 500.
  if (HasView(window))
    MakeTextInput(window, id, flags, gfx::Rect(0, -300, 500, kTextInputHeight));
}

void AddStaticLabel(LMacWindow* window, int id, const char* text) {
  if (HasView(window))
    MakeStaticText(window, id, text, LinePlaceholder(window));
}

void AddHyperlink(LMacWindow* window, int id, const char* text) {
  if (HasView(window))
    MakeHyperlink(window, id, text, nullptr, LinePlaceholder(window));
}

void AddPushButtonScaled(LMacWindow* window, int id, const char* text) {
  if (!HasView(window))
    return;
  const double s = window->BackingScale();
  LCocoaButtonImpl* button =
      MakeButton(window, id, text, gfx::Rect(0, 0, std::trunc(96 * s), LineHeightPoints(window)));
  // ApplyStyle is not called here, so the id does not influence the look: even the help id gives a
  // plain push button.
  button->setTypePushButton();
}
