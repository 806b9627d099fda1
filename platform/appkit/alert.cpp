/*
 * Builds an alert box and runs it modally until one of its buttons is chosen. The constructor
 * creates the panel and its fixed views, AddButton appends buttons, and RunModal lays everything
 * out, places the panel and blocks in the application's modal run. A click reaches the Answerer,
 * which turns the button's position into the code that ends the run. Escape and the close box take
 * the same path by clicking a button. When an answer is scripted, or there is no window system, a
 * task posted beforehand ends the run instead, and each finished run is recorded with
 * ScriptedAnswers.
 */
#include "platform/appkit/alert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The panel's measures, in points. The panel is kAlertWidth wide unless its buttons need more.
constexpr double kAlertWidth = 420;
constexpr double kMargin = 20;
constexpr double kIconSize = 64;
// The text column begins right of the icon: 20 + 64 + 20 = 104, which leaves 296 points for text
// in a box 420 wide.
constexpr double kTextX = kMargin + kIconSize + kMargin;
constexpr double kTextGap = 8;
constexpr double kButtonGap = 12;
constexpr double kMinButtonWidth = 82;
// Ties the buttons to the Answerer: AddButton sets this action and RespondsToAction accepts no
// other.
constexpr char kButtonAction[] = "alertButtonPressed";
// How far below the top of the screen an alert of no window begins, as a share of its height.
constexpr double kUnownedAlertTopFraction = 0.1;

// The style's icon: a disc in the style's colour with a white mark, drawn at twice the size so
// that it stays sharp on a scale-2 screen.
std::shared_ptr<const gfx::Image> MakeIcon(uint64_t style) {
  const int side = static_cast<int>(kIconSize * 2);
  auto image = std::make_shared<gfx::Image>(gfx::Image::Create(side, side));
  gfx::Canvas canvas(*image);
  // A style that is neither critical nor informational gets the amber disc.
  const gfx::Color colour = style == kAlertStyleCritical ? gfx::Color::FromRgba8(0xD9, 0x30, 0x25)
                            : style == kAlertStyleInformational
                                ? gfx::Color::FromRgba8(0x1E, 0x78, 0xE6)
                                : gfx::Color::FromRgba8(0xF0, 0xA8, 0x00);
  canvas.SetFillColor(colour);
  canvas.FillEllipseInRect(gfx::Rect(4, 4, side - 8, side - 8));
  gfx::TextLayout mark(style == kAlertStyleInformational ? "i" : "!",
                       gfx::Font::BoldSystemFont(side * 0.55));
  // Centres the mark by its measured size, as "i" and "!" differ in width.
  const gfx::Size size = mark.Measure();
  canvas.DrawText(mark, gfx::Point{(side - size.width) / 2, (side - size.height) / 2},
                  gfx::Color::FromRgba8(0xFF, 0xFF, 0xFF));
  return image;
}

// A text field reduced to static wrapping text. TextHeight measures with the same line break mode,
// which keeps the measured height in step with what is drawn.
std::shared_ptr<TextField> MakeLabel(const gfx::Font& font) {
  auto label = std::make_shared<TextField>();
  label->SetEditable(false);
  label->SetSelectable(false);
  label->SetBezeled(false);
  label->SetDrawsBackground(false);
  label->SetFont(font);
  label->SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  return label;
}

// Empty text has height 0, which Layout takes as a sign to leave out the gap too. Other heights
// are rounded up so that the last line is not cut.
double TextHeight(const std::string& text, const gfx::Font& font, double width) {
  if (text.empty())
    return 0;
  gfx::TextLayout layout(text, font);
  layout.SetWidth(width);
  layout.SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  return std::ceil(layout.Measure().height);
}

}  // namespace

bool Alert::Answerer::RespondsToAction(std::string_view action) const {
  return action == kButtonAction;
}

// The response is the button's place in the order of adding: the third button gives
// kAlertFirstButtonReturn + 2. The run is stopped only if this alert's panel is the modal window;
// otherwise a click here would end another window's run.
void Alert::Answerer::PerformAction(std::string_view, Responder* sender) {
  const auto& buttons = alert_->buttons_;
  const auto it = std::find_if(buttons.begin(), buttons.end(),
                               [sender](const auto& b) { return b.get() == sender; });
  Application& app = Application::Shared();
  Window* modal = app.ModalWindow();
  if (it != buttons.end() && modal == alert_->panel_.get())
    app.StopModalWithCode(kAlertFirstButtonReturn + static_cast<int>(it - buttons.begin()));
}

// Never lets the window close by itself. It clicks the escape button, so the run ends with a
// proper code and RunModal takes the panel off the screen. Without an escape button the request
// does nothing.
bool Alert::Answerer::WindowShouldClose(Window&) {
  if (Button* button = alert_->EscapeButton())
    button->PerformClick();
  return false;
}

void Alert::Answerer::Cancel(Window&) {
  if (Button* button = alert_->EscapeButton())
    button->PerformClick();
}

