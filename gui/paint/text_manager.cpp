/*
 * Measures, trims and draws text through stored state: the text, a box, a format and the paint
 * context that supplies font, colours and canvas. measureText and drawText set these in a fixed
 * order, and measuring and drawing each build a fresh layout from them. The box gives the origin
 * and the width limit, while the format gives alignment, line breaking and the vertical offset.
 * The shared manager keeps its state between calls, so a caller has to set everything that its own
 * text depends on.
 */
#include "gui/paint/text_manager.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <vector>

#include "gui/paint/paint_context.h"
#include "platform/appkit/main_thread.h"
#include "platform/graphics/canvas.h"

namespace {

// A container at least this large counts as unbounded.
constexpr double kUnbounded = DBL_MAX / 2;

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as letters, so an accented
// word is not split at them. The unsigned parameter keeps the argument of isalpha in its valid
// range.
bool IsLetter(unsigned char c) {
  return c >= 0x80 || std::isalpha(c);
}

}  // namespace

LCocoaTextManagerImpl& LCocoaTextManagerImpl::sharedTextManager() {
  APPKIT_CHECK_MAIN_THREAD();
  static LCocoaTextManagerImpl* shared = new LCocoaTextManagerImpl();
  return *shared;
}

LCocoaTextManagerImpl::LCocoaTextManagerImpl(LPaintContext* context) : context_(context) {}

gfx::Size LCocoaTextManagerImpl::measureText(std::string_view text,
                                             LPaintContext* context,
                                             const LDrawTextFormat& format,
                                             const LBoundingBox2T<float>& box) {
  context_ = context;
  setText(text);
  setBoundingRect(box);
  // Comes last because setFormat measures the text to find the vertical offset, which needs the
  // context's font, the text and the box.
  setFormat(format);
  return measure();
}

void LCocoaTextManagerImpl::drawText(std::string_view text,
                                     LPaintContext* context,
                                     const LDrawTextFormat& format,
                                     const LBoundingBox2T<float>& box,
                                     bool transparentBackground) {
  context_ = context;
  setText(text);
  setBoundingRect(box);
  setFormat(format);
  transparent_ = transparentBackground;
  draw();
}

void LCocoaTextManagerImpl::setBoundingRect(const LBoundingBox2T<float>& box) {
  // The comparisons are negated so that a NaN edge also ends up here, along with empty and
  // inverted boxes. Such a box means no limit, with the origin at (0, 0).
  if (!(box.right > box.left) || !(box.bottom > box.top)) {
    origin_ = gfx::Point();
    container_ = gfx::Size{DBL_MAX, DBL_MAX};
    return;
  }
  origin_ = gfx::Point{box.left, box.top};
  container_ = gfx::Size{double{box.right} - box.left, double{box.bottom} - box.top};
}

void LCocoaTextManagerImpl::setFormat(const LDrawTextFormat& format) {
  switch (format.horizontal) {
    case 0:
      alignment_ = gfx::TextAlignment::kLeft;
      break;
    case 1:
      alignment_ = gfx::TextAlignment::kCenter;
      break;
    case 2:
      alignment_ = gfx::TextAlignment::kRight;
      break;
    default:
      alignment_ = gfx::TextAlignment::kNatural;
  }
  // Every text starts from word wrapping: one text's trimming must not carry over to the next
  // text drawn through the shared manager.
  paragraphMode_ = gfx::LineBreakMode::kWordWrap;
  containerMode_.reset();
  if (format.noWrap) {
    switch (format.trimming) {
      case kTrimEllipsis:
        containerMode_ = gfx::LineBreakMode::kTruncateTail;
        break;
      case kTrimCharacter:
        containerMode_ = gfx::LineBreakMode::kCharWrap;
        break;
      case kTrimWord:
        containerMode_ = gfx::LineBreakMode::kWordWrap;
        break;
      default:
        containerMode_ = gfx::LineBreakMode::kClip;
    }
  } else if (format.trimming == kTrimCharacter || format.trimming == kTrimWord) {
    paragraphMode_ = gfx::LineBreakMode::kClip;
  } else if (format.trimming == kTrimEllipsis) {
    paragraphMode_ = gfx::LineBreakMode::kTruncateTail;
  }

  // Measured only after the alignment and break modes are set, since the modes decide how many
  // lines there are.
  const double textHeight = measure().height;
  verticalOffset_ = CurrentFont().LineHeight() < 1.0 ? textHeight : 0;
  // In a box 100 high, text 20 high moves down by 40 when centred and by 80 at the bottom. Text
  // taller than the box gets a negative offset and starts above it.
  if (format.vertical == 1)
    verticalOffset_ += (container_.height - textHeight) * 0.5;
  else if (format.vertical == 2)
    verticalOffset_ += container_.height - textHeight;
}

gfx::Font LCocoaTextManagerImpl::CurrentFont() const {
  if (context_ && context_->font.font)
    return *context_->font.font;
  return gfx::Font();
}

// A width of 0 tells the layout that there is no limit.
double LCocoaTextManagerImpl::LayoutWidth() const {
  return container_.width >= kUnbounded ? 0 : container_.width;
}

