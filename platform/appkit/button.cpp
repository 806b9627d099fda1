/*
 * Turns mouse, keyboard and key equivalent input into clicks, and draws the button from its type,
 * bezel and state. A release inside, Space, an arrow in a radio group and a matching key
 * equivalent lead to PerformClick, which moves the state on before it sends the action, so the
 * receiver reads the new state. MouseDown starts a press by setting tracking_; MouseDragged and
 * MouseUp do nothing without it. The drawing methods change no state of the button: they read what
 * the setters and event handlers stored before asking for a redraw.
 */
#include "platform/appkit/button.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

constexpr double kPushPaddingX = 14;  // text to bezel edge of a push button
constexpr double kMarkGap = 4;        // check box or radio circle to its title
constexpr double kImageGap = 4;
constexpr double kCornerRadius = 4;

const gfx::Color kBezelFill{1, 1, 1, 1};
const gfx::Color kBezelPressed{0.82, 0.82, 0.82, 1};
const gfx::Color kBezelBorder{0.68, 0.68, 0.68, 1};

}  // namespace

Button::Button(const gfx::Rect& frame) : Control(frame) {
  // Flipped coordinates make y grow downwards. The check mark, the disclosure triangle and the
  // placing of images above or below the title are all worked out that way.
  SetFlipped(true);
  SetAlignment(gfx::TextAlignment::kCenter);
  SetTitle("Button");
  // A virtual call in a constructor runs this class's own version, so a subclass's override is not
  // reached from here.
  UpdateTrackingAreas();
}

Button::~Button() = default;

void Button::SetButtonType(ButtonType type) {
  type_ = type;
  if (IsCheckOrRadio())
    SetAlignment(gfx::TextAlignment::kLeft);
  SetNeedsDisplay(true);
}

void Button::SetBezelStyle(BezelStyle bezel) {
  bezel_ = bezel;
  SetNeedsDisplay(true);
}

void Button::SetState(int state) {
  APPKIT_CHECK_MAIN_THREAD();
  // Mixed is stored only where it is allowed and becomes on otherwise. A value that is neither
  // mixed nor off is stored as on too, so state_ holds one of the three constants. No action is
  // sent from here.
  if (state == kMixedState && !allowsMixedState_)
    state = kOnState;
  state_ = state == kMixedState ? kMixedState : (state != kOffState ? kOnState : kOffState);
  SetNeedsDisplay(true);
}

void Button::SetImage(std::shared_ptr<const gfx::Image> image) {
  image_ = std::move(image);
  SetNeedsDisplay(true);
}

void Button::SetHighlightsBy(int mask) {
  highlightsBy_ = mask;
  // An empty mask also ends a highlight already showing. It leaves tracking_ alone, so a press
  // under way can still end in a click.
  if (mask == 0)
    highlighted_ = false;
  SetNeedsDisplay(true);
}

void Button::SetImageScaling(ImageScaling scaling) {
  imageScaling_ = scaling;
  SetNeedsDisplay(true);
}

void Button::SetImagePosition(ImagePosition position) {
  imagePosition_ = position;
  SetNeedsDisplay(true);
}

void Button::SetShowsBorderOnlyWhileMouseInside(bool on) {
  borderOnlyInside_ = on;
  SetNeedsDisplay(true);
}

void Button::SetKeyEquivalent(std::string key) {
  keyEquivalent_ = std::move(key);
  SetNeedsDisplay(true);
}

void Button::AdvanceState() {
  switch (type_) {
    case ButtonType::kPushOnPushOff:
    case ButtonType::kToggle:
    case ButtonType::kSwitch:
    case ButtonType::kOnOff:
      // Only on turns to off, so a click on a mixed check box turns it on. A click never leads to
      // the mixed state.
      SetState(state_ == kOnState ? kOffState : kOnState);
      break;
    case ButtonType::kRadio:
      // A radio button that is already on stays on when clicked, and PerformClick still sends its
      // action.
      SetState(kOnState);
      // The group is simply the radio buttons directly in the same superview, so two independent
      // groups need separate superviews. The siblings are turned off through SetState, which sends
      // no action for them.
      if (View* parent = Superview()) {
        for (const std::shared_ptr<View>& sibling : parent->Subviews()) {
          Control* control = sibling->AsControl();
          Button* button = control ? control->AsButton() : nullptr;
          if (button && button != this && button->GetButtonType() == ButtonType::kRadio)
            button->SetState(kOffState);
        }
      }
      break;
    default:
      break;
  }
}