Alert::Alert() {
  APPKIT_CHECK_MAIN_THREAD();
  // The height of 150 is provisional; Layout sets the real size once texts and buttons are known.
  panel_ = std::make_shared<Panel>(gfx::Rect(0, 0, kAlertWidth, 150), kWindowStyleTitled);
  panel_->SetLevel(kModalPanelWindowLevel);
  panel_->SetHidesOnDeactivate(false);
  panel_->SetDelegate(&answerer_);
  content_ = std::make_shared<View>(gfx::Rect(0, 0, kAlertWidth, 150));
  // Layout adds up its y from the top downwards and relies on this.
  content_->SetFlipped(true);
  panel_->SetContentView(content_);

  icon_ = std::make_shared<ImageView>(gfx::Rect(kMargin, kMargin, kIconSize, kIconSize));
  icon_->SetScaling(ImageScaling::kProportionallyUpOrDown);
  heading_ = MakeLabel(gfx::Font::BoldSystemFont(gfx::kSystemFontSize));
  informative_ = MakeLabel(gfx::Font::SystemFont(gfx::kSmallSystemFontSize));
  suppression_ = std::make_shared<Button>();
  suppression_->SetButtonType(ButtonType::kSwitch);
  suppression_->SetTitle("Do not show this message again");
  for (const auto& view :
       std::initializer_list<std::shared_ptr<View>>{icon_, heading_, informative_, suppression_})
    content_->AddSubview(view);
}

Alert::~Alert() {
  // The delegate points into this object, so it is cleared before Close, which could otherwise
  // call back into an alert being destroyed.
  panel_->SetDelegate(nullptr);
  panel_->Close();
}

// The order of calls fixes both the response codes and the places, from right to left. The alert
// keeps ownership; the returned pointer is for adjusting the button.
Button* Alert::AddButton(const std::string& title) {
  auto button = std::make_shared<Button>();
  button->SetBezelStyle(BezelStyle::kRounded);
  button->SetTitle(title);
  button->SetTarget(&answerer_);
  button->SetAction(kButtonAction);
  // The first button is the default one and answers to Return.
  if (buttons_.empty())
    button->SetKeyEquivalent("\r");
  content_->AddSubview(button);
  buttons_.push_back(button);
  return button.get();
}

std::vector<std::string> Alert::ButtonTitles() const {
  std::vector<std::string> titles;
  for (const auto& button : buttons_)
    titles.push_back(button->Title());
  return titles;
}

// An explicitly set button wins, then one titled exactly "Cancel", then "No": with "No" added
// before "Cancel", "Cancel" is still found. Failing these, a lone button serves; with several the
// result is null, since none can be taken as the harmless choice.
Button* Alert::EscapeButton() const {
  if (escapeButton_)
    return escapeButton_;
  for (const char* safe : {"Cancel", "No"}) {
    for (const auto& button : buttons_)
      if (button->Title() == safe)
        return button.get();
  }
  return buttons_.size() == 1 ? buttons_.front().get() : nullptr;
}

std::string Alert::SuppressionButtonTitle() const {
  return suppression_->Title();
}

void Alert::SetSuppressionButtonTitle(const std::string& title) {
  suppression_->SetTitle(title);
}

bool Alert::SuppressionState() const {
  return suppression_->State() == kOnState;
}

void Alert::SetSuppressionState(bool checked) {
  suppression_->SetState(checked ? kOnState : kOffState);
}

void Alert::Layout() {
  APPKIT_CHECK_MAIN_THREAD();
  // RunModal counts on at least one button after this. A repeated layout adds no second one, as
  // the list is no longer empty.
  if (buttons_.empty())
    AddButton("OK");
  const bool onlyTells = buttons_.size() == 1;
  // A close box appears only with a single button, where closing can mean nothing but that button.
  panel_->SetStyleMask(kWindowStyleTitled | (onlyTells ? kWindowStyleClosable : 0));
  icon_->SetImage(MakeIcon(style_));

  // The buttons stand in one row between the margins: a box too narrow for them widens.
  std::vector<double> buttonWidths;
  // Starts one gap short because the loop adds a gap per button. Two buttons of 82 give 28 + 94 +
  // 94 = 216, which is two margins, two buttons and one gap.
  double rowWidth = 2 * kMargin - kButtonGap;
  for (const auto& button : buttons_) {
    buttonWidths.push_back(std::max(kMinButtonWidth, button->IntrinsicContentSize().width));
    rowWidth += buttonWidths.back() + kButtonGap;
  }
  const double width = std::ceil(std::max(kAlertWidth, rowWidth));
  const double textWidth = width - kTextX - kMargin;

  double y = kMargin;
  const double headingHeight = TextHeight(messageText_, *heading_->GetFont(), textWidth);
  heading_->SetStringValue(messageText_);
  heading_->SetFrame(gfx::Rect(kTextX, y, textWidth, headingHeight));
  // Without a heading the informative text moves up to the top margin.
  if (headingHeight > 0)
    y += headingHeight + kTextGap;
  const double textHeight = TextHeight(informativeText_, *informative_->GetFont(), textWidth);
  informative_->SetStringValue(informativeText_);
  informative_->SetFrame(gfx::Rect(kTextX, y, textWidth, textHeight));
  if (textHeight > 0)
    y += textHeight + kTextGap;
  suppression_->SetHidden(!showsSuppression_);
  if (showsSuppression_) {
    const gfx::Size size = suppression_->IntrinsicContentSize();
    suppression_->SetFrame(gfx::Rect(kTextX, y + 4, std::min(size.width, textWidth), size.height));
    y += 4 + size.height;
  }

  // The first button at the right, each further one to the left of the one before.
  const double rowY = std::max(y, kMargin + kIconSize) + kMargin;
  // In a box 420 wide with two buttons of 82, the first spans 318-400 and the second 224-306.
  double right = width - kMargin;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->SetFrame(
        gfx::Rect(right - buttonWidths[i], rowY, buttonWidths[i], kPushButtonHeight));
    right -= buttonWidths[i] + kButtonGap;
  }
  const double height = rowY + kPushButtonHeight + kMargin;
  panel_->SetContentSize(gfx::Size{width, height});
}

