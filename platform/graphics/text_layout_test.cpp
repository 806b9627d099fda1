#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"

namespace gfx {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kParagraph[] =
    "The quick brown fox jumps over the lazy dog while the typist keeps on writing the letter "
    "that the doctor dictated yesterday afternoon, word by word.";

// Pango on its own, without this library's context: a fresh font map at 72 units per inch,
// unhinted, the system family at the system size.
struct PlainPango {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout;
  explicit PlainPango(const char* text) {
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, o);
    cairo_font_options_destroy(o);
    layout = pango_layout_new(context);
    PangoFontDescription* d = pango_font_description_from_string(kSystemFontFamily);
    pango_font_description_set_absolute_size(d, kSystemFontSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text, -1);
  }
  ~PlainPango() {
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
  }
  double Width() {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
  }
  int LinesAt(double width) {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    return pango_layout_get_line_count(layout);
  }
};

double AverageWidth() {
  return TextLayout(kAlphabet, Font::SystemFont(kSystemFontSize)).Measure().width / 62;
}

TEST(FontTest, SystemFontIsTheDejaVuFace) {
  Font system;
  EXPECT_EQ(system.Family(), kSystemFontFamily);
  EXPECT_EQ(system.PointSize(), kSystemFontSize);
  EXPECT_TRUE(system.IsSystemFont());
  // The face that fontconfig actually loads for it, not just the name asked for.
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFont* loaded = pango_context_load_font(context, system.Description());
  ASSERT_NE(loaded, nullptr);
  PangoFontDescription* described = pango_font_describe(loaded);
  EXPECT_STREQ(pango_font_description_get_family(described), kSystemFontFamily);
  pango_font_description_free(described);
  g_object_unref(loaded);
  g_object_unref(context);
  g_object_unref(map);

  EXPECT_GT(system.Ascender(), 0);
  EXPECT_GT(system.Descender(), 0);
  EXPECT_DOUBLE_EQ(system.LineHeight(), system.Ascender() + system.Descender());
}

TEST(FontTest, LookupsByFamilyNameAndTraits) {
  Font font;
  EXPECT_FALSE(Font::FromFamily("No Such Family 1234", 12, 0, 0, &font));
  EXPECT_EQ(font.Family(), kSystemFontFamily);  // unchanged on failure

  ASSERT_TRUE(
      Font::FromFamily("dejavu sans mono", 12, kBoldFontTrait | kItalicFontTrait, 0, &font));
  EXPECT_EQ(font.Family(), "DejaVu Sans Mono");
  EXPECT_EQ(font.Traits(), kBoldFontTrait | kItalicFontTrait);
  EXPECT_FALSE(font.IsSystemFont());

  ASSERT_TRUE(Font::FromFamily("DejaVu Sans", 12, 0, 900, &font));
  EXPECT_EQ(font.Weight(), 900);
  EXPECT_EQ(font.Traits(), kBoldFontTrait);

  ASSERT_TRUE(Font::FromName("DejaVuSans-Bold", 10, &font));
  EXPECT_EQ(font.Family(), "DejaVu Sans");
  EXPECT_EQ(font.Traits(), kBoldFontTrait);
  EXPECT_EQ(font.PointSize(), 10);
  EXPECT_FALSE(Font::FromName("NoSuchFont-Regular", 10, &font));

  EXPECT_EQ(Font::BoldSystemFont(13).Traits(), kBoldFontTrait);
  EXPECT_EQ(Font::LabelFont(10).Family(), kSystemFontFamily);
  EXPECT_EQ(Font::SystemFont(13).WithTraits(kItalicFontTrait).Traits(), kItalicFontTrait);
}

TEST(TextLayoutTest, AverageCharacterWidthIsStable) {
  const double width = AverageWidth();
  // The same number from plain Pango set up independently, and from a fresh thread with its own
  // text context: nothing in the measurement depends on state left behind by earlier work.
  PlainPango plain(kAlphabet);
  EXPECT_DOUBLE_EQ(width, plain.Width() / 62);
  double onWorker = 0;
  std::thread([&] { onWorker = AverageWidth(); }).join();
  EXPECT_DOUBLE_EQ(onWorker, width);
  EXPECT_GT(width, 4);
  EXPECT_LT(width, 12);
}