void Button::PerformClick() {
  if (!IsEnabled())
    return;
  // The action may drop the last other reference to this button, for example by removing it from
  // its superview; this one keeps it alive until the method returns. The button must already be
  // owned by a shared_ptr.
  std::shared_ptr<View> hold = shared_from_this();
  AdvanceState();
  (void)SendAction();  // nobody may take the action; the state has moved all the same
}

std::vector<Button*> Button::ReachableRadioGroup() const {
  std::vector<Button*> group;
  View* parent = Superview();
  if (type_ != ButtonType::kRadio || !parent)
    return group;
  for (const std::shared_ptr<View>& sibling : parent->Subviews()) {
    Control* control = sibling->AsControl();
    Button* button = control ? control->AsButton() : nullptr;
    // The qualified call skips Button's override on purpose. That override calls this method for a
    // radio button, so a virtual call here would recurse without end.
    if (button && button->GetButtonType() == ButtonType::kRadio && button->View::CanBecomeKeyView())
      group.push_back(button);
  }
  return group;
}

bool Button::CanBecomeKeyView() {
  if (!View::CanBecomeKeyView())
    return false;
  if (type_ != ButtonType::kRadio)
    return true;
  const std::vector<Button*> group = ReachableRadioGroup();
  // Tab stops at one button of the group. With three reachable buttons and the second on, only the
  // second answers true; with none of them on, only the first does. A button that is on but cannot
  // be reached is not in the list, so it does not block the others.
  for (Button* button : group) {
    if (button->State() == kOnState)
      return button == this;
  }
  return !group.empty() && group.front() == this;
}

void Button::MoveInRadioGroup(int step) {
  const std::vector<Button*> group = ReachableRadioGroup();
  const auto at = std::find(group.begin(), group.end(), this);
  // The button is missing from the list when it is no radio button or cannot be reached now, and a
  // lone button has nowhere to move to.
  if (at == group.end() || group.size() < 2)
    return;
  const int count = static_cast<int>(group.size());
  // Adding count before the remainder keeps the index from going negative. In a group of three, a
  // step of -1 from index 0 gives (0 - 1 + 3) % 3 = 2, and a step of 1 from index 2 gives (2 + 1 +
  // 3) % 3 = 0.
  Button* next =
      group[static_cast<size_t>((static_cast<int>(at - group.begin()) + step + count) % count)];
  // The change of focus can run other code before the click, so the target is kept alive across
  // both calls.
  std::shared_ptr<View> hold = next->shared_from_this();
  // The focus moves first and its result is ignored, so the button is clicked even when the window
  // does not grant the focus.
  if (Window* window = GetWindow())
    (void)window->MakeFirstResponderFromKeyboard(next);
  next->PerformClick();
}

void Button::KeyDown(const Event& event) {
  // Only these four modifiers count. Other flags in the event do not keep Space or the arrows from
  // working, while a held Command or Shift passes the key on to Control.
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  if (held == 0 && IsEnabled()) {
    switch (event.KeyCode()) {
      case kKeySpace:
        PressFromKeyboard();
        return;
      case kKeyUpArrow:
      case kKeyLeftArrow:
      case kKeyDownArrow:
      case kKeyRightArrow:
        if (type_ == ButtonType::kRadio) {
          const bool back = event.KeyCode() == kKeyUpArrow || event.KeyCode() == kKeyLeftArrow;
          MoveInRadioGroup(back ? -1 : 1);
          return;
        }
        break;
      default:
        break;
    }
  }
  Control::KeyDown(event);
}

bool Button::Inside(const Event& event) const {
  // The event's location is in window coordinates, and the null source view stands for the window.
  // The point must be in the button's own coordinates before it is compared with the bounds.
  const gfx::Point p = ConvertPointFromView(event.LocationInWindow(), nullptr);
  return Bounds().ContainsMouse(p, IsFlipped());
}

void Button::MouseDown(const Event& event) {
  if (!IsEnabled())
    return;
  // Tracking starts even when highlightsBy_ is 0, so a button that shows no press can still be
  // clicked.
  tracking_ = true;
  highlighted_ = highlightsBy_ != 0 && Inside(event);
  SetNeedsDisplay(true);
}

void Button::MouseDragged(const Event& event) {
  if (!tracking_)
    return;
  const bool inside = highlightsBy_ != 0 && Inside(event);
  // A redraw is asked for only when the pointer crosses the edge, not on each drag event.
  if (inside != highlighted_) {
    highlighted_ = inside;
    SetNeedsDisplay(true);
  }
}