void Alert::Place() {
  // Centring depends on the panel's size, so Layout has to run before.
  panel_->Center();
  if (panel_->ParentWindow())
    return;
  // An alert of no window (the crash handler's, a process of its own) stands higher than the
  // centred ones of a program's windows: a box that a running program shows meanwhile leaves it
  // in sight.
  Screen* screen = panel_->GetScreen() ? panel_->GetScreen() : Screen::Main();
  if (!screen)
    return;
  const gfx::Rect& visible = screen->VisibleFrame();
  const gfx::Rect frame = panel_->Frame();
  // Here y grows upwards. With a visible area from 0 to 1000 and a panel 200 high, the top goes to
  // 900 and the origin to 700. A panel too tall for that rests on the lower edge of the visible
  // area.
  const double top = visible.MaxY() - visible.Height() * kUnownedAlertTopFraction;
  panel_->SetFrameOrigin(gfx::Point{frame.X(), std::max(visible.MinY(), top - frame.Height())});
}

int Alert::RunModal() {
  APPKIT_CHECK_MAIN_THREAD();
  Layout();
  ScriptedAnswers& script = ScriptedAnswers::Get();
  AlertRecord record;
  record.title = panel_->Title();
  record.messageText = messageText_;
  record.informativeText = informativeText_;
  record.style = style_;
  record.buttons = ButtonTitles();
  record.showsSuppressionButton = showsSuppression_;
  record.suppressionTitle = SuppressionButtonTitle();
  // Read before the run; suppressionOut below holds the state the box was left in.
  record.suppressionIn = SuppressionState();

  std::optional<AlertAnswer> answer = script.TakeAlertAnswer();
  record.scripted = answer.has_value();
  // On a window system an unscripted alert waits for the user; headless the first button
  // answers. The answer comes on the first pass of the alert's modal run, as a click would.
  if (answer || !Presenter::Current()) {
    // Layout has ensured a button, so the upper bound is not negative. A scripted index of 5 with
    // two buttons is clamped to 1, the last one.
    const int last = static_cast<int>(buttons_.size()) - 1;
    const int response =
        kAlertFirstButtonReturn + (answer ? std::clamp(answer->buttonIndex, 0, last) : 0);
    std::function<void()> whileShown = answer ? answer->whileShown : nullptr;
    std::optional<bool> checked = answer ? answer->suppression : std::nullopt;
    std::weak_ptr<Window> weak = panel_;
    // Posted before the modal run starts, because RunModalForWindow does not return until that run
    // is stopped.
    runloop::Main().Post([this, weak, response, whileShown, checked] {
      if (whileShown)
        whileShown();
      // Looked up after whileShown, which may itself have ended the run or opened another modal
      // window; in that case this answer is dropped.
      std::shared_ptr<Window> panel = weak.lock();
      Application& app = Application::Shared();
      if (!panel || app.ModalWindow() != panel.get())
        return;
      // A hidden checkbox keeps its state whatever the script says.
      if (checked && showsSuppression_)
        SetSuppressionState(*checked);
      app.StopModalWithCode(response);
    });
  }
  Place();
  // The box opens with its default button focused and its ring shown: Space presses what the
  // ring is on, and Tab moves on from there.
  (void)panel_->MakeFirstResponderFromKeyboard(buttons_.front().get());
  const int code = Application::Shared().RunModalForWindow(panel_.get());
  // Ending the modal run leaves the panel in place, so it is taken off the screen here.
  panel_->OrderOut();
  record.response = code;
  record.suppressionOut = SuppressionState();
  script.RecordAlert(std::move(record));
  return code;
}

}  // namespace appkit
