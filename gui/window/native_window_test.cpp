#include "gui/window/native_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controls/text_input.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/runloop/run_loop.h"

namespace {

// Records the action a button sends it.
class ActionTarget : public appkit::Responder {
 public:
  bool RespondsToAction(std::string_view) const override { return true; }
  void PerformAction(std::string_view action, appkit::Responder*) override {
    actions.emplace_back(action);
  }
  std::vector<std::string> actions;
};

// A content view that takes the focus, as one with a key handler does.
class FocusableView : public appkit::View {
 public:
  using appkit::View::View;
  bool AcceptsFirstResponder() override { return true; }
};

enum class Focus { kWindow, kInput, kContent };

template <typename NativeWindow>
struct KeyWindowFixture {
  KeyWindowFixture() {
    window->SetContentView(std::make_shared<FocusableView>(gfx::Rect(0, 0, 300, 200)));
    spaceButton->SetKeyEquivalent(" ");
    kButton->SetKeyEquivalent("k");
    kButton->SetKeyEquivalentModifierMask(appkit::kCommandModifier);
    for (auto* button : {spaceButton.get(), kButton.get()}) {
      button->SetTarget(&target);
      button->SetAction("pressed:");
    }
    window->ContentView()->AddSubview(spaceButton);
    window->ContentView()->AddSubview(kButton);
    window->ContentView()->AddSubview(input);
    window->MakeKeyAndOrderFront();
  }
  ~KeyWindowFixture() { window->Close(); }

  std::shared_ptr<NativeWindow> window =
      std::make_shared<NativeWindow>(gfx::Rect(100, 100, 300, 200),
                                     appkit::kWindowStyleTitled | appkit::kWindowStyleClosable);
  std::shared_ptr<appkit::Button> spaceButton =
      std::make_shared<appkit::Button>(gfx::Rect(10, 10, 80, 24));
  std::shared_ptr<appkit::Button> kButton =
      std::make_shared<appkit::Button>(gfx::Rect(100, 10, 80, 24));
  std::shared_ptr<LCocoaTextInputImpl> input =
      std::make_shared<LCocoaTextInputImpl>(gfx::Rect(10, 50, 200, 22), nullptr);
  ActionTarget target;
};

struct KeyEquivalentCase {
  uint16_t keyCode;
  uint64_t modifiers;
  Focus focus;
  bool taken;
  size_t presses;
};

// A plain space presses no control whose key equivalent it is (only the focused view may take it);
// other key equivalents work as before. A panel whose text input has the focus also keeps the
// Command keys that nothing took from the main menu; keys without Command still reach the input.
TEST(NativeWindowTest, APlainSpaceIsNoKeyEquivalentAndAPanelTextFieldKeepsCommandKeys) {
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  const KeyEquivalentCase windowCases[] = {
      {appkit::kKeySpace, 0, Focus::kWindow, false, 0},
      {appkit::kKeySpace, 0, Focus::kContent, false, 0},
      {appkit::kKeySpace, appkit::kShiftModifier, Focus::kWindow, true, 1},  // not plain
      {appkit::kKeyK, appkit::kCommandModifier, Focus::kWindow, true, 1},
      {appkit::kKeyJ, appkit::kCommandModifier, Focus::kInput, false, 0},
  };
  const KeyEquivalentCase panelCases[] = {
      {appkit::kKeySpace, 0, Focus::kWindow, false, 0},
      {appkit::kKeySpace, 0, Focus::kInput, true, 0},  // the focused input takes it as typed
      {appkit::kKeyK, appkit::kCommandModifier, Focus::kInput, true, 1},
      {appkit::kKeyJ, appkit::kCommandModifier, Focus::kInput, true, 0},
      {appkit::kKeyJ, appkit::kCommandModifier, Focus::kContent, false, 0},
      {appkit::kKeyJ, appkit::kOptionModifier, Focus::kInput, false, 0},
  };
  auto run = [](auto& f, const KeyEquivalentCase& c) {
    appkit::Responder* focus = c.focus == Focus::kInput     ? f.input.get()
                               : c.focus == Focus::kContent ? f.window->ContentView()
                                                            : nullptr;
    ASSERT_TRUE(f.window->MakeFirstResponder(focus));
    f.target.actions.clear();
    // The button's key equivalent ignores Shift for the space; give it the same mask.
    f.spaceButton->SetKeyEquivalentModifierMask(c.modifiers & appkit::kShiftModifier);
    const appkit::Event event =
        appkit::MakeKeyEvent(appkit::EventType::kKeyDown, f.window.get(), c.keyCode, c.modifiers);
    EXPECT_EQ(c.taken, f.window->PerformKeyEquivalent(event))
        << f.window->ClassName() << " key " << c.keyCode << " flags " << c.modifiers;
    EXPECT_EQ(c.presses, f.target.actions.size()) << f.window->ClassName() << " key " << c.keyCode;
  };
  {
    KeyWindowFixture<LCocoaWindowImpl> f;
    for (const auto& c : windowCases)
      run(f, c);
  }
  {
    KeyWindowFixture<LCocoaPanelImpl> f;
    for (const auto& c : panelCases)
      run(f, c);
  }
  runloop::Main().RunUntilIdle();
}

// The spaces reach a focused text input in their place among the other keys.
TEST(NativeWindowTest, TypedSpacesKeepTheirPlaceInAFocusedTextInput) {
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
  KeyWindowFixture<LCocoaWindowImpl> f;
  ASSERT_TRUE(f.window->MakeFirstResponder(f.input.get()));
  for (const uint16_t key : {appkit::kKeyA, appkit::kKeySpace, appkit::kKeyB, appkit::kKeySpace,
                             appkit::kKeySpace, appkit::kKeyC})
    appkit::PostKeyStroke(f.window.get(), key);
  runloop::Main().RunUntilIdle();
  auto* editor = static_cast<appkit::FieldEditor*>(f.window->FieldEditor(f.input.get()));
  EXPECT_EQ("a b  c", editor->Text());
  EXPECT_TRUE(f.target.actions.empty());  // the space button was not pressed
}

TEST(NativeWindowTest, AFloatingPanelDropsWhileTheApplicationIsInactiveIfItWasVisible) {
  appkit::Application& app = appkit::Application::Shared();
  app.Activate();
  for (const bool visible : {true, false}) {
    auto panel = std::make_shared<LCocoaPanelImpl>(gfx::Rect(100, 100, 200, 100),
                                                   appkit::kWindowStyleTitled);
    panel->SetHidesOnDeactivate(false);
    panel->SetFloatingPanel(true);
    if (visible)
      panel->OrderFront();
    app.Deactivate();
    EXPECT_EQ(visible, panel->IsVisible());
    EXPECT_EQ(!visible, panel->IsFloatingPanel()) << visible;
    EXPECT_EQ(visible ? appkit::kNormalWindowLevel : appkit::kFloatingWindowLevel, panel->Level());
    app.Activate();
    EXPECT_EQ(visible, panel->IsVisible());
    EXPECT_TRUE(panel->IsFloatingPanel()) << visible;
    EXPECT_EQ(appkit::kFloatingWindowLevel, panel->Level());

    // No longer floating: activation leaves it alone.
    panel->SetFloatingPanel(false);
    app.Deactivate();
    app.Activate();
    EXPECT_FALSE(panel->IsFloatingPanel());
    EXPECT_EQ(appkit::kNormalWindowLevel, panel->Level());
    panel->Close();
  }
}

}  // namespace