TEST(TextLayoutTest, WrappedLineCountMatchesPangoOnAnyThread) {
  auto check = [] {
    PlainPango plain(kParagraph);
    for (double width : {60.0, 120.0, 200.0, 333.5, 2000.0}) {
      TextLayout layout(kParagraph, Font());
      layout.SetWidth(width);
      EXPECT_EQ(layout.LineCount(), plain.LinesAt(width)) << width;
      EXPECT_LE(layout.Measure().width, width);
    }
    TextLayout wide(kParagraph, Font());
    wide.SetWidth(60);
    EXPECT_GT(wide.LineCount(), 5);
  };
  check();
  std::thread worker(check);
  worker.join();
}

TEST(TextLayoutTest, LineBreakModes) {
  TextLayout clip(kParagraph, Font());
  clip.SetWidth(100);
  clip.SetLineBreakMode(LineBreakMode::kClip);
  EXPECT_EQ(clip.LineCount(), 1);
  EXPECT_GT(clip.Measure().width, 100);
  EXPECT_FALSE(clip.IsTruncated());

  for (LineBreakMode mode : {LineBreakMode::kTruncateHead, LineBreakMode::kTruncateMiddle,
                             LineBreakMode::kTruncateTail}) {
    TextLayout t(kParagraph, Font());
    t.SetWidth(100);
    t.SetLineBreakMode(mode);
    EXPECT_EQ(t.LineCount(), 1);
    EXPECT_TRUE(t.IsTruncated());
    EXPECT_LE(t.Measure().width, 100);
  }

  TextLayout chars("abcdefghijklmnopqrstuvwxyz", Font());
  chars.SetWidth(40);
  chars.SetLineBreakMode(LineBreakMode::kCharWrap);
  EXPECT_GT(chars.LineCount(), 3);

  TextLayout twoParagraphs("one\ntwo", Font());
  EXPECT_EQ(twoParagraphs.LineCount(), 2);
}

// A word longer than the line (an address, a path) breaks between its characters, and each line
// shows exactly its own characters: no hyphen is drawn at a break that the text does not have.
TEST(TextLayoutTest, AWordBrokenAcrossLinesGetsNoHyphen) {
  const Font font = Font::SystemFont(kSmallSystemFontSize);
  for (const std::string text :
       {"https://www.orvanto.example/software/thanks.html?domain=orvanto&key=T9wU7ItnW94TARVEL",
        "/home/typist/Dictations/AVeryLongFolderNameWithoutAnySpaceInIt/AnotherFolderName/"
        "letter.wav"}) {
    TextLayout layout(text, font);
    layout.SetWidth(120);
    const std::vector<TextLayout::Line> lines = layout.Lines();
    ASSERT_GT(lines.size(), 2u) << text;
    for (const TextLayout::Line& line : lines) {
      const std::string shown = text.substr(line.byteStart, line.byteLength);
      EXPECT_NEAR(line.rect.Width(), TextLayout(shown, font).Measure().width, 0.5)
          << "the line \"" << shown << "\" is drawn wider than its characters";
    }
  }
}

TEST(TextLayoutTest, EmptyTextMeasuresNothing) {
  TextLayout empty("", Font());
  EXPECT_EQ(empty.Measure(), Size());
  EXPECT_TRUE(empty.CharacterBoxes().empty());
}

TEST(TextLayoutTest, CharacterBoxesFollowTheText) {
  const std::string text = "a\xc3\xa9z";  // a, e-acute (two bytes), z
  TextLayout layout(text, Font());
  auto boxes = layout.CharacterBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].byteIndex, 0u);
  EXPECT_EQ(boxes[1].byteIndex, 1u);
  EXPECT_EQ(boxes[2].byteIndex, 3u);
  EXPECT_EQ(boxes[0].rect.X(), 0);
  EXPECT_DOUBLE_EQ(boxes[1].rect.X(), boxes[0].rect.MaxX());
  EXPECT_NEAR(boxes[2].rect.MaxX(), layout.Measure().width, 1e-9);
  EXPECT_GT(layout.Baseline(), 0);
  EXPECT_LT(layout.Baseline(), layout.Measure().height);
}

// A text holding a NUL byte (pasted, or read from a damaged file) is laid out whole: every byte
// index after the NUL has its caret and character box, and Pango complains of no index.
TEST(TextLayoutTest, ATextWithANulByteIsLaidOutWhole) {
  int complaints = 0;
  const guint handler = g_log_set_handler(
      "Pango", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
        ++*static_cast<int*>(count);
      },
      &complaints);
  const std::string text("ab\0cd", 5);
  TextLayout layout(text, Font());
  EXPECT_EQ(layout.CharacterBoxes().size(), 5u);
  EXPECT_GT(layout.CaretRect(5).X(), layout.CaretRect(3).X());
  EXPECT_GT(layout.CaretRect(5).Height(), 0);
  g_log_remove_handler("Pango", handler);
  EXPECT_EQ(complaints, 0);
}