std::unique_ptr<gfx::TextLayout> LCocoaTextManagerImpl::Layout(double widthPt,
                                                               gfx::LineBreakMode mode) const {
  auto layout = std::make_unique<gfx::TextLayout>(text_, CurrentFont());
  layout->SetWidth(widthPt);
  layout->SetLineBreakMode(mode);
  layout->SetAlignment(alignment_);
  if (context_) {
    layout->SetUnderline(context_->font.underline != 0);
    layout->SetStrikethrough(context_->font.strikeout != 0);
  }
  return layout;
}

gfx::Size LCocoaTextManagerImpl::measure() const {
  if (text_.empty())
    return gfx::Size();
  const std::unique_ptr<gfx::TextLayout> layout = Layout(LayoutWidth(), lineBreakMode());
  gfx::Size size = layout->Measure();
  const double pointSize = CurrentFont().PointSize();
  // Replaces a height below 1 for fonts under one point with one worked out from the line count.
  // For a positive size under 1 the floor term is 0, so two lines at 0.4 give 0.8.
  if (size.height < 1 && pointSize < 1) {
    const int lines = layout->LineCount();
    size.height = lines * pointSize + (lines + 1) * std::floor(pointSize / 3);
  }
  return size;
}

double LCocoaTextManagerImpl::ClippedAlignmentOffset(const gfx::TextLayout& layout) const {
  // Clipped text is laid out without a width (one line per paragraph), so the layout aligns its
  // lines only against each other: the block itself is placed in the box here.
  if (lineBreakMode() != gfx::LineBreakMode::kClip || container_.width >= kUnbounded)
    return 0;
  // With a box 100 wide, text 60 wide leaves 40: centred text moves by 20, right-aligned by 40.
  // For text 140 wide the result is negative, so centred text sticks out on both sides and
  // right-aligned text on the left.
  const double spare = container_.width - layout.Measure().width;
  if (alignment_ == gfx::TextAlignment::kCenter)
    return spare / 2;
  if (alignment_ == gfx::TextAlignment::kRight)
    return spare;
  return 0;
}

void LCocoaTextManagerImpl::draw() const {
  if (!context_ || !context_->cg || text_.empty())
    return;
  gfx::Canvas& canvas = *context_->cg;
  const std::unique_ptr<gfx::TextLayout> layout = Layout(LayoutWidth(), lineBreakMode());
  canvas.Save();
  canvas.SetAntialias(true);
  const gfx::Point at{origin_.x + ClippedAlignmentOffset(*layout), origin_.y + verticalOffset_};
  if (context_->outline) {
    // The outline width counts in percent of the font size.
    const double stroke = context_->outlineWidth * CurrentFont().PointSize() / 100.0;
    // An outline width of 5 with a 20 point font gives a stroke of 1.
    canvas.DrawTextOutlined(*layout, at, context_->textColour.ToColor(),
                            context_->outlineColour.ToColor(), stroke);
  } else {
    canvas.DrawText(*layout, at, context_->textColour.ToColor());
  }
  canvas.Restore();
}

// Shortens the stored text itself, so the text and the box must be set before. With characters 10
// wide and a box of 65, "abcdefgh" has its cut at index 6: character trimming leaves "abcdef" and
// ellipsis trimming leaves "abc...".
void LCocoaTextManagerImpl::trimText(int mode) {
  if (mode == kTrimNone || text_.empty())
    return;
  // One line without a width limit gives every character's place along the line.
  const std::vector<gfx::TextLayout::CharacterBox> boxes =
      Layout(0, gfx::LineBreakMode::kClip)->CharacterBoxes();
  const double width = container_.width;
  bool overflows = false;
  long cut = -1;  // character index of the cut (the first character dropped); -1 for none
  for (long i = static_cast<long>(boxes.size()) - 1; i >= 0; --i) {
    // Walks from the end to the last character that starts inside the width. Only a character
    // starting at or beyond the edge counts as overflow, so a last character that merely sticks
    // out leaves the text whole.
    if (boxes[i].rect.X() >= width) {
      overflows = true;
      continue;
    }
    cut = i;
    break;
  }
  if (!overflows)
    return;
  auto letterAt = [&](long i) {
    return IsLetter(static_cast<unsigned char>(text_[boxes[i].byteIndex]));
  };
  // For "to be done" with characters 10 wide and a box of 75, the cut at index 7 moves back to 6,
  // which leaves "to be " with its trailing space.
  if (mode == kTrimWord && cut >= 0) {
    // Back to the start of the word the cut would split; a word from the start leaves nothing.
    while (cut > 0 && letterAt(cut) && letterAt(cut - 1))
      --cut;
    if (cut == 0)
      cut = -1;
  }
  // Turns a character index into a byte offset, so a cut never lands inside a multi-byte
  // character.
  auto byteAt = [&](long i) { return boxes[i].byteIndex; };
  if (mode == kTrimEllipsis) {
    // The three characters before the cut make room for the dots. With fewer than three there, or
    // no cut at all, only the dots remain, even if they are wider than the box.
    if (cut - 3 < 0) {
      text_ = "...";
      return;
    }
    text_ = text_.substr(0, byteAt(cut - 3)) + "...";
    return;
  }
  text_ = cut < 0 ? std::string() : text_.substr(0, byteAt(cut));
}
