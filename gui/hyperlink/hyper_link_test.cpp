/*
 * Drives a hyperlink in a native window with posted mouse and key events, and checks the commands
 * the window records, the URLs that reach a replaced opener, the cursor and the link's look. A
 * posted event takes effect only once the run loop has run, so each post is followed by a run
 * until idle. Because the opener is replaced for the whole fixture, no browser starts.
 */
#include "gui/hyperlink/hyper_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_creation.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

// Also the command value the tests expect, since a link without a URL sends its control id.
constexpr int kLinkId = 310;

class HyperlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    link_ = static_cast<LCocoaHyperLinkImpl*>(
        CreateHyperlink(&window_, kLinkId, "Read more", nullptr, 0, 20, 20, 200, 20));
    // Pending work runs first, so that the ready command is already recorded when the list is
    // cleared.
    runloop::Main().RunUntilIdle();
    window_.commands.clear();  // the window's own ready command
  }
  void TearDown() override {
    window_.Destroy();
    // Lets work left over from the destruction run while window_ still exists.
    runloop::Main().RunUntilIdle();
  }
  // Converts from the link's coordinates to the window's, which posted events use. The default x
  // of 10 lies inside the link; -15 lies to the left of it.
  gfx::Point InLink(double x = 10) const {
    return link_->ConvertPointToView(gfx::Point{x, 10}, nullptr);
  }
  void Click() {
    appkit::PostMouseClick(*window_.window, InLink());
    runloop::Main().RunUntilIdle();
  }
  void MoveTo(gfx::Point at) {
    appkit::PostMouseMove(*window_.window, at);
    runloop::Main().RunUntilIdle();
  }
  // Looks at the first character only, so the text must not be empty.
  bool LinkLook() const {
    const gfx::TextAttributes& a = link_->AttributedStringValue().AttributesAt(0);
    return link_->color() == LCocoaHyperLinkImpl::kLinkColor && a.underline &&
           a.foreground == LCocoaHyperLinkImpl::kLinkColor;
  }

  tarvel::test::RecordingWindow window_;
  LCocoaHyperLinkImpl* link_ = nullptr;
  std::vector<std::string> opened_;
  // Declared after opened_ and therefore destroyed before it, so the opener that writes to the
  // vector is taken out while the vector still exists.
  ScopedRestore opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
    opened_.push_back(url);
    return true;
  });
};

TEST_F(HyperlinkTest, WithoutAUrlAClickSendsTheId) {
  ASSERT_NE(nullptr, link_);
  EXPECT_TRUE(LinkLook());
  Click();
  EXPECT_EQ((std::vector<uint32_t>{kLinkId}), window_.commands);
  EXPECT_TRUE(opened_.empty());
}

// The cases cover a space, the two UTF-8 bytes of a non-ASCII letter, and a URL that is already
// valid, whose %20 must not be escaped a second time. The script URLs differ in case to show that
// the scheme is matched without regard to it.
TEST_F(HyperlinkTest, AUrlIsOpenedEscapedAndScriptUrlsAreNot) {
  struct Case {
    const char* given;
    const char* opened;  // null: not opened
  } cases[] = {
      {"https://example.com/a b", "https://example.com/a%20b"},
      {"https://example.com/\xC3\xBC", "https://example.com/%C3%BC"},
      {"https://example.com/?q=1&x=%20#top", "https://example.com/?q=1&x=%20#top"},
      {"javascript:x", nullptr},
      {"JavaScript:alert(1)", nullptr},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a refused URL is seen as an empty list and not as the
    // previous case's entry.
    opened_.clear();
    SetHyperlinkURL(&window_, kLinkId, c.given);
    Click();
    EXPECT_EQ(c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}, opened_)
        << c.given;
  }
  EXPECT_TRUE(window_.commands.empty()) << "a link with a URL sends nothing";
  // No command has been recorded up to here, so the single id expected below can only come from
  // the click after the URL is removed.
  SetHyperlinkURL(&window_, kLinkId, "");
  Click();
  EXPECT_EQ((std::vector<uint32_t>{kLinkId}), window_.commands) << "an empty URL is none";
}

// Tab gives the link the keyboard with the ring round it; Space and Return then open it, Return
// before the window's default button could take it.
TEST_F(HyperlinkTest, TabReachesItWithItsRingAndSpaceOrReturnOpensIt) {
  CreateOkButtonDefault(&window_, 280, 150, 100);
  SetHyperlinkURL(&window_, kLinkId, "https://example.com/");
  appkit::Window& native = *window_.window;
  native.MakeKeyAndOrderFront();
  // Starts without a focused control, so that the focus found on the link comes from the key view
  // step.
  ASSERT_TRUE(native.MakeFirstResponder(nullptr));
  ASSERT_TRUE(native.SelectNextKeyView());
  ASSERT_EQ(link_, native.FirstResponder());
  // Just left of the link, where its ring lies, against the window's background far from it.
  const double scale = native.BackingScaleFactor();
  const double height = native.ContentView()->Frame().Height();
  // A point 1.5 to the left of the link's edge and halfway down, outside the link's own drawing.
  const gfx::Point left =
      link_->ConvertPointToView(gfx::Point{-1.5, link_->Bounds().MidY()}, nullptr);
  const gfx::Image picture = native.RenderContent();
  auto at = [&](double x, double y) {
    // Turns points into pixels: at a scale of 2, x = 18.5 reads column 37. Callers pass y measured
    // from the top, hence the height - left.y below.
    return picture.PixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
  };
  EXPECT_FALSE(at(left.x, height - left.y) == at(390, 100)) << "the ring shows round the link";
  for (uint16_t key : {appkit::kKeySpace, appkit::kKeyReturn}) {
    appkit::PostKeyStroke(&native, key);
    runloop::Main().RunUntilIdle();
  }
  // One entry for each of the two keys.
  EXPECT_EQ((std::vector<std::string>{"https://example.com/", "https://example.com/"}), opened_);
  EXPECT_TRUE(window_.commands.empty()) << "the default button was not pressed";
}

TEST_F(HyperlinkTest, DisabledItIgnoresClicksAndShowsTheArrowUntilEnabledAgain) {
  MoveTo(InLink());
  EXPECT_EQ(appkit::Cursor::Kind::kPointingHand, appkit::Cursor::Current()->GetKind());
  // The pointer leaves before the link is disabled, so that moving back in later brings a fresh
  // cursor update.
  MoveTo(InLink(-15));
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, appkit::Cursor::Current()->GetKind());

  link_->setEnabled(false);
  EXPECT_EQ(appkit::GetSystemColor(appkit::SystemColor::kDisabledControlText), link_->color());
  EXPECT_TRUE(link_->IsEnabled()) << "the field's own enabling is left alone";
  MoveTo(InLink());
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, appkit::Cursor::Current()->GetKind());
  Click();
  EXPECT_TRUE(window_.commands.empty());

  // Restores the link blue through setColor, which also restyles the string.
  link_->setEnabled(true);
  EXPECT_TRUE(LinkLook());
  // Replaces the whole string, so the look checked below has to come from the updateText call in
  // setText.
  SetHyperlinkText(&window_, kLinkId, "Read less");
  EXPECT_EQ("Read less", link_->StringValue());
  EXPECT_TRUE(LinkLook()) << "new text keeps the link look";
}

}  // namespace
