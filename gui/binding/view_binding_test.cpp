/*
 * Tests the lookup by tag and the search for a command target on small view trees built by hand.
 * The tag tests pin down how deep the lookup goes, which duplicate wins and which bits count. The
 * target test grows one chain, root, bound, inner, router and leaf, and checks after each step
 * which view would receive the commands.
 */
#include "gui/binding/view_binding.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "gui/controls/input_up_down.h"
#include "gui/controls/radio_button_group.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// Takes a 64-bit tag so that tests can set bits above the 32 that the lookup compares.
std::shared_ptr<appkit::View> Control(appkit::View& parent, int64_t tag) {
  auto view = std::make_shared<appkit::View>(gfx::Rect(0, 0, 10, 10));
  view->SetTag(tag);
  parent.AddSubview(view);
  return view;
}

TEST(FindSubviewWithTagTest, LooksIntoUpDownFieldsAndRadioGroupsOnly) {
  RecordingWindow window;
  window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
  appkit::View& content = *window.GetView();

  auto upDown = std::make_shared<LCocoaInputUpDownImpl>(gfx::Rect(0, 0, 60, 20), &window);
  upDown->setID(10);  // its text part is 11
  content.AddSubview(upDown);
  auto radios = std::make_shared<LCocoaRadioButtonGroupImpl>(gfx::Rect(0, 30, 60, 40), &window);
  content.AddSubview(radios);
  auto radio = Control(*radios, 21);
  auto groupBox = std::make_shared<appkit::View>(gfx::Rect(0, 80, 60, 20));
  content.AddSubview(groupBox);
  // The box is a plain view, not one of the two container classes, so tag 31 stays out of reach.
  Control(*groupBox, 31);
  // View 22 is a direct part of the radio group and could be found, but the lookup does not
  // descend into it to reach 23.
  auto deep = Control(*Control(*radios, 22), 23);  // two levels below the group

  EXPECT_EQ(upDown.get(), FindSubviewWithTag(&content, 10));
  // This match comes from the step one level down, since the text part is a subview of the field
  // and not of the content view.
  EXPECT_EQ(upDown->textField(), FindSubviewWithTag(&content, 11));
  EXPECT_EQ(radio.get(), FindSubviewWithTag(&content, 21));
  EXPECT_EQ(nullptr, FindSubviewWithTag(&content, 31));  // not inside a group box
  EXPECT_EQ(nullptr, FindSubviewWithTag(&content, 23));  // not two levels down
  EXPECT_EQ(nullptr, FindSubviewWithTag(nullptr, 10));
  window.Destroy();
}

TEST(FindSubviewWithTagTest, TheFirstInSubviewOrderWinsAndOnlyTheLow32BitsCount) {
  appkit::View parent;
  auto first = Control(parent, 5);
  Control(parent, 5);
  auto wide = Control(parent, (int64_t{1} << 40) | 6);
  // As a signed 32-bit value the low half 0xFFFFFFFF is -1, the id looked up below.
  auto negative = Control(parent, 0xFFFFFFFFll);
  EXPECT_EQ(first.get(), FindSubviewWithTag(&parent, 5));
  EXPECT_EQ(wide.get(), FindSubviewWithTag(&parent, 6));
  EXPECT_EQ(negative.get(), FindSubviewWithTag(&parent, -1));
  EXPECT_EQ(nullptr, FindSubviewWithTag(&parent, 7));
}

// A view that routes the commands of its subviews.
struct RoutingView : LCocoaViewBase {
  RoutingView() : LCocoaViewBase(gfx::Rect(), nullptr) {}
  // Ends the climb in FindCommandTarget at this view although no window object is bound to it.
  bool CanRouteCommands() const override { return true; }
};

TEST(FindCommandTargetTest, RouteTargetThenTheNearestBoundOrRoutingAncestor) {
  RecordingWindow window, other;
  auto root = std::make_shared<appkit::View>(gfx::Rect());
  auto bound = std::make_shared<appkit::View>(gfx::Rect());
  auto inner = std::make_shared<appkit::View>(gfx::Rect());
  root->AddSubview(bound);
  bound->AddSubview(inner);
  // Binding only stores the pointer, so neither window object needs a native window here.
  BindViewToWindow(*root, &window);
  BindViewToWindow(*bound, &other);

  // A bound view is not its own target: its nearest bound ancestor is.
  EXPECT_EQ(root.get(), FindCommandTarget(bound.get()));
  EXPECT_EQ(bound.get(), FindCommandTarget(inner.get()));
  // The climb starts at the superview, so the root finds nothing although it is bound itself.
  EXPECT_EQ(nullptr, FindCommandTarget(root.get()));
  EXPECT_EQ(&other, FindWindowForView(inner.get()));

  // The router sits closer to the leaf than the bound view does, so it has to win.
  auto router = std::make_shared<RoutingView>();
  inner->AddSubview(router);
  auto leaf = std::make_shared<appkit::View>(gfx::Rect());
  router->AddSubview(leaf);
  EXPECT_EQ(router.get(), FindCommandTarget(leaf.get()));

  // A stored route target wins, and does not keep its view alive.
  auto target = std::make_shared<appkit::View>(gfx::Rect());
  SetRouteTarget(*leaf, target.get());
  EXPECT_EQ(target.get(), FindCommandTarget(leaf.get()));
  // Drops the only owner of the target; the stored weak pointer expires and the search falls back
  // to the router.
  target.reset();
  EXPECT_EQ(router.get(), FindCommandTarget(leaf.get()));
}

}  // namespace