void Button::MouseUp(const Event& event) {
  if (!tracking_)
    return;
  // The press is closed before the click, so the action finds the button neither tracking nor
  // highlighted, even if it runs for long or handles further events. PerformClick checks IsEnabled
  // again, so a button disabled during the press does not act.
  tracking_ = false;
  highlighted_ = false;
  SetNeedsDisplay(true);
  if (Inside(event))
    PerformClick();
}

void Button::MouseEntered(const Event& /*event*/) {
  mouseInside_ = true;
  SetNeedsDisplay(true);
}

void Button::MouseExited(const Event& /*event*/) {
  mouseInside_ = false;
  SetNeedsDisplay(true);
}

void Button::UpdateTrackingAreas() {
  // The old area is taken out before its replacement is made, so repeated calls leave one area
  // registered and the pointer's entry is not reported twice.
  if (trackingArea_)
    RemoveTrackingArea(trackingArea_.get());
  trackingArea_ =
      std::make_shared<TrackingArea>(gfx::Rect(),
                                     kTrackingMouseEnteredAndExited | kTrackingMouseMoved |
                                         kTrackingActiveInKeyWindow | kTrackingInVisibleRect,
                                     this);
  AddTrackingArea(trackingArea_);
}

bool Button::PerformKeyEquivalent(const Event& event) {
  const uint64_t held = event.ModifierFlags() &
                        (kShiftModifier | kControlModifier | kOptionModifier | kCommandModifier);
  // The modifiers must match exactly: with a mask of 0, Shift and Return together do not press a
  // button whose key is Return. A disabled or hidden button leaves the key to Control.
  if (!keyEquivalent_.empty() && IsEnabled() && !IsHiddenOrHasHiddenAncestor() &&
      held == keyModifiers_ && event.CharactersIgnoringModifiers() == keyEquivalent_) {
    // The default button acts on committed text: a field being edited ends its edit first (and
    // keeps the key when it may not end).
    Window* window = GetWindow();
    // The window itself can be the first responder, and then there is no field to commit. Only
    // Return asks for a commit, so a button on Escape clicks without ending the edit first.
    Responder* first = window ? window->FirstResponder() : nullptr;
    if (keyEquivalent_ == "\r" && first && first != window && !first->CommitEditing())
      return true;
    PerformClick();
    return true;
  }
  return Control::PerformKeyEquivalent(event);
}

gfx::Size Button::IntrinsicContentSize() const {
  const gfx::Size text = Title().empty() ? gfx::Size{0, 0} : Control::IntrinsicContentSize();
  const gfx::Size image =
      image_ && imagePosition_ != ImagePosition::kNoImage
          ? gfx::Size{static_cast<double>(image_->Width()), static_cast<double>(image_->Height())}
          : gfx::Size{0, 0};
  // A help button is a fixed square of 21 points, whatever its title and image.
  if (bezel_ == BezelStyle::kHelpButton)
    return gfx::Size{kPushButtonHeight, kPushButtonHeight};
  // This matches the layout in DrawRect: a title 50 points wide gives 14 + 4 + 50 + 2 = 70.
  if (IsCheckOrRadio())
    return gfx::Size{kCheckBoxSize + kMarkGap + text.width + 2, std::max(18.0, text.height)};
  double width = text.width, height = text.height;
  switch (imagePosition_) {
    case ImagePosition::kImageOnly:
      width = image.width;
      height = image.height;
      break;
    case ImagePosition::kImageLeft:
    case ImagePosition::kImageRight:
      // The gap counts only when there is text to separate from the image: text of 40 and an image
      // of 16 need 60, the image alone 16.
      width = text.width + (text.width > 0 ? kImageGap : 0) + image.width;
      height = std::max(text.height, image.height);
      break;
    case ImagePosition::kImageAbove:
    case ImagePosition::kImageBelow:
      width = std::max(text.width, image.width);
      height = text.height + image.height + kImageGap;
      break;
    default:
      break;
  }
  // A title 40 points wide gives 40 + 28 = 68. A very short one of 2 points would give 30 and is
  // raised to the minimum of 32.
  if (bezel_ == BezelStyle::kRounded)
    return gfx::Size{std::max(width + 2 * kPushPaddingX, 32.0),
                     std::max(kPushButtonHeight, height + 4)};
  return gfx::Size{width + 8, height + 4};
}

