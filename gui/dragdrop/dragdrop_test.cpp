/*
 * Runs drags from end to end between two windows, from another application, and with files that
 * are only promised. Injected mouse events drive the drags inside the program, while a destination
 * tracker with no source stands for a foreign one. Targets, handlers and sources record what
 * reaches them, and the alerts and file panels get answers queued beforehand. The drag pasteboard,
 * the scripted answers and the promised files are shared between tests, so the fixture resets the
 * latter two and the tests clear the pasteboard before filling it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/dragdrop/drag_item_list.h"
#include "gui/dragdrop/drag_source.h"
#include "gui/dragdrop/drop_target.h"
#include "gui/dragdrop/flavor_registry.h"
#include "gui/dragdrop/promised_files.h"
#include "gui/views/mouse_handler.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/dragging_destination_tracker.h"
#include "platform/appkit/dragging_session.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/file_url.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/drag_recorders_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using appkit::AlertAnswer;
using appkit::FilePanelAnswer;
using appkit::ScriptedAnswers;
using tarvel::test::DragStarter;
using tarvel::test::RecordingDragSource;
using tarvel::test::RecordingWindow;

using Strings = std::vector<std::string>;

constexpr char kClipType[] = "com.example.clip";

// Accepts the flavours it is given; records what passes over it.
class RecordingTarget : public LDropTarget {
 public:
  // The format and the accepted flavours are separate filters: the format goes to the base class,
  // the list only answers AcceptsFlavor. Tests vary one while the other stays fixed.
  RecordingTarget(LWindow* window, uint32_t format, std::vector<uint32_t> accepts)
      : LDropTarget(window, format), accepts_(std::move(accepts)) {}
  bool AcceptsFlavor(uint32_t flavor) override {
    return std::find(accepts_.begin(), accepts_.end(), flavor) != accepts_.end();
  }
  void OnDragOver(gfx::Point point) override { overs.push_back(point); }
  void OnDragLeave() override { ++leaves; }
  // Copies the bytes and the paths, so the checks can read them after the drop is over. A drop
  // without a file list records no files.
  void OnDrop(uint32_t flavor, const LDropData& data, gfx::Point point) override {
    flavors.push_back(flavor);
    bytes = std::string(data.bytes);
    files = data.files ? data.files->Paths() : Strings();
    dropPoint = point;
  }
  std::vector<uint32_t> accepts_;
  std::vector<gfx::Point> overs;
  int leaves = 0;
  std::vector<uint32_t> flavors;
  std::string bytes;
  Strings files;
  gfx::Point dropPoint;
};

class FileDrops : public LDragDropHandler {
 public:
  void OnDragDrop(appkit::DraggingInfo& info, appkit::View*) override {
    LDragItemList list;
    // No view is needed here, since these drops carry plain file URLs and only promised files use
    // it.
    list.Init(info, nullptr);
    // The first path is current before Next is called, so the body runs first. An empty list would
    // record one empty string.
    do
      paths.push_back(list.Current());
    while (list.Next());
  }
  Strings paths;
};

// Two windows side by side, 300 x 200 pixels each: views of the whole content in each.
class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers left over from an earlier test would otherwise be given to this test's alerts.
    ScriptedAnswers::Get().Clear();
    ForgetPromisedFilesForTesting();
    for (RecordingWindow* w : {&from_, &to_})
      w->CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    // The frames cover x from 0 to 300 and from 500 to 800, so a point in one window never falls
    // in the other.
    from_.SetWindowFrame(0, 0, 300, 200);
    to_.SetWindowFrame(500, 0, 300, 200);
    fromView_ = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 300, 200), &from_);
    toView_ = std::make_shared<LCocoaViewBase>(gfx::Rect(0, 0, 300, 200), &to_);
    from_.GetView()->AddSubview(fromView_);
    to_.GetView()->AddSubview(toView_);
    from_.Show(0, true);
    to_.Show(0, true);
    runloop::Main().RunUntilIdle();
  }
  void TearDown() override {
    from_.Destroy();
    to_.Destroy();
    runloop::Main().RunUntilIdle();
    ScriptedAnswers::Get().Clear();
  }

  // Presses in the source view, drags and releases at (x, y) points from the top-left of the
  // destination window's content.
  void DragToDestination(double x, double y) {
    // The events of a drag go to the window where the button went down, so the destination point
    // passes through the screen into the source window's coordinates. With the windows 500 apart,
    // x = 30 in the destination becomes x = 530 in the source.
    appkit::Window& from = *from_.window;
    const gfx::Point there = from.ConvertPointFromScreen(
        to_.window->ConvertPointToScreen(appkit::WindowPointFromTopLeft(*to_.window, {x, y})));
    // The first short move stays inside the source view, so that a drag can start there before the
    // pointer leaves for the destination.
    appkit::PostMouseDown(from, appkit::WindowPointFromTopLeft(from, {10, 10}));
    appkit::PostMouseDrag(from, appkit::WindowPointFromTopLeft(from, {20, 10}));
    appkit::PostMouseDrag(from, there);
    appkit::PostMouseUp(from, there);
    // The posted events are handled only when the run loop runs, so nothing may be checked before
    // this.
    runloop::Main().RunUntilIdle();
  }

  // A drag from another application over the destination view, dropped: the items of the drag
  // pasteboard are the caller's.
  appkit::DragOperation ForeignDrop(appkit::DraggingDestinationTracker& tracker) {
    const gfx::Point at = appkit::WindowPointFromTopLeft(*to_.window, {30, 40});
    // A destination that refuses the move is never offered the drop, just as a refused drag ends
    // without one.
    if (tracker.MoveTo(*to_.window, at, appkit::kDragOperationCopy) == appkit::kDragOperationNone)
      return appkit::kDragOperationNone;
    return tracker.Drop();
  }

  RecordingWindow from_, to_;
  std::shared_ptr<LCocoaViewBase> fromView_, toView_;
};

TEST(FlavorRegistryTest, IdsOfNames) {
  EXPECT_EQ(kFlavorNone, FlavorIdForName(""));
  EXPECT_EQ("", FlavorNameForId(kFlavorNone));
  EXPECT_EQ(kFlavorFiles, FlavorIdForName(appkit::kPasteboardTypeFileUrl));
  EXPECT_EQ(appkit::kPasteboardTypeFileUrl, FlavorNameForId(kFlavorFiles));
  // Names registered by other tests may already hold ids, so only a lower bound and the step to
  // the next id are checked, not fixed numbers.
  const uint32_t first = FlavorIdForName("com.example.first");
  const uint32_t second = FlavorIdForName("com.example.second");
  EXPECT_GE(first, 1u);
  EXPECT_EQ(first + 1, second);
  // Asking again for a known name gives its old id and uses up no new one.
  EXPECT_EQ(first, FlavorIdForName("com.example.first"));
  EXPECT_EQ("com.example.second", FlavorNameForId(second));
  // An id that was never handed out has an empty name, the result that makes StartDrag refuse an
  // item.
  EXPECT_EQ("", FlavorNameForId(second + 1000));
}

TEST_F(DragDropTest, DragToAnotherWindowReachesOnDropAndTellsTheSource) {
  const uint32_t clip = FlavorIdForName(kClipType);
  RecordingTarget target(&to_, clip, {clip});
  toView_->setDropTarget(&target);
  toView_->RegisterForDraggedTypes({kClipType});
  // The drag source on the pressed view, or on the window's content view above it (which then
  // owns the drag).
  for (const bool onContentView : {false, true}) {
    // The press lands in fromView_ in both rounds; only the view that holds the drag source
    // changes.
    LCocoaViewBase* sourceView = onContentView ? from_.GetView() : fromView_.get();
    RecordingDragSource source(&from_);
    // The length is given because the data contains a zero byte: 5 + 1 + 5 makes 11 bytes, where a
    // plain C string would stop after "hello".
    DragStarter starter(source, {{clip, std::string("hello\0world", 11)}});
    starter.Attach(fromView_.get());
    sourceView->setDragSource(&source);
    // The target serves both rounds, so the flavour of the first must not be counted in the
    // second.
    target.flavors.clear();

    DragToDestination(30, 40);
    EXPECT_TRUE(starter.started);
    EXPECT_EQ(std::vector<uint32_t>{clip}, target.flavors);
    EXPECT_EQ(std::string("hello\0world", 11), target.bytes);
    EXPECT_EQ(30, target.dropPoint.x);  // the window view's pixels from its top-left
    EXPECT_EQ(40, target.dropPoint.y);
    EXPECT_FALSE(target.overs.empty());
    EXPECT_EQ(kFlavorNone, target.AcceptedFlavor());  // reset when the drag ended
    EXPECT_EQ(std::vector<appkit::DragOperation>{appkit::kDragOperationCopy}, source.ended);
    EXPECT_EQ(nullptr, source.Session());
    // The drag took the release; the press it began with ends for the view that had it.
    EXPECT_EQ(onContentView ? 0 : 1, starter.ups);
    // When the content view owned the drag it is still the dragged view afterwards, and the
    // starter sees no release. When the pressed view owned it, the starter gets one release and no
    // dragged view remains.
    EXPECT_EQ(onContentView ? from_.GetView() : nullptr, LCocoaViewBase::draggedView());
    starter.Detach();
    // The view was given a pointer to a source that ends with this round, so it is taken back
    // first.
    sourceView->setDragSource(nullptr);
  }
}

TEST_F(DragDropTest, RefusedDragsDropNothingAndKeepNoPaths) {
  const std::string file = appkit::FileUrlFromPath("/tmp/a.wav");
  struct Case {
    const char* what;
    // The target has the file format in both cases and the drag carries a file, so the refusal
    // comes from AcceptsFlavor alone.
    std::vector<uint32_t> accepts;
    uint32_t format;
  } cases[] = {
      {"no flavour accepted", {}, kFlavorFiles},
      {"another flavour accepted", {FlavorIdForName(kClipType)}, kFlavorFiles},
  };
  for (const Case& c : cases) {
    RecordingDragSource source(&from_);
    DragStarter starter(source, {{kFlavorFiles, file}});
    starter.Attach(fromView_.get());
    fromView_->setDragSource(&source);
    RecordingTarget target(&to_, c.format, c.accepts);
    toView_->setDropTarget(&target);
    toView_->RegisterForDraggedTypes({appkit::kPasteboardTypeFileUrl});

    DragToDestination(30, 40);
    EXPECT_TRUE(target.flavors.empty()) << c.what;
    EXPECT_TRUE(target.PromisedPaths().empty()) << c.what;
    EXPECT_TRUE(target.overs.empty()) << c.what;
    // The source is still told that the drag ended, once, with no operation.
    EXPECT_EQ(std::vector<appkit::DragOperation>{appkit::kDragOperationNone}, source.ended)
        << c.what;
    starter.Detach();
    fromView_->setDragSource(nullptr);
    toView_->setDropTarget(nullptr);
  }
}

TEST_F(DragDropTest, OtherApplicationsFilesNeedTheFileFormatOrAHandler) {
  // The target accepts the file flavour in all three cases, so what differs is its format and
  // whether a handler is set. Without the file format the files go to the handler, and with
  // neither the drag is refused.
  struct Case {
    uint32_t format;
    bool handler;
    Strings targetFiles;
    Strings handlerFiles;
  } cases[] = {
      {kFlavorFiles, false, {"/tmp/a b.wav", "/tmp/c.wav"}, {}},
      {FlavorIdForName(kClipType), false, {}, {}},
      {FlavorIdForName(kClipType), true, {}, {"/tmp/a b.wav", "/tmp/c.wav"}},
  };
  // This pasteboard is found by name and outlives a case, so it is cleared before the next case's
  // files are written.
  appkit::Pasteboard& pasteboard = appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag);
  for (const Case& c : cases) {
    (void)pasteboard.ClearContents();
    for (const char* path : {"/tmp/a b.wav", "/tmp/c.wav"}) {
      auto item = std::make_shared<appkit::PasteboardItem>();
      // The space in "a b.wav" has to survive the way into a file URL and back to a path.
      item->SetData(appkit::kPasteboardTypeFileUrl, appkit::FileUrlFromPath(path));
      pasteboard.WriteObjects({item});
    }
    RecordingTarget target(&to_, c.format, {kFlavorFiles});
    toView_->setDropTarget(&target);
    FileDrops handler;
    toView_->setDragDropHandler(c.handler ? &handler : nullptr);
    toView_->RegisterForDraggedTypes({appkit::kPasteboardTypeFileUrl});
    // A null source makes this a drag from another application, and a fresh sequence number makes
    // it a drag of its own.
    appkit::DraggingDestinationTracker tracker(pasteboard, nullptr,
                                               appkit::NextDraggingSequenceNumber());
    // Somebody is expected to take the files when either list names some, and only then is the
    // operation a copy.
    const bool taken = !c.targetFiles.empty() || !c.handlerFiles.empty();
    EXPECT_EQ(taken ? appkit::kDragOperationCopy : appkit::kDragOperationNone,
              ForeignDrop(tracker));
    EXPECT_EQ(c.targetFiles, target.files);
    EXPECT_EQ(c.handlerFiles, handler.paths);
    toView_->setDragDropHandler(nullptr);
    toView_->setDropTarget(nullptr);
  }
}

TEST(DropPointTest, WindowViewPixelsAtEachScaleAndNoneWithoutAWindow) {
  for (const double scale : {1.0, 2.0}) {
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, scale}});
    RecordingWindow window;
    // The size is in pixels, so multiplying by the scale keeps the window at 300 by 200 points on
    // both screens.
    window.CreateNativeWindow(static_cast<int>(300 * scale), static_cast<int>(200 * scale),
                              appkit::kWindowStyleTitled, false, nullptr);
    appkit::DraggingInfo info(window.window.get(),
                              appkit::WindowPointFromTopLeft(*window.window, {30, 40}),
                              &appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag), nullptr,
                              appkit::kDragOperationCopy, 1);
    // The point (30, 40) from the top-left stays (30, 40) at scale 1 and becomes (60, 80) at scale
    // 2.
    const gfx::Point point = LDropTarget(&window, kFlavorFiles).GetDropPoint(info);
    EXPECT_EQ(30 * scale, point.x);
    EXPECT_EQ(40 * scale, point.y);
    // Without a window there is nothing to convert into, and the result is the origin.
    const gfx::Point none = LDropTarget(nullptr, kFlavorFiles).GetDropPoint(info);
    EXPECT_EQ(0, none.x);
    EXPECT_EQ(0, none.y);
    window.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // The screen list outlives the test, so scale 1 is put back.
  appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
}

// Promises one file per name: asked for its URL, it writes the file into the paste location.
class Promise : public appkit::PasteboardItemDataProvider {
 public:
  explicit Promise(std::string name) : name_(std::move(name)) {}
  void ProvideDataForType(appkit::Pasteboard* pasteboard,
                          appkit::PasteboardItem& item,
                          const std::string& type) override {
    // The paste location is read when the data is asked for, because the receiver decides on the
    // folder only during the drop. The file is written before its URL is handed over.
    const std::string path = pasteboard->PasteLocation() + "/" + name_;
    std::ofstream(path) << name_;
    item.SetData(type, appkit::FileUrlFromPath(path));
  }
  std::string name_;
};

// A promise whose source cannot be asked: it gives no URL and writes nothing.
class BrokenPromise : public appkit::PasteboardItemDataProvider {
 public:
  void ProvideDataForType(appkit::Pasteboard*,
                          appkit::PasteboardItem&,
                          const std::string&) override {}
};

class PromisedFilesTest : public DragDropTest {
 protected:
  void SetUp() override {
    // The base must run first, as it makes the view that gets the target and clears the old
    // answers.
    DragDropTest::SetUp();
    toView_->setDropTarget(&target_);
    toView_->RegisterForDraggedTypes({appkit::kPasteboardTypePromisedFileUrl});
  }
  void Promise(const Strings& names, bool broken = false) {
    appkit::Pasteboard& pasteboard = appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag);
    (void)pasteboard.ClearContents();
    for (const std::string& name : names) {
      auto item = std::make_shared<appkit::PasteboardItem>();
      item->SetData(appkit::kPasteboardTypeCollectionDraggingItem, "");
      // Inside this fixture the method Promise hides the class of the same name, hence the leading
      // :: where the provider is made.
      std::shared_ptr<appkit::PasteboardItemDataProvider> provider;
      if (broken)
        provider = std::make_shared<BrokenPromise>();
      else
        provider = std::make_shared<::Promise>(name);
      // Only the type is announced here; the provider runs when the receiver asks for the URL.
      item->SetDataProvider(provider, {appkit::kPasteboardTypePromisedFileUrl});
      pasteboard.WriteObjects({item});
    }
  }
  static void Answer(int button) {
    // The number is the button's index in the alert: in the first one 0 is Copy, 1 is Cancel and 2
    // is "Move to folder...". Answers are used in the order they are queued, so they must be
    // queued before the drop.
    ScriptedAnswers::Get().QueueAlertAnswer(AlertAnswer{button, std::nullopt, nullptr});
  }
  static Strings Names(const Strings& paths) {
    Strings names;
    // The folder is chosen at run time, so only the part after the last slash is compared:
    // "/x/A.wav" gives "A.wav". A path without a slash stays whole, as npos + 1 is 0.
    for (const std::string& path : paths)
      names.push_back(path.substr(path.rfind('/') + 1));
    return names;
  }
  appkit::Pasteboard& Board() { return appkit::Pasteboard::WithName(appkit::kPasteboardNameDrag); }

  RecordingTarget target_{&to_, kFlavorFiles, {kFlavorFiles}};
};

TEST_F(PromisedFilesTest, ArriveSortedIgnoringCaseAndTheSameDragAsksOnce) {
  // Promised out of order, so the sorted result below cannot come from the order of the items.
  Promise({"b.wav", "A.wav", "c.wav"});
  appkit::DraggingDestinationTracker tracker(Board(), nullptr,
                                             appkit::NextDraggingSequenceNumber());
  Answer(0);  // Copy
  Answer(1);  // no need to see them
  EXPECT_EQ(appkit::kDragOperationCopy, ForeignDrop(tracker));
  EXPECT_EQ((Strings{"A.wav", "b.wav", "c.wav"}), Names(target_.files));
  const auto& alerts = ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(2u, alerts.size());
  EXPECT_EQ("Source Application Destination Folder", alerts[0].messageText);
  EXPECT_EQ((Strings{"Copy", "Cancel", "Move to folder..."}), alerts[0].buttons);
  // The folder is taken from a received path, since the test does not know it beforehand; the
  // first alert must have shown the same one.
  const std::string folder = target_.files[0].substr(0, target_.files[0].rfind('/'));
  EXPECT_NE(std::string::npos, alerts[0].informativeText.find("\"" + folder + "\""));
  EXPECT_EQ("Successful Copy From Source Application", alerts[1].messageText);
  EXPECT_EQ((Strings{"Show in File Manager", "Cancel"}), alerts[1].buttons);

  // Dropped again, the same drag hands over the files it has without asking.
  target_.files.clear();
  // The same tracker keeps its sequence number, which marks this as the same drag. No answer is
  // queued for it, and the alert count stays at 2.
  EXPECT_EQ(appkit::kDragOperationCopy, ForeignDrop(tracker));
  EXPECT_EQ((Strings{"A.wav", "b.wav", "c.wav"}), Names(target_.files));
  EXPECT_EQ(2u, ScriptedAnswers::Get().Alerts().size());
  std::error_code error;
  // The error code overload keeps a failed clean-up from throwing.
  std::filesystem::remove_all(folder, error);
}

TEST_F(PromisedFilesTest, CancelRefusesTheRestOfTheDragAndMoveUsesTheChosenFolder) {
  Promise({"a.wav"});
  {
    appkit::DraggingDestinationTracker tracker(Board(), nullptr,
                                               appkit::NextDraggingSequenceNumber());
    // One answer serves both drops: the refusal is remembered for the drag, so the second drop
    // shows no alert and the count stays at 1.
    Answer(1);  // Cancel
    EXPECT_EQ(appkit::kDragOperationNone, ForeignDrop(tracker));
    EXPECT_EQ(appkit::kDragOperationNone, ForeignDrop(tracker));
    EXPECT_EQ(1u, ScriptedAnswers::Get().Alerts().size());
    EXPECT_TRUE(target_.flavors.empty());
    EXPECT_TRUE(target_.PromisedPaths().empty());
    EXPECT_FALSE(std::filesystem::exists(Board().PasteLocation()));
  }
  // A new drag: moved to a chosen folder that already holds the name.
  std::error_code error;
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::string chosen =
      std::filesystem::temp_directory_path(error).string() + "/chosen-" + std::to_string(getpid());
  std::filesystem::create_directories(chosen, error);
  // The existing file takes the name a.wav, so the arriving one has to become a_1.wav.
  std::ofstream(chosen + "/a.wav") << "older";
  Promise({"a.wav"});
  // The new sequence number begins another drag, which the earlier cancel no longer covers.
  appkit::DraggingDestinationTracker tracker(Board(), nullptr,
                                             appkit::NextDraggingSequenceNumber());
  // Three answers are used in turn: the move button of the first alert, the folder in the file
  // panel, and the button that closes the final alert.
  Answer(2);  // Move to folder...
  ScriptedAnswers::Get().QueueFilePanelAnswer(FilePanelAnswer{true, {chosen}, nullptr});
  Answer(1);
  EXPECT_EQ(appkit::kDragOperationCopy, ForeignDrop(tracker));
  EXPECT_EQ(Strings{chosen + "/a_1.wav"}, target_.files);
  EXPECT_EQ("Select Destination Folder", ScriptedAnswers::Get().FilePanels().at(0).title);
  char stored[SettingsRegistry::kValueSize];
  // The chosen folder is also kept in the user's settings.
  EXPECT_TRUE(SettingsRegistry::GetString(kSettingsCurrentUser, "Settings",
                                          "PasteboardPromisedFilesDestinationFolder", "", stored));
  EXPECT_EQ(chosen, stored);
  std::filesystem::remove_all(chosen, error);
}

// A source that cannot be asked for its file brings none: the drop is refused at once rather than
// waiting for a file that never comes, and the folder made for it goes.
TEST_F(PromisedFilesTest, APromiseThatCannotBeAskedForIsRefusedWithoutWaiting) {
  Promise({"a.wav"}, true);
  appkit::DraggingDestinationTracker tracker(Board(), nullptr,
                                             appkit::NextDraggingSequenceNumber());
  // One answer is enough, because the alert about a successful copy never appears; the count of 1
  // below confirms it.
  Answer(0);  // Copy
  EXPECT_EQ(appkit::kDragOperationNone, ForeignDrop(tracker));
  EXPECT_TRUE(target_.flavors.empty());
  EXPECT_EQ(1u, ScriptedAnswers::Get().Alerts().size());
  EXPECT_FALSE(std::filesystem::exists(Board().PasteLocation()));
}

}  // namespace
