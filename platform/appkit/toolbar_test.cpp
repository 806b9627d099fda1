#include "platform/appkit/toolbar.h"

#include <gtest/gtest.h>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

TEST(ToolbarTest, AShownToolbarTakesAStripAtTheTopOfTheContentArea) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 200), kDocumentStyle);
  auto content = std::make_shared<RecordingView>(gfx::Rect(), /*flipped=*/true);
  content->fill = gfx::Color{0, 0, 1, 1};
  window->SetContentView(content);
  EXPECT_EQ(0, window->ToolbarHeight());
  window->ToggleToolbarShown();  // nothing without a toolbar
  EXPECT_EQ(200, content->Frame().Height());

  auto toolbar = std::make_shared<Toolbar>("main");
  window->SetToolbar(toolbar);
  EXPECT_EQ(kToolbarHeight, window->ToolbarHeight());
  EXPECT_EQ(gfx::Rect(0, 0, 300, 200 - kToolbarHeight), content->Frame());
  EXPECT_EQ(200, window->ContentRect().Height());  // the content area itself is unchanged

  // The strip is drawn above the content view: its top rows are not the view's blue.
  gfx::Image image = window->RenderContent();
  const gfx::Rgba8 blue{0, 0, 255, 255};
  EXPECT_NE(blue, image.PixelAt(150, 5));
  EXPECT_EQ(blue, image.PixelAt(150, 100));

  window->ToggleToolbarShown();
  EXPECT_FALSE(toolbar->IsVisible());
  EXPECT_EQ(0, window->ToolbarHeight());
  EXPECT_EQ(200, content->Frame().Height());
  window->ToggleToolbarShown();
  EXPECT_EQ(200 - kToolbarHeight, content->Frame().Height());

  // Growing the window keeps the strip.
  window->SetContentSize(gfx::Size{300, 260});
  EXPECT_EQ(260 - kToolbarHeight, content->Frame().Height());
}

// A provider of items with views of a given width, recording what it was told.
class FixedItems : public ToolbarDelegate {
 public:
  std::shared_ptr<ToolbarItem> ItemForItemIdentifier(Toolbar&,
                                                     const std::string& identifier,
                                                     bool) override {
    auto item = std::make_shared<ToolbarItem>(identifier);
    item->SetView(std::make_shared<RecordingView>(gfx::Rect(0, 0, width, 40), true));
    item->SetMinSize(gfx::Size{width, 40});
    item->SetMaxSize(gfx::Size{width, 40});
    item->SetLabel(identifier);
    auto menuForm = MenuItem::Create(
        identifier, [this](MenuItem& chosen) { chosenFromMenu.push_back(chosen.Title()); });
    item->SetMenuFormRepresentation(menuForm);
    return item;
  }
  std::vector<std::string> SelectableItemIdentifiers(Toolbar&) override { return {"b"}; }
  void ToolbarDidRemoveItem(Toolbar&, ToolbarItem& item) override {
    removed.push_back(item.ItemIdentifier());
  }
  bool ValidateToolbarItem(ToolbarItem& item) override { return item.ItemIdentifier() != "c"; }

  double width = 50;
  std::vector<std::string> removed;
  std::vector<std::string> chosenFromMenu;
};

std::vector<std::string> Identifiers(const Toolbar& toolbar) {
  std::vector<std::string> out;
  for (const auto& item : toolbar.Items())
    out.push_back(item->ItemIdentifier());
  return out;
}