void Button::DrawBezel(gfx::Canvas& canvas, const gfx::Rect& rect) const {
  // Types other than these two momentary ones look pressed as long as their state is on, not just
  // while the mouse is down.
  const bool pressed =
      highlighted_ || (type_ != ButtonType::kMomentaryLight &&
                       type_ != ButtonType::kMomentaryPushIn && state_ == kOnState);
  // A disabled default button looks like any disabled button: the accent marks what Return does.
  const bool isDefault = keyEquivalent_ == "\r" && IsEnabled();
  canvas.BeginPath();
  canvas.AddRoundedRect(rect.Inset(0.5, 0.5), kCornerRadius, kCornerRadius);
  // The accent gives way to the pressed colour while the button is highlighted, otherwise a press
  // on the default button would not show.
  canvas.SetFillColor(isDefault && !highlighted_ ? GetSystemColor(SystemColor::kControlAccent)
                      : pressed                  ? kBezelPressed
                                                 : kBezelFill);
  canvas.FillPath();
  canvas.BeginPath();
  canvas.AddRoundedRect(rect.Inset(0.5, 0.5), kCornerRadius, kCornerRadius);
  canvas.SetStrokeColor(kBezelBorder);
  canvas.SetLineWidth(1);
  canvas.StrokePath();
}

void Button::DrawMark(gfx::Canvas& canvas, const gfx::Rect& box) const {
  const gfx::Color accent = GetSystemColor(SystemColor::kControlAccent);
  // Mixed counts as on for the colours; only the figure drawn inside a check box tells the two
  // apart.
  const bool on = state_ != kOffState;
  canvas.SetFillColor(on ? accent : kBezelFill);
  canvas.SetStrokeColor(on ? accent : kBezelBorder);
  canvas.SetLineWidth(1);
  if (type_ == ButtonType::kRadio) {
    canvas.FillEllipseInRect(box.Inset(0.5, 0.5));
    canvas.StrokeEllipseInRect(box.Inset(0.5, 0.5));
    if (on) {
      canvas.SetFillColor(kBezelFill);
      // For a box of 14 points the inset is 4.48 on each side, which leaves a dot about 5 points
      // across.
      canvas.FillEllipseInRect(box.Inset(box.Width() * 0.32, box.Height() * 0.32));
    }
    return;
  }
  canvas.BeginPath();
  canvas.AddRoundedRect(box.Inset(0.5, 0.5), 3, 3);
  canvas.FillPath();
  canvas.BeginPath();
  canvas.AddRoundedRect(box.Inset(0.5, 0.5), 3, 3);
  canvas.StrokePath();
  if (!on)
    return;
  canvas.SetStrokeColor(kBezelFill);
  canvas.SetLineWidth(2);
  canvas.BeginPath();
  if (state_ == kMixedState) {
    canvas.MoveTo({box.X() + 3, box.MidY()});
    canvas.LineTo({box.MaxX() - 3, box.MidY()});
  } else {
    // In a 14-point box at the origin the stroke runs from (3, 7) down to (5.88, 10.5) and up to
    // (11, 3).
    canvas.MoveTo({box.X() + 3, box.MidY()});
    canvas.LineTo({box.X() + box.Width() * 0.42, box.MaxY() - 3.5});
    canvas.LineTo({box.MaxX() - 3, box.Y() + 3});
  }
  canvas.StrokePath();
}

void Button::DrawContent(gfx::Canvas& canvas, const gfx::Rect& rect) const {
  const bool isDefault = keyEquivalent_ == "\r" && bezel_ == BezelStyle::kRounded && IsEnabled();
  gfx::Color color = isDefault && !highlighted_ ? gfx::Color{1, 1, 1, 1} : EffectiveTextColor();
  if (!IsEnabled())
    color = GetSystemColor(SystemColor::kDisabledControlText);
  const gfx::AttributedString* title = AttributedTitle();
  const bool hasImage = image_ && !image_->IsEmpty() && imagePosition_ != ImagePosition::kNoImage;
  const bool hasText = title && !title->Empty() && imagePosition_ != ImagePosition::kImageOnly;
  gfx::Rect textRect = rect;
  if (hasImage) {
    double w = image_->Width(), h = image_->Height();
    if (imageScaling_ == ImageScaling::kProportionallyDown && w > 0 && h > 0) {
      // The 1.0 keeps a small image from being enlarged. A 32 by 16 image in a 16 by 16 rectangle
      // scales by min(1, 0.5, 1) = 0.5 to 16 by 8.
      const double scale = std::min({1.0, rect.Width() / w, rect.Height() / h});
      w *= scale;
      h *= scale;
    }
    // The image starts out centred, and each case below moves it along one axis only. Image-only
    // and overlapping positions keep it centred with textRect whole, so an overlapping title is
    // drawn over the image.
    gfx::Rect imageRect(rect.MidX() - w / 2, rect.MidY() - h / 2, w, h);
    switch (imagePosition_) {
      case ImagePosition::kImageLeft:
        imageRect.origin.x = rect.X();
        // In a rectangle 100 points wide, a 16-point image leaves the title 80 points, starting 20
        // from the left edge.
        textRect = gfx::Rect(rect.X() + w + kImageGap, rect.Y(), rect.Width() - w - kImageGap,
                             rect.Height());
        break;
      case ImagePosition::kImageRight:
        imageRect.origin.x = rect.MaxX() - w;
        textRect = gfx::Rect(rect.X(), rect.Y(), rect.Width() - w - kImageGap, rect.Height());
        break;
      case ImagePosition::kImageAbove:  // the title below the image
        imageRect.origin.y = rect.Y();
        textRect = gfx::Rect(rect.X(), rect.Y() + h + kImageGap, rect.Width(),
                             rect.Height() - h - kImageGap);
        break;
      case ImagePosition::kImageBelow:
        imageRect.origin.y = rect.MaxY() - h;
        textRect = gfx::Rect(rect.X(), rect.Y(), rect.Width(), rect.Height() - h - kImageGap);
        break;
      default:
        break;
    }
    canvas.DrawImage(*image_, imageRect, gfx::Rect(), IsEnabled() ? 1.0 : 0.5);
  }
  if (hasText)
    DrawTextInRect(canvas, *title, textRect, color);
}

