/*
 * Tests drags between two windows, named pasteboards with lazily provided data, and conversion
 * between paths and file URLs. In the drag tests, posted mouse events reach a source view, whose
 * first drag event opens a session with two items. Further posted events steer that session over
 * or away from a destination view in another window. Both views record their callbacks, and the
 * tests compare those records with the expected order. Posted events take effect only once the
 * main run loop has run, so every check follows a RunUntilIdle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/dragging.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace appkit {
namespace {

constexpr char kRowType[] = "com.example.row";

// Answers any requested type with the same text and counts the requests, so a test can tell both
// that data was fetched late and how often.
class Provider : public PasteboardItemDataProvider {
 public:
  void ProvideDataForType(Pasteboard*, PasteboardItem& item, const std::string& type) override {
    ++asked;
    item.SetData(type, "late");
  }
  int asked = 0;
};

// Begins a drag of two items on its first drag event; records what the source learns.
class SourceView : public View, public DraggingSource {
 public:
  using View::View;
  void MouseDragged(const Event& event) override {
    // Counted before the early return, so drag events that still reached the view during a session
    // would show up in the count.
    ++drags;
    // The pointer stays set after a drag has ended, so a test that wants a second drag from this
    // view has to reset it first.
    if (session)
      return;
    auto first = std::make_shared<PasteboardItem>();
    first->SetData(kRowType, "row 1");
    auto second = std::make_shared<PasteboardItem>();
    // The second item only promises its data. The provider is asked when somebody reads the type,
    // which lets the tests tell eager data ("row 1") from late data ("late").
    second->SetDataProvider(provider, {kRowType});
    session =
        BeginDraggingSession({{first, firstFrame.IsEmpty() ? Bounds() : firstFrame, firstImage},
                              {second, Bounds(), nullptr}},
                             event, this);
  }
  void MouseDown(const Event&) override { ++downs; }
  void MouseUp(const Event&) override { ++ups; }
  DragOperation SourceOperationMaskForDraggingContext(DraggingSession&, DraggingContext) override {
    // A destination that answers with an operation outside this mask, such as link, gets no drop.
    return kDragOperationCopy | kDragOperationMove;
  }
  void DraggingSessionEndedAtPoint(DraggingSession&, gfx::Point, DragOperation op) override {
    ended.push_back(op);
  }
  std::shared_ptr<Provider> provider = std::make_shared<Provider>();
  // The first item's place and picture (the second has none).
  gfx::Rect firstFrame;
  std::shared_ptr<const gfx::Image> firstImage;
  std::shared_ptr<DraggingSession> session;
  std::vector<DragOperation> ended;
  int downs = 0;
  int drags = 0;
  int ups = 0;
};

// Accepts or refuses according to `answer` and logs each callback by name, so one vector
// comparison checks both which calls came and their order.
class DestinationView : public View, public DraggingDestination {
 public:
  using View::View;
  DraggingDestination* AsDraggingDestination() override { return this; }
  DragOperation DraggingEntered(DraggingInfo& info) override {
    calls.push_back("entered");
    fromUs = info.GetDraggingSource() != nullptr;
    return answer;
  }
  DragOperation DraggingUpdated(DraggingInfo&) override {
    calls.push_back("updated");
    return answer;
  }
  void DraggingExited(DraggingInfo&) override { calls.push_back("exited"); }
  bool PerformDragOperation(DraggingInfo& info) override {
    calls.push_back("perform");
    // An item without the row type is logged as "?" instead of being skipped, so the data keeps
    // one entry per dragged item.
    for (const auto& item : info.DraggingItems())
      data.push_back(item->DataForType(kRowType).value_or("?"));
    return true;
  }
  void DraggingEnded(DraggingInfo&) override { calls.push_back("ended"); }
  DragOperation answer = kDragOperationCopy;
  std::vector<std::string> calls;
  std::vector<std::string> data;
  bool fromUs = false;
};

// Puts a source window at x 0 to 200 and a destination window at x 400 to 600, both at y 500 to
// 700 on the screen. Events are posted to the source window throughout, so a point over the
// destination is written in the source's coordinates: (450, 100) is (450, 600) on the screen and
// (50, 100) in the destination.
class DraggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = runloop::Main().UseVirtualClockForTesting();
    from_ = std::make_shared<Window>(gfx::Rect(0, 500, 200, 200), kWindowStyleTitled);
    to_ = std::make_shared<Window>(gfx::Rect(400, 500, 200, 200), kWindowStyleTitled);
    source_ = std::make_shared<SourceView>(gfx::Rect(0, 0, 200, 200));
    destination_ = std::make_shared<DestinationView>(gfx::Rect(0, 0, 200, 200));
    from_->ContentView()->AddSubview(source_);
    to_->ContentView()->AddSubview(destination_);
    from_->OrderFront();
    to_->OrderFront();
  }
  void TearDown() override {
    from_->Close();
    to_->Close();
  }

  // Presses in the source, drags within it and then to `target` (the source window's base
  // coordinates), and releases there.
  void DragTo(gfx::Point target) {
    PostMouseDown(*from_, {50, 50});
    PostMouseDrag(*from_, {60, 50});
    PostMouseDrag(*from_, target);
    runloop::Main().RunUntilIdle();
    // The loop has already handled the drags here, so the release meets a session that has reached
    // the target.
    PostMouseUp(*from_, target);
    runloop::Main().RunUntilIdle();
  }

  // Declared first and therefore destroyed last, after the views and windows.
  ScopedRestore clock_;
  std::shared_ptr<Window> from_, to_;
  std::shared_ptr<SourceView> source_;
  std::shared_ptr<DestinationView> destination_;
};

// Follows a whole successful drop. The destination answers copy, which the source's copy-or-move
// mask allows, so copy is also what the source hears at the end.
TEST_F(DraggingTest, DropOnAnotherWindowCarriesEveryItemAndTellsTheSource) {
  destination_->RegisterForDraggedTypes({kRowType});
  const gfx::Point overDestination{450, 100};  // 400 points to the right: the other window
  DragTo(overDestination);

  // The release moves the drag once more before it drops.
  EXPECT_EQ((std::vector<std::string>{"entered", "updated", "perform", "ended"}),
            destination_->calls);
  EXPECT_EQ((std::vector<std::string>{"row 1", "late"}), destination_->data);
  // Reading both items in the drop asks the provider once, for the second item only.
  EXPECT_EQ(1, source_->provider->asked);
  EXPECT_TRUE(destination_->fromUs);
  EXPECT_EQ((std::vector<DragOperation>{kDragOperationCopy}), source_->ended);
  // The drag took the pointer: the source view saw its first drag only, and no release.
  EXPECT_EQ(1, source_->drags);
  EXPECT_EQ(0, source_->ups);
  EXPECT_EQ(nullptr, DraggingSession::Current());
  // The drag pasteboard keeps its items after the session is over.
  EXPECT_EQ(2u, Pasteboard::WithName(kPasteboardNameDrag).PasteboardItems().size());
}

// Covers four ways a drop can come to nothing. In each the source still hears exactly one end,
// with no operation, and no data is read.
TEST_F(DraggingTest, RefusedOrUnregisteredDropsPerformNothing) {
  struct Case {
    bool registered;
    DragOperation answer;
    gfx::Point releaseAt;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {true, kDragOperationNone, {450, 100}, {"entered", "updated", "exited"}},  // refused
      {true, kDragOperationLink, {450, 100}, {"entered", "updated", "exited"}},  // not allowed
      {false, kDragOperationCopy, {450, 100}, {}},                               // wrong type
      {true, kDragOperationCopy, {300, 100}, {}},  // between the windows
  };
  for (const Case& c : cases) {
    destination_->UnregisterDraggedTypes();
    if (c.registered)
      destination_->RegisterForDraggedTypes({kRowType});
    destination_->answer = c.answer;
    destination_->calls.clear();
    source_->ended.clear();
    // Without this the source would return early from its drag handler and the second case would
    // never begin a session.
    source_->session.reset();
    DragTo(c.releaseAt);
    EXPECT_EQ(c.calls, destination_->calls) << c.releaseAt.x;
    EXPECT_EQ((std::vector<DragOperation>{kDragOperationNone}), source_->ended);
    EXPECT_TRUE(destination_->data.empty());
  }
}

// Having entered a destination earlier does not matter at the release: the pointer is then over
// the source window, which has no registered destination, so nothing is performed.
TEST_F(DraggingTest, LeavingTheDestinationExitsItAndTheDropGoesWhereTheButtonIsReleased) {
  destination_->RegisterForDraggedTypes({kRowType});
  PostMouseDown(*from_, {50, 50});
  PostMouseDrag(*from_, {60, 50});
  PostMouseDrag(*from_, {450, 100});
  PostMouseDrag(*from_, {100, 100});  // back over the source window
  runloop::Main().RunUntilIdle();
  ASSERT_NE(nullptr, DraggingSession::Current());
  EXPECT_EQ(nullptr, DraggingSession::Current()->CurrentDestination());
  PostMouseUp(*from_, {100, 100});
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{"entered", "exited"}), destination_->calls);
  EXPECT_EQ((std::vector<DragOperation>{kDragOperationNone}), source_->ended);
}

// A new press while a session is open cancels it: the destination is exited, the source is told no
// operation, and the press itself still reaches the view.
TEST_F(DraggingTest, APressEndsADragWhoseReleaseNeverCame) {
  destination_->RegisterForDraggedTypes({kRowType});
  PostMouseDown(*from_, {50, 50});
  PostMouseDrag(*from_, {60, 50});
  PostMouseDrag(*from_, {450, 100});
  PostMouseDown(*from_, {50, 50});
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(nullptr, DraggingSession::Current());
  EXPECT_EQ((std::vector<std::string>{"entered", "exited"}), destination_->calls);
  EXPECT_EQ((std::vector<DragOperation>{kDragOperationNone}), source_->ended);
  EXPECT_EQ(2, source_->downs);  // the second press is a press again
}

TEST_F(DraggingTest, TheItemsPictureFollowsThePointerAboveEverythingAndGoesOnTheRelease) {
  // A 20 x 10 red picture 20 points left of and below the pointer where the drag begins.
  std::vector<uint8_t> pixels(20 * 10 * 4, 0xFF);
  // Bytes are in RGBA order, so clearing the second and third of each four leaves opaque red.
  for (size_t i = 0; i < pixels.size(); i += 4)
    pixels[i + 1] = pixels[i + 2] = 0;
  source_->firstImage = std::make_shared<const gfx::Image>(
      gfx::Image::FromPixels(pixels.data(), 20, 10, 80, gfx::Image::PixelFormat::kRgba8));
  // Its corner (40, 30) is (40, 530) on the screen, while the drag begins at (60, 550). The offset
  // of -20 in both directions must then hold for the rest of the drag.
  source_->firstFrame = gfx::Rect(40, 30, 20, 10);
  PostMouseDown(*from_, {50, 50});
  PostMouseDrag(*from_, {60, 50});  // begins the drag: the pointer at (60, 550) on the screen
  runloop::Main().RunUntilIdle();
  ASSERT_NE(nullptr, DraggingSession::Current());
  // Holding a shared pointer keeps the window object alive past the session, so its closed state
  // can be checked after the release.
  const std::shared_ptr<Window> image = DraggingSession::Current()->DragImage();
  ASSERT_NE(nullptr, image);
  // The second item has no picture: the window holds the first one's only.
  EXPECT_EQ(gfx::Rect(40, 530, 20, 10), image->Frame());
  EXPECT_TRUE(image->IsVisible());
  // The picture may lie under the pointer, so it must not take mouse events meant for the windows
  // below.
  EXPECT_TRUE(image->IgnoresMouseEvents());
  EXPECT_FALSE(image->IsOpaque());
  EXPECT_GT(image->Level(), to_->Level());
  const gfx::Image drawn = image->RenderContent();
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), drawn.PixelAt(10, 5));

  // Over the other window the picture keeps its offset and the destination still gets the drag.
  destination_->RegisterForDraggedTypes({kRowType});
  PostMouseDrag(*from_, {450, 100});
  runloop::Main().RunUntilIdle();
  // The pointer is at (450, 600) on the screen; taking 20 from each coordinate gives (430, 580).
  EXPECT_EQ(gfx::Rect(430, 580, 20, 10), image->Frame());
  EXPECT_EQ(destination_.get(), DraggingSession::Current()->CurrentDestination());

  PostMouseUp(*from_, {450, 100});
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(image->IsClosed());
  EXPECT_EQ((std::vector<DragOperation>{kDragOperationCopy}), source_->ended);
}

// Checks that a name leads to one shared pasteboard, that promised data is fetched once, and that
// clearing also forgets the paste location.
TEST(PasteboardItemsTest, NamedPasteboardsItemsAndPasteLocation) {
  Pasteboard& drag = Pasteboard::WithName("test drag");
  EXPECT_EQ(&drag, &Pasteboard::WithName("test drag"));
  EXPECT_EQ(&Pasteboard::General(), &Pasteboard::WithName(kPasteboardNameGeneral));
  EXPECT_EQ("test drag", drag.Name());

  auto provider = std::make_shared<Provider>();
  auto item = std::make_shared<PasteboardItem>();
  item->SetData("a", "1");
  item->SetDataProvider(provider, {"b"});
  (void)drag.ClearContents();
  drag.SetPasteLocation("/tmp/x");
  drag.WriteObjects({item, std::make_shared<PasteboardItem>()});
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), drag.Types());
  // Listing the types must not trigger the provider; only reading "b" does.
  EXPECT_EQ(0, provider->asked);
  EXPECT_EQ("late", drag.DataForType("b"));
  // The item and the pasteboard share the fetched value, so this second read leaves the count at
  // one.
  EXPECT_EQ("late", item->DataForType("b"));
  EXPECT_EQ(1, provider->asked);  // kept once given
  EXPECT_EQ(std::nullopt, drag.DataForType("c"));
  EXPECT_EQ("/tmp/x", drag.PasteLocation());

  (void)drag.ClearContents();
  EXPECT_TRUE(drag.PasteboardItems().empty());
  EXPECT_EQ("", drag.PasteLocation());
}

TEST(FileUrlTest, PathsAndUrls) {
  // The accented letter is two bytes in UTF-8 and each is escaped on its own, while the slashes
  // stay as they are.
  EXPECT_EQ("file:///tmp/a%20b/%C3%A9.wav", FileUrlFromPath("/tmp/a b/\xC3\xA9.wav"));
  struct Case {
    std::string url;
    std::optional<std::string> path;
  };
  // Hex digits are accepted in either case, and the host may be empty or localhost. Another host,
  // another scheme, a cut-off escape, a NUL byte in either form and a missing path give no result.
  // The raw NUL case passes its length of 15, since the literal would otherwise end at the NUL.
  const Case cases[] = {
      {"file:///tmp/a%20b/%c3%a9.wav", "/tmp/a b/\xC3\xA9.wav"},
      {"file://localhost/x", "/x"},
      {"file://elsewhere.example/x", std::nullopt},
      {"http://localhost/x", std::nullopt},
      {"file:///bad%2", std::nullopt},
      {"file:///nul%00", std::nullopt},
      {std::string("file:///raw\0nul", 15), std::nullopt},
      {"file://", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.path, PathFromFileUrl(c.url)) << c.url;
}

TEST(FileUrlTest, UriListKeepsFilesOfThisHost) {
  using namespace std::string_literals;
  // Mixes both line endings, a comment, an empty line, a foreign scheme and a foreign host, and
  // ends without a line break. The `s` suffix keeps the embedded NUL; a plain literal would stop
  // there and lose the last entry. The space and NUL after "/c" are expected to be trimmed.
  const std::string list =
      "# dropped\r\nfile:///a%20b\r\nhttp://x/y\n\nfile://elsewhere.example/z\nfile:///c \0\r\nfile:///d"s;
  EXPECT_EQ((std::vector<std::string>{"/a b", "/c", "/d"}), PathsFromUriList(list));
}

}  // namespace
}  // namespace appkit