TEST(ToolbarItemsTest, ItemsAreInsertedRemovedAndLaidOutInTheStrip) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 400, 200), kDocumentStyle);
  auto content = std::make_shared<RecordingView>(gfx::Rect(), true);
  window->SetContentView(content);
  FixedItems provider;
  auto toolbar = std::make_shared<Toolbar>("items");
  toolbar->SetDelegate(&provider);
  window->SetToolbar(toolbar);

  for (const char* id : {"a", kToolbarFlexibleSpaceItemIdentifier, "c"})
    ASSERT_TRUE(toolbar->InsertItemWithItemIdentifier(id, 99));
  ASSERT_TRUE(toolbar->InsertItemWithItemIdentifier("b", 1));
  EXPECT_EQ((std::vector<std::string>{"a", "b", kToolbarFlexibleSpaceItemIdentifier, "c"}),
            Identifiers(*toolbar));
  // The strip grows to the tallest item; the content view is that much shorter.
  EXPECT_EQ(48, window->ToolbarHeight());
  EXPECT_EQ(200 - 48, content->Frame().Height());

  // From the left with gaps; the flexible space pushes "c" to the right end.
  const auto& items = toolbar->Items();
  EXPECT_EQ(gfx::Rect(6, 4, 50, 40), items[0]->GetView()->Frame());
  EXPECT_EQ(gfx::Rect(62, 4, 50, 40), items[1]->GetView()->Frame());
  EXPECT_EQ(gfx::Rect(400 - 6 - 50, 4, 50, 40), items[3]->GetView()->Frame());
  EXPECT_TRUE(toolbar->OverflowItems().empty());

  // A click on an item's view reaches it, through the strip above the content view.
  window->MakeKeyAndOrderFront();
  auto* b = static_cast<RecordingView*>(items[1]->GetView().get());
  PostMouseClick(*window, WindowPointFromTopLeft(*window, gfx::Point{70, 20}));
  runloop::Main().RunUntilIdle();
  ASSERT_FALSE(b->received.empty());
  EXPECT_EQ(EventType::kLeftMouseDown, b->received[0].type);
  EXPECT_EQ((gfx::Point{8, 16}), b->received[0].local);
  EXPECT_TRUE(content->received.empty());

  // Selection, validation by the provider, removal with the notice.
  toolbar->SetSelectedItemIdentifier("b");
  EXPECT_EQ("b", toolbar->SelectedItemIdentifier());
  toolbar->ValidateVisibleItems();
  EXPECT_TRUE(items[0]->IsEnabled());
  EXPECT_FALSE(items[3]->IsEnabled());
  std::shared_ptr<View> aView = items[0]->GetView();
  toolbar->RemoveItemAtIndex(0);
  toolbar->RemoveItemAtIndex(7);  // nothing there
  EXPECT_EQ((std::vector<std::string>{"a"}), provider.removed);
  EXPECT_EQ(nullptr, aView->Superview());
  // Inserting an item that is there already moves it.
  ASSERT_TRUE(toolbar->InsertItemWithItemIdentifier("c", 0));
  EXPECT_EQ((std::vector<std::string>{"c", "b", kToolbarFlexibleSpaceItemIdentifier}),
            Identifiers(*toolbar));
}

TEST(ToolbarItemsTest, ItemsThatDoNotFitWaitInTheOverflowMenu) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 400, 200), kDocumentStyle);
  window->SetContentView(std::make_shared<RecordingView>(gfx::Rect(), true));
  FixedItems provider;
  provider.width = 80;
  auto toolbar = std::make_shared<Toolbar>("narrow");
  toolbar->SetDelegate(&provider);
  window->SetToolbar(toolbar);
  for (const char* id : {"a", "b", kToolbarSeparatorItemIdentifier, "c", "d"})
    ASSERT_TRUE(toolbar->InsertItemWithItemIdentifier(id, 99));
  EXPECT_TRUE(toolbar->OverflowItems().empty());
  EXPECT_FALSE(toolbar->PopUpOverflowMenu());

  // 6 + 80 + 6 + 80 + 6 + 12 + 6 + 80 = 276 fit with the chevron (16 + 6) and the margin in 310.
  window->SetContentSize(gfx::Size{310, 200});
  std::vector<ToolbarItem*> overflow = toolbar->OverflowItems();
  ASSERT_EQ(1u, overflow.size());
  EXPECT_EQ("d", overflow[0]->ItemIdentifier());
  EXPECT_TRUE(overflow[0]->GetView()->IsHidden());
  EXPECT_FALSE(toolbar->Items()[3]->GetView()->IsHidden());

  window->SetContentSize(gfx::Size{200, 200});
  overflow = toolbar->OverflowItems();
  ASSERT_EQ(3u, overflow.size());
  EXPECT_EQ(kToolbarSeparatorItemIdentifier, overflow[0]->ItemIdentifier());

  // A click on the chevron opens the menu of the hidden items' menu forms; choosing one runs it.
  ScriptedAnswers::Get().Clear();
  ScriptedAnswers::Get().QueueMenuAnswer(MenuAnswer::Title("c"));
  window->MakeKeyAndOrderFront();
  PostMouseClick(*window, WindowPointFromTopLeft(*window, gfx::Point{200 - 6 - 8, 24}));
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(1u, ScriptedAnswers::Get().Menus().size());
  EXPECT_EQ((std::vector<std::string>{"-", "c", "d"}), ScriptedAnswers::Get().Menus()[0].titles);
  EXPECT_EQ((std::vector<std::string>{"c"}), provider.chosenFromMenu);

  // Wide again: everything back in the strip.
  window->SetContentSize(gfx::Size{600, 200});
  EXPECT_TRUE(toolbar->OverflowItems().empty());
  EXPECT_FALSE(toolbar->Items()[4]->GetView()->IsHidden());
}

}  // namespace
}  // namespace appkit
