/*
 * Checks both directions between the model and a presenter. A recording presenter is installed for
 * each test: it logs every change the model reports as text, and answers the modifier and pointer
 * queries with fixed values that the application should hand back. The log is searched for
 * entries, so neither their order nor their repetition is tested.
 */
#include "platform/appkit/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// Records what the model reports, as "kind:window number".
class RecordingPresenter : public Presenter {
 public:
  void WindowChanged(Window& window, WindowChange change) override {
    // Indexed by the enumerator's value, so the names must stay in the order of WindowChange; a
    // new kind of change needs its name here too.
    static const char* const kNames[] = {"order", "frame",  "style", "title",
                                         "level", "parent", "key",   "content"};
    log.push_back(std::string(kNames[static_cast<int>(change)]) + ":" +
                  std::to_string(window.WindowNumber()));
  }
  void WindowDestroyed(Window& window) override {
    log.push_back("destroyed:" + std::to_string(window.WindowNumber()));
  }
  void CursorChanged() override { log.push_back("cursor"); }
  bool QueryModifierFlags(uint64_t* flags) override {
    *flags = kShiftModifier;
    return true;
  }
  bool QueryMouseLocation(gfx::Point* point) override {
    *point = gfx::Point{7, 9};
    return true;
  }
  bool Has(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  std::vector<std::string> log;
};

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override { Presenter::Install(&presenter_); }
  // Uninstalls before the fixture's presenter_ is destroyed, since Install keeps only a raw
  // pointer.
  void TearDown() override { Presenter::Install(nullptr); }
  RecordingPresenter presenter_;
};

TEST_F(PresenterTest, ModelReportsEveryChangeThatAWindowSystemShows) {
  auto parent = std::make_shared<Window>(gfx::Rect(100, 100, 300, 200), kWindowStyleTitled);
  auto child = std::make_shared<Window>(gfx::Rect(120, 120, 50, 50), kWindowStyleBorderless);
  const std::string p = std::to_string(parent->WindowNumber());
  // Taken now because the number is still needed for the "destroyed" entry, after the window
  // itself has gone.
  const std::string c = std::to_string(child->WindowNumber());

  parent->MakeKeyAndOrderFront();
  runloop::Main().RunUntilIdle();  // the first display
  parent->SetTitle("Title");
  parent->AddChildWindow(child.get());
  parent->SetFrameOrigin(gfx::Point{10, 20});  // the child moves along
  parent->SetLevel(kFloatingWindowLevel);
  parent->SetStyleMask(kWindowStyleTitled | kWindowStyleClosable);
  parent->Miniaturize();
  Cursor::IBeam()->Set();

  // The child's order and frame entries come from calls made on the parent alone.
  for (const std::string& entry :
       {"order:" + p, "key:" + p, "content:" + p, "title:" + p, "frame:" + p, "level:" + p,
        "style:" + p, "parent:" + c, "order:" + c, "frame:" + c, std::string("cursor")})
    EXPECT_TRUE(presenter_.Has(entry)) << entry;

  // The parent was given only a raw pointer, so this drops the last owner and runs the child's
  // destructor.
  child.reset();
  EXPECT_TRUE(presenter_.Has("destroyed:" + c));
}

TEST_F(PresenterTest, WindowSystemAnswersTheCurrentModifiersAndPointer) {
  EXPECT_EQ(kShiftModifier, Application::Shared().CurrentModifierFlags());
  EXPECT_EQ((gfx::Point{7, 9}), Application::Shared().MouseLocation());
  // With no presenter to ask, the location set on the application itself must come back.
  Presenter::Install(nullptr);
  Application::Shared().SetMouseLocation(gfx::Point{1, 2});
  EXPECT_EQ((gfx::Point{1, 2}), Application::Shared().MouseLocation());
}

}  // namespace
}  // namespace appkit