// Counts dark pixels inside and outside a rectangle.
std::pair<int, int> InkInside(const Image& image, const Rect& box) {
  int inside = 0, outside = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.PixelAt(x, y).a > 0)
        (box.Contains({x + 0.5, y + 0.5}) ? inside : outside)++;
  return {inside, outside};
}

TEST(TextLayoutTest, DrawnTextStaysInItsMeasuredBoxOnAnyThread) {
  auto draw = [](bool underline, bool outlined) {
    Image image = Image::Create(200, 40);
    Canvas canvas(image);
    TextLayout layout("Hello, world", Font());
    layout.SetUnderline(underline);
    if (outlined)
      canvas.DrawTextOutlined(layout, {10, 5}, {1, 1, 1, 1}, {0, 0, 0, 1}, 1.5);
    else
      canvas.DrawText(layout, {10, 5}, {0, 0, 0, 1});
    Size size = layout.Measure();
    return InkInside(image, Rect(10, 5, size.width, size.height).Inset(-2, -2));
  };
  auto plain = draw(false, false);
  EXPECT_GT(plain.first, 100);
  EXPECT_EQ(plain.second, 0);
  EXPECT_GT(draw(true, false).first, plain.first);  // the underline adds ink
  EXPECT_GT(draw(false, true).first, plain.first);  // so does the outline stroke
  std::pair<int, int> onWorker;
  std::thread([&] { onWorker = draw(false, false); }).join();
  EXPECT_EQ(onWorker, plain);
}

TEST(TextLayoutTest, TextInARectIsClippedToIt) {
  Image image = Image::Create(200, 40);
  Canvas canvas(image);
  TextLayout layout(kParagraph, Font());
  layout.SetWidth(60);
  layout.SetLineBreakMode(LineBreakMode::kClip);
  canvas.DrawTextInRect(layout, Rect(10, 5, 60, 20), {0, 0, 0, 1});
  auto [inside, outside] = InkInside(image, Rect(10, 5, 60, 20));
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

TEST(TextLayoutTest, TextStaysUprightWhereYGrowsUpwards) {
  // The glyph "T" has its bar at the top: in an unflipped space the ink near the bar must still be
  // on the upper rows of the image.
  auto barRow = [](bool flipped) {
    Image image = Image::Create(60, 60);
    Canvas canvas(image);
    TextLayout layout("T", Font::SystemFont(40));
    if (flipped) {
      canvas.DrawText(layout, {5, 5}, {0, 0, 0, 1});
    } else {
      canvas.Translate(0, 60);
      canvas.Scale(1, -1);
      canvas.DrawText(layout, {5, 60 - 5 - layout.Measure().height}, {0, 0, 0, 1});
    }
    int best = -1, bestCount = 0;
    for (int y = 0; y < 60; ++y) {
      int count = 0;
      for (int x = 0; x < 60; ++x)
        count += image.PixelAt(x, y).a > 128;
      if (count > bestCount) {
        bestCount = count;
        best = y;
      }
    }
    return best;
  };
  int flipped = barRow(true);
  EXPECT_LT(flipped, 30);
  EXPECT_EQ(barRow(false), flipped);
}

TEST(FontTest, CapHeightAndCoverageComeFromTheLoadedFace) {
  // DejaVu Sans has no cap height in its OS/2 table; its "H" stands 1491 of 2048 units high.
  for (const double size : {10.0, 13.0, 26.0})
    EXPECT_NEAR(Font::SystemFont(size).CapHeight(), size * 1491 / 2048, 1e-9) << size;
  EXPECT_LT(Font::SystemFont(13).CapHeight(), Font::SystemFont(13).Ascender());

  const Font sans = Font::SystemFont(13);
  EXPECT_TRUE(sans.CoversCharacter(U'A'));
  EXPECT_TRUE(sans.CoversCharacter(U'\u00E9'));
  // No installed face has CJK ideographs; a fallback face does not count.
  EXPECT_FALSE(sans.CoversCharacter(U'\u4E2D'));
}

}  // namespace
}  // namespace gfx
