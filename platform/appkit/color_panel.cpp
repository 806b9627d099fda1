/*
 * Builds a panel with a swatch grid, a preview and four text fields, and keeps them in step with
 * one colour, color_. A swatch click goes through SetColor and typing through TakeField; both end
 * in ShowInFields, which writes the colour back as text. When the panel first becomes key it notes
 * the starting colour and takes a queued scripted answer, if there is one, to apply on a later run
 * loop pass before closing. Closing records the starting and final colours.
 */
#include "platform/appkit/color_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Layout in points, from the top-left corner of the content.
constexpr double kColorPanelMargin = 12;
constexpr double kSwatch = 24;
constexpr double kGap = 2;
constexpr double kPreviewHeight = 24;
// No gap follows the last swatch, hence the minus: 8 columns give 8 * 26 - 2 = 206 points, and 4
// rows give 102.
constexpr double kGridWidth = ColorPanel::kSwatchColumns * (kSwatch + kGap) - kGap;
constexpr double kGridHeight = ColorPanel::kSwatchRows * (kSwatch + kGap) - kGap;
// Grid, space and preview: 102 + 8 + 24 = 134. DrawRect places the preview with the same 8, so the
// two must change together.
constexpr double kSwatchesHeight = kGridHeight + 8 + kPreviewHeight;
constexpr double kFieldHeight = 22;
constexpr double kRowY = kColorPanelMargin + kSwatchesHeight + 12;
constexpr double kHexRowY = kRowY + kFieldHeight + 8;
constexpr double kContentWidth = kGridWidth + 2 * kColorPanelMargin;
constexpr double kContentHeight = kHexRowY + kFieldHeight + kColorPanelMargin;

// Clamping first keeps a channel outside 0..1 from wrapping in the cast; 0.5 gives 127.5, which
// rounds to 128.
uint8_t Byte(double channel) {
  return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
}

// Hue in degrees, saturation and value 0..1.
gfx::Color FromHsv(double hue, double saturation, double value) {
  const double c = value * saturation;
  const double h = std::fmod(hue, 360.0) / 60.0;
  // The strongest channel gets c and the middle one x. Hue 45 at full saturation and value gives h
  // = 0.75, c = 1 and x = 0.75, so case 0 makes red 1, green 0.75 and blue 0.
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  // Lifts the three channels equally so that the strongest reaches value: saturation 0.35 and
  // value 1 give c = 0.35 and m = 0.65.
  const double m = value - c;
  return gfx::Color{r + m, g + m, b + m, 1};
}

// A whole number 0..255 of decimal digits only.
bool ParseChannel(const std::string& text, int* out) {
  // At most three digits keep atoi far from overflow. "007" passes as 7; "256" is refused by the
  // range check below.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int value = std::atoi(text.c_str());
  if (value > 255)
    return false;
  *out = value;
  return true;
}

// "RRGGBB", optionally after '#'.
bool ParseHex(std::string text, gfx::Color* out) {
  if (!text.empty() && text[0] == '#')
    text.erase(0, 1);
  // Checked once '#' is gone, so "#FF8000" and "FF8000" both give 255, 128 and 0. strtoul alone
  // would also take a shorter text, a sign or "0x".
  if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      }))
    return false;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
  *out = gfx::Color::FromRgba8(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
  return true;
}