void Button::SetBordered(bool bordered) {
  bordered_ = bordered;
  SetNeedsDisplay(true);
}

void Button::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  const gfx::Rect bounds = Bounds();
  if (IsCheckOrRadio()) {
    // Rounding keeps the mark on whole points: a height of 21 gives 3.5, which becomes 4.
    const gfx::Rect box(0, std::round((bounds.Height() - kCheckBoxSize) / 2), kCheckBoxSize,
                        kCheckBoxSize);
    DrawMark(canvas, box);
    const double textX = kCheckBoxSize + kMarkGap;
    DrawContent(canvas, gfx::Rect(textX, 0, bounds.Width() - textX, bounds.Height()));
    return;
  }
  switch (bezel_) {
    case BezelStyle::kHelpButton: {
      const double d = std::min(bounds.Width(), bounds.Height());
      const gfx::Rect circle(bounds.MidX() - d / 2, bounds.MidY() - d / 2, d, d);
      canvas.SetFillColor(highlighted_ ? kBezelPressed : kBezelFill);
      canvas.FillEllipseInRect(circle.Inset(0.5, 0.5));
      canvas.SetStrokeColor(kBezelBorder);
      canvas.StrokeEllipseInRect(circle.Inset(0.5, 0.5));
      DrawTextInRect(canvas, gfx::AttributedString("?"), circle, EffectiveTextColor());
      return;
    }
    case BezelStyle::kDisclosure: {
      // In bounds of 20 by 20, s is 12 and the centre (10, 10). The open triangle has corners (4,
      // 6), (16, 6) and (10, 16); the closed one has (6, 4), (16, 10) and (6, 16) and points
      // right.
      const double s = std::min(bounds.Width(), bounds.Height()) * 0.6;
      const gfx::Point c{bounds.MidX(), bounds.MidY()};
      canvas.SetFillColor(EffectiveTextColor());
      canvas.BeginPath();
      if (state_ == kOnState) {  // pointing down
        canvas.MoveTo({c.x - s / 2, c.y - s / 3});
        canvas.LineTo({c.x + s / 2, c.y - s / 3});
        canvas.LineTo({c.x, c.y + s / 2});
      } else {
        canvas.MoveTo({c.x - s / 3, c.y - s / 2});
        canvas.LineTo({c.x + s / 2, c.y});
        canvas.LineTo({c.x - s / 3, c.y + s / 2});
      }
      canvas.ClosePath();
      canvas.FillPath();
      return;
    }
    default:
      break;
  }
  // A toggle that is on shows its pressed bezel even where the border otherwise shows only under
  // the pointer (the player's buttons show what plays).
  const bool staysPressed = type_ == ButtonType::kPushOnPushOff && state_ == kOnState;
  if (bordered_ && (!borderOnlyInside_ || mouseInside_ || highlighted_ || staysPressed))
    DrawBezel(canvas, bounds);
  // The padding applies with or without a bezel drawn, so the content does not shift when the
  // border appears under the pointer.
  const double pad = bezel_ == BezelStyle::kRounded ? 6 : 2;
  DrawContent(canvas, bounds.Inset(pad, 1));
}

}  // namespace appkit
