/*
 * Checks that an event keeps the values its factory was given and finds its window only while that
 * window exists. It also checks that the UTF-8 helpers carry code points to text and back, and
 * answer zero or empty text where no conversion is possible.
 */
#include "platform/appkit/event.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

TEST(EventTest, FactoriesFillTheirFieldsAndWindowsResolveByNumber) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 10, 10), kWindowStyleTitled);
  Event right = Event::MouseEvent(EventType::kRightMouseDown, {3, 4}, kControlModifier, 99,
                                  window.get(), 1, 1.0f);
  EXPECT_EQ(right.Type(), EventType::kRightMouseDown);
  // No button number was passed to the factory; it follows from the right-button event type.
  EXPECT_EQ(right.ButtonNumber(), 1);
  EXPECT_EQ(right.ClickCount(), 1);
  EXPECT_EQ(right.Pressure(), 1.0f);
  EXPECT_EQ(right.TimestampMs(), 99);
  EXPECT_EQ(right.GetWindow(), window.get());
  EXPECT_TRUE(right.IsUserInput());
  EXPECT_EQ(right.Mask(), kRightMouseDownMask);

  Event wheel = Event::ScrollWheelEvent({0, 0}, 0, 0, nullptr, -1.5, 0.3, true);
  EXPECT_EQ(wheel.ScrollingDeltaX(), -1.5);
  EXPECT_TRUE(wheel.HasPreciseScrollingDeltas());
  EXPECT_EQ(wheel.GetWindow(), nullptr);

  Event app = Event::OtherEvent(EventType::kApplicationDefined, {}, 0, 0, nullptr, 3, 7, 8);
  EXPECT_FALSE(app.IsUserInput());
  EXPECT_EQ(app.Subtype(), 3);
  EXPECT_EQ(app.Data2(), 8);

  // Read before the reset, since afterwards only the event still holds the number.
  const int number = window->WindowNumber();
  window.reset();  // the event outlives its window safely
  EXPECT_EQ(right.GetWindow(), nullptr);
  EXPECT_EQ(right.WindowNumber(), number);
}

TEST(Utf8Test, CodePointsRoundTripAndMalformedTextGivesZero) {
  // The samples need one, two, three, four and three bytes in UTF-8, so each encoded length is
  // covered.
  for (char32_t cp : {U'a', U'\u00e9', U'\u20ac', U'\U0001F600', U'\uF700'})
    EXPECT_EQ(FirstCodePoint(EncodeUtf8(cp)), cp);
  EXPECT_EQ(FirstCodePoint(""), 0u);
  EXPECT_EQ(FirstCodePoint("\xe2\x82"), 0u);  // cut short
  EXPECT_EQ(FirstCodePoint("\xc3\x28"), 0u);  // bad continuation
  // A surrogate is no character of its own and has no valid UTF-8 form.
  EXPECT_EQ(EncodeUtf8(0xD800), "");
  EXPECT_EQ(ToLowerKey(U'\u00c4'), U'\u00e4');
  EXPECT_EQ(ToUpperKey(U'\u00f7'), U'\u00f7');  // the division sign has no case
}

}  // namespace
}  // namespace appkit
