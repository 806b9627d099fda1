// Pango and GLib are not instrumented, and the ThreadSanitizer build's suppressions leave their own
// accesses alone. A race of ours on a buffer that Pango copies must still be reported: a text that
// one thread writes and hands over, laid out by another, once without order (a race of ours) and
// once with a release and an acquire (none). In the ThreadSanitizer build each runs as a child
// under the project's suppressions; in the other builds the ordered hand-over runs here.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/race_report_child_for_testing.h"

namespace {

constexpr char kHandedText[] = "Pango copies this text";

// Our write of the text, named in the report of a race on it.
__attribute__((noinline)) void WriteHandedText(char* text) {
  std::memcpy(text, kHandedText, sizeof kHandedText);
}

// A text that another thread writes and hands over, laid out here; the text the layout holds
// (empty when none was handed over).
std::string LayOutTextWrittenByAnotherThread(bool ordered) {
  std::vector<char> text(sizeof kHandedText);
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  tarvel::test::PointerHandOver handOver(ordered);
  std::thread writer([&] {
    WriteHandedText(text.data());
    handOver.Give(text.data());
  });
  auto* given = static_cast<const char*>(handOver.Take());
  if (given)
    pango_layout_set_text(layout, given, -1);
  writer.join();
  const std::string laidOut = given ? pango_layout_get_text(layout) : "";
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(map);
  return laidOut;
}

// The children that the test below runs, each on its own.
TEST(PangoRaceReportChild, DISABLED_CopiedTextUnordered) {
  EXPECT_EQ(LayOutTextWrittenByAnotherThread(false), kHandedText);
}

TEST(PangoRaceReportChild, DISABLED_CopiedTextOrdered) {
  EXPECT_EQ(LayOutTextWrittenByAnotherThread(true), kHandedText);
}

TEST(PangoRaceReport, OurWriteOfATextWithoutOrderToPangosCopyOfItIsReported) {
#if defined(__SANITIZE_THREAD__)
  tarvel::test::ExpectOnlyTheUnorderedChildReported(
      "PangoRaceReportChild.DISABLED_CopiedTextUnordered",
      "PangoRaceReportChild.DISABLED_CopiedTextOrdered", "WriteHandedText");
#else
  EXPECT_EQ(LayOutTextWrittenByAnotherThread(true), kHandedText);
#endif
}

}  // namespace