// The swatch grid and, below it, the current colour; a click on a swatch chooses it.
class SwatchesView : public View {
 public:
  SwatchesView(const gfx::Rect& frame, ColorPanel* panel) : View(frame), panel_(panel) {
    SetFlipped(true);
  }
  const char* ClassName() const override { return "ColorSwatches"; }

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect&) override {
    const gfx::Color frame = gfx::Color::FromRgba8(120, 120, 120);
    canvas.SetLineWidth(1);
    canvas.SetStrokeColor(frame);
    for (int i = 0; i < ColorPanel::kSwatchColumns * ColorPanel::kSwatchRows; ++i) {
      const gfx::Rect r = SwatchRect(i);
      canvas.SetFillColor(ColorPanel::SwatchColor(i));
      canvas.FillRect(r);
      // The half point inset keeps the 1 point line, which straddles its path, inside the swatch.
      canvas.StrokeRect(gfx::Rect(r.X() + 0.5, r.Y() + 0.5, r.Width() - 1, r.Height() - 1));
    }
    const gfx::Rect preview(0, kGridHeight + 8, kGridWidth, kPreviewHeight);
    canvas.SetFillColor(panel_->GetColor());
    canvas.FillRect(preview);
    canvas.StrokeRect(
        gfx::Rect(preview.X() + 0.5, preview.Y() + 0.5, preview.Width() - 1, preview.Height() - 1));
  }

  // A press in a gap or on the preview matches no swatch and changes nothing.
  void MouseDown(const Event& event) override {
    const gfx::Point p = ConvertPointFromView(event.LocationInWindow(), nullptr);
    for (int i = 0; i < ColorPanel::kSwatchColumns * ColorPanel::kSwatchRows; ++i) {
      if (SwatchRect(i).Contains(p)) {
        panel_->SetColor(ColorPanel::SwatchColor(i));
        return;
      }
    }
  }

 private:
  static gfx::Rect SwatchRect(int index) {
    const int column = index % ColorPanel::kSwatchColumns;
    const int row = index / ColorPanel::kSwatchColumns;
    return gfx::Rect(column * (kSwatch + kGap), row * (kSwatch + kGap), kSwatch, kSwatch);
  }

  // Not owned: the panel holds this view in swatches_ and passes itself in.
  ColorPanel* panel_;
};

std::shared_ptr<TextField> MakeLabel(const std::string& text, const gfx::Rect& frame) {
  auto label = std::make_shared<TextField>(frame);
  label->SetEditable(false);
  label->SetSelectable(false);
  label->SetBezeled(false);
  label->SetDrawsBackground(false);
  label->SetFont(gfx::Font::SystemFont(gfx::kSystemFontSize));
  label->SetStringValue(text);
  return label;
}

std::shared_ptr<TextField> MakeField(const gfx::Rect& frame) {
  auto field = std::make_shared<TextField>(frame);
  field->SetEditable(true);
  field->SetBezeled(true);
  field->SetFont(gfx::Font::SystemFont(gfx::kSystemFontSize));
  return field;
}

}  // namespace

// The holder is allocated once and not freed, so it has no destructor to run at exit. A closed
// panel is replaced on the next call.
std::shared_ptr<ColorPanel> ColorPanel::Shared() {
  APPKIT_CHECK_MAIN_THREAD();
  static auto* const shared = new std::shared_ptr<ColorPanel>();
  if (!*shared || (*shared)->IsClosed())
    *shared = std::make_shared<ColorPanel>();
  return *shared;
}

// Row 0 runs from black to white in steps of 1/7. The other rows step the hue by 45 degrees a
// column: full colour, then dark, then pale. Index 10 is row 1, column 2, hue 90.
gfx::Color ColorPanel::SwatchColor(int index) {
  const int column = index % kSwatchColumns;
  const int row = index / kSwatchColumns;
  if (row == 0) {
    const double grey = column / static_cast<double>(kSwatchColumns - 1);
    return gfx::Color{grey, grey, grey, 1};
  }
  const double hue = column * 360.0 / kSwatchColumns;
  if (row == 1)
    return FromHsv(hue, 1, 1);
  if (row == 2)
    return FromHsv(hue, 1, 0.55);
  return FromHsv(hue, 0.35, 1);
}

ColorPanel::ColorPanel()
    : Panel(gfx::Rect(0, 0, kContentWidth, kContentHeight),
            kWindowStyleTitled | kWindowStyleClosable) {
  SetTitle("Colours");
  SetHidesOnDeactivate(false);
  auto content = std::make_shared<View>(gfx::Rect(0, 0, kContentWidth, kContentHeight));
  content->SetFlipped(true);
  SetContentView(content);
  swatches_ = std::make_shared<SwatchesView>(
      gfx::Rect(kColorPanelMargin, kColorPanelMargin, kGridWidth, kSwatchesHeight), this);
  content->AddSubview(swatches_);

  const char* names[3] = {"R", "G", "B"};
  // A third of the width is about 68.7 points: 16 for the label, about 44.7 for the field and 8
  // before the next third.
  const double step = kGridWidth / 3;
  for (int i = 0; i < 3; ++i) {
    const double x = kColorPanelMargin + i * step;
    content->AddSubview(MakeLabel(names[i], gfx::Rect(x, kRowY + 2, 16, kFieldHeight)));
    fields_[i] = MakeField(gfx::Rect(x + 16, kRowY, step - 24, kFieldHeight));
  }
  content->AddSubview(
      MakeLabel("Hex", gfx::Rect(kColorPanelMargin, kHexRowY + 2, 40, kFieldHeight)));
  fields_[3] = MakeField(gfx::Rect(kColorPanelMargin + 40, kHexRowY, 90, kFieldHeight));
  for (const auto& field : fields_) {
    field->SetDelegate(this);
    content->AddSubview(field);
  }
  // Needs the four fields in place, since it writes through their pointers.
  ShowInFields(nullptr);

  NotificationCenter& center = NotificationCenter::Default();
  // The cast passes the address of the Window base as the object. Both callbacks capture this, so
  // the destructor has to remove them.
  keyObserver_ = center.AddObserver(kWindowDidBecomeKeyNotification, static_cast<Window*>(this),
                                    [this](const Notification&) { BecameKey(); });
  closeObserver_ = center.AddObserver(
      kWindowWillCloseNotification, static_cast<Window*>(this), [this](const Notification&) {
        ScriptedAnswers::Get().RecordColor(ColorRecord{initial_, color_, scripted_});
      });
}

