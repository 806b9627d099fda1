#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "gui/dragdrop/drag_source.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/dragging.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_direct_save.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_direct_save_source.h"
#include "tests/x11/x11_test_support.h"

// A file that another client drags onto our window and saves itself (the direct-save protocol):
// the drop's taker names a folder, the source writes the file there (or gives its data for us to
// write), and the drop ends as taken only when the file is there.

namespace {

using tarvel::test::DirectSaveSource;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Takes a drop of promised files as the toolkit does: names the paste location, then asks each
// item for its promised URL.
class PromiseTaker : public LDragDropHandler {
 public:
  void OnDragDrop(appkit::DraggingInfo& info, appkit::View*) override {
    appkit::Pasteboard::WithName(info.DraggingPasteboard().Name()).SetPasteLocation(folder);
    for (const auto& item : info.DraggingItems()) {
      url = item->DataForType(appkit::kPasteboardTypePromisedFileUrl);
      promise = item;
    }
  }
  // The source's word on the file, as the promise carries it to a taker waiting for the file.
  std::string Answer() const {
    return promise ? promise->DataForType(appkit::kPasteboardTypePromisedFileAnswer).value_or("")
                   : "(no promise)";
  }
  std::string folder;
  std::optional<std::string> url;
  std::shared_ptr<appkit::PasteboardItem> promise;
};

int MouseMoveTo(int x, int y) {
  return RunProgram({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)})
      .exitStatus;
}

class X11DirectSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    view_ = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 300, 200), &window_);
    window_.GetView()->AddSubview(view_);
    ASSERT_TRUE(window_.ShowAsChild(nullptr, 2, true));
    ASSERT_TRUE(RunLoopUntil([&] { return !window_.window->DisplayedContent().IsEmpty(); }));
    taker_.folder = tarvel::test::TempPath("dropped");
    ASSERT_EQ(0, mkdir(taker_.folder.c_str(), 0700));
    view_->setDragDropHandler(&taker_);
    source_ = std::make_unique<DirectSaveSource>();
    ASSERT_TRUE(source_->Ok());
  }
  void TearDown() override {
    if (view_)
      view_->setDragDropHandler(nullptr);
    window_.Destroy();
  }

  // Drags from the source's window (shown offering `name`) onto our view with the pointer: true
  // when our window accepted the drag there; the drop then follows.
  bool DragOnto(const std::string& name) {
    source_->Show(1500, 100, name);
    const gfx::Rect content = appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(
        window_.window->ContentRect());
    const int x = static_cast<int>(content.X()) + 60, y = static_cast<int>(content.Y()) + 60;
    EXPECT_EQ(0, MouseMoveTo(1550, 150));
    EXPECT_EQ(0, RunProgram({"xdotool", "mousedown", "1"}).exitStatus);
    EXPECT_TRUE(RunLoopUntil([&] {
      source_->Pump();
      return source_->pressed;
    })) << "the source saw no press";
    EXPECT_EQ(0, MouseMoveTo(x - 10, y - 10));
    EXPECT_EQ(0, MouseMoveTo(x, y));
    // A refusal is a status too: wait for the one that answers the last move.
    EXPECT_TRUE(RunLoopUntil([&] {
      source_->Pump();
      return source_->positions > 0 && source_->statuses == source_->positions;
    })) << "no status answered the moves";
    EXPECT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
    return source_->accepted;
  }
  bool WaitForFinished() {
    return RunLoopUntil([&] {
      source_->Pump();
      return source_->finished;
    });
  }

  tarvel::test::RecordingWindow window_;
  std::shared_ptr<LCocoaViewBase> view_;
  PromiseTaker taker_;
  std::unique_ptr<DirectSaveSource> source_;
};

TEST_F(X11DirectSaveTest, TheSourceWritesTheFileWhereTheTakerSays) {
  struct Case {
    const char* name;
    DirectSaveSource::Answer answer;
    bool taken;  // the file is there and the drop ends as taken
  };
  const Case cases[] = {
      {"written by the source", DirectSaveSource::Answer::kWrite, true},
      {"given as data and written by us", DirectSaveSource::Answer::kFallBack, true},
      {"an error at the source", DirectSaveSource::Answer::kError, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_ = std::make_unique<DirectSaveSource>();
    ASSERT_TRUE(source_->Ok());
    source_->answer = c.answer;
    source_->content = std::string("RIFF letter ") + c.name;
    const std::string name = "take " + std::to_string(++round) + ".wav";
    const std::string path = taker_.folder + "/" + name;
    ASSERT_TRUE(DragOnto(name));
    ASSERT_TRUE(WaitForFinished()) << "no XdndFinished";
    EXPECT_EQ(c.taken, source_->finishedAccepted);
    EXPECT_EQ(c.taken ? "S" : "E", taker_.Answer());
    EXPECT_EQ(appkit::FileUrlFromPath(path), taker_.url.value_or("(none)"));
    EXPECT_EQ(appkit::FileUrlFromPath(path), source_->destination);
    if (c.taken)
      EXPECT_EQ(source_->content, tarvel::test::ReadFileText(path));
    else
      EXPECT_NE(0, access(path.c_str(), F_OK));
  }
}

TEST_F(X11DirectSaveTest, ANameThatIsNoFileNameIsRefused) {
  for (const char* name : {"../escape.wav", "a/b.wav", "..", ""}) {
    EXPECT_FALSE(appkit::xds::IsUsableFileName(name)) << name;
  }
  EXPECT_TRUE(appkit::xds::IsUsableFileName("letter .wav"));
  source_->content = "RIFF";
  EXPECT_FALSE(DragOnto("../escape.wav"));
  EXPECT_FALSE(taker_.url);
  EXPECT_FALSE(source_->dropped);
}

}  // namespace