ColorPanel::~ColorPanel() {
  NotificationCenter::Default().RemoveObserver(keyObserver_);
  NotificationCenter::Default().RemoveObserver(closeObserver_);
}

void ColorPanel::SetColor(const gfx::Color& color) {
  color_ = color.WithAlpha(1);
  swatches_->SetNeedsDisplay(true);
  ShowInFields(nullptr);
}

// Skips the field being edited, since rewriting it would disturb half-typed text; null skips none.
void ColorPanel::ShowInFields(const TextField* except) {
  const uint8_t bytes[3] = {Byte(color_.red), Byte(color_.green), Byte(color_.blue)};
  for (int i = 0; i < 3; ++i)
    if (fields_[i].get() != except)
      fields_[i]->SetStringValue(std::to_string(bytes[i]));
  if (fields_[3].get() != except) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%02X%02X%02X", bytes[0], bytes[1], bytes[2]);
    fields_[3]->SetStringValue(hex);
  }
}

// An entry that does not parse, such as a five-digit hex text, returns before color_ or another
// field changes. A channel entry leaves the other two channels as stored; 128 becomes 128 / 255,
// which Byte turns back into 128.
void ColorPanel::TakeField(TextField& field) {
  const std::string text = field.StringValue();
  if (&field == fields_[3].get()) {
    gfx::Color parsed;
    if (!ParseHex(text, &parsed))
      return;
    color_ = parsed;
  } else {
    int value = 0;
    if (!ParseChannel(text, &value))
      return;
    double* channels[3] = {&color_.red, &color_.green, &color_.blue};
    for (int i = 0; i < 3; ++i)
      if (&field == fields_[i].get())
        *channels[i] = value / 255.0;
  }
  swatches_->SetNeedsDisplay(true);
  ShowInFields(&field);
}

void ColorPanel::ControlTextDidChange(TextField& field) {
  TakeField(field);
}

// Accepted entries are put in standard form too: "007" becomes "7" and "#ff8000" becomes "FF8000".
void ColorPanel::ControlTextDidEndEditing(TextField& field) {
  TakeField(field);
  ShowInFields(nullptr);  // a refused entry shows the colour again
}

void ColorPanel::BecameKey() {
  // Becoming key again must not take a second answer from the queue or move initial_.
  if (answered_)
    return;
  answered_ = true;
  // Taken here rather than in the constructor, so a colour set before the panel is shown counts as
  // the start.
  initial_ = color_;
  std::optional<ColorAnswer> answer = ScriptedAnswers::Get().TakeColorAnswer();
  scripted_ = answer.has_value();
  // On a window system an unscripted panel waits for the user; headless it closes as it is. The
  // answer comes on a later pass of the run loop, as the user's would.
  if (!answer && Presenter::Current())
    return;
  // A weak pointer, because the panel may be gone before the posted task runs.
  std::weak_ptr<Window> weak = weak_from_this();
  runloop::Main().Post([weak, answer] {
    // Runs before the window is locked and checked, so the hook may itself close or release the
    // panel.
    if (answer && answer->whileShown)
      answer->whileShown();
    std::shared_ptr<Window> window = weak.lock();
    if (!window || window->IsClosed())
      return;
    auto* panel = static_cast<ColorPanel*>(window.get());
    if (answer)
      panel->SetColor(answer->color);
    panel->PerformClose();
  });
}

}  // namespace appkit
