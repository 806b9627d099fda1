/*
 * Builds a window's toolbar from record tables and routes later changes to the form that was made.
 * The native Create calls go through CreateNative, append any fixed tail with SetItems, and end in
 * CheckSignature, which must follow the last append because it compares the full list and creates
 * the items. CreateSmallButtons instead makes one view and one painted button per clickable
 * record. The smallIcons flag then picks the route for showing, enabling, labels, tooltips and
 * selection: window controls found by command, or calls on impl. Both forms share items, whose
 * entries point into copies_.
 */
#include "gui/toolbar/tool_bar.h"

#include <cmath>

#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/images/resource_image.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/layout/control_geometry.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/paint/paint_control_view.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/toolbar/small_icons_background_painter.h"
#include "gui/toolbar/small_tool_bar_button.h"
#include "gui/window/window.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/view.h"

namespace {

constexpr uint32_t kHelpCommand = 0x61686c70;  // 'ahlp'
constexpr uint8_t kBarFlexibleSpaceType = 5;
constexpr uint8_t kBarSeparatorType = 6;
constexpr uint8_t kUnsignedType = 2;
constexpr int kShareCommand = 9303;

constexpr LToolBar::ToolBarItem kFlexibleSpace{.type = kBarFlexibleSpaceType};
constexpr LToolBar::ToolBarItem kHelpItem{.type = 0,
                                          .command = static_cast<int>(kHelpCommand),
                                          .icon = 302,
                                          .name = "Help",
                                          .label = "Help",
                                          .tooltip = "Display the manual"};
constexpr LToolBar::ToolBarItem kShareItem{.type = 16,
                                           .command = kShareCommand,
                                           .icon = 324,
                                           .name = "Share",
                                           .label = "Share",
                                           .tooltip = "Share Tarvel"};
constexpr LToolBar::ToolBarItem kSuiteItem{
    .type = 0,
    .command = 98,
    .icon = 307,
    .name = "Orvanto Suite",
    .label = "Orvanto Suite",
    .tooltip = "Browse the other products that Orvanto produces"};
// Cmd+Shift+'/' gives help.
const LKeyToCommandMap kHelpKeys[] = {{LKey{0x3002f}, kHelpCommand}};

struct ShareEntry {
  int command;
  const char* title;
  const char* image;
};
constexpr ShareEntry kShareMenu[] = {
    {9320, "Like Orvanto on Facebook", "317"},
    {9310, "Share Tarvel on Facebook", "316"},
    {9311, "Share Tarvel on Twitter", "318"},
    {9316, "Share Tarvel on LinkedIn", "319"},
};

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Round(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

std::string ToolBarSignature(const std::vector<const LToolBar::ToolBarItem*>& records) {
  std::string signature;
  for (const LToolBar::ToolBarItem* record : records) {
    if (record->type == kUnsignedType || !record->name)
      continue;
    // The blank goes in only once there is text before it, so skipped records leave no stray
    // blanks: "Open", a nameless space and "Help" give "Open Help".
    if (!signature.empty())
      signature += ' ';
    signature += record->name;
  }
  return signature;
}

LToolBar::LToolBar() {
  popup.menu = LCocoaMenuImpl::createMenu("", nullptr);
}

// The controller was handed the address of items, so it is torn down in the body, while items and
// copies_ still exist; members are destroyed only after the body ends.
LToolBar::~LToolBar() {
  background.reset();
  buttons.clear();
  if (impl)
    impl->destroyToolbar();
  impl.reset();
  for (LGuiImage& image : images)
    image.Release();
  popup.Release();
}

bool LToolBar::CreateNative(LWindow* owner,
                            const ToolBarItem* records,
                            int count,
                            const LKeyToCommandMap* keys,
                            int keyCount) {
  if (count <= 0)
    return false;
  window = owner;
  if (impl)
    impl->destroyToolbar();
  impl = std::make_shared<LCocoaToolbarImpl>(owner, toolbarId);
  SetItems(records, count, keys, keyCount);
  return true;
}

void LToolBar::Create(LWindow* owner,
                      const ToolBarItem* records,
                      int count,
                      const LKeyToCommandMap* keys,
                      int keyCount) {
  if (!CreateNative(owner, records, count, keys, keyCount))
    return;
  CheckSignature();
}

void LToolBar::CreateWithHelp(LWindow* owner,
                              const ToolBarItem* records,
                              int count,
                              const LKeyToCommandMap* keys,
                              int keyCount) {
  if (!CreateNative(owner, records, count, keys, keyCount))
    return;
  const ToolBarItem tail[] = {kFlexibleSpace, kHelpItem};
  // Appended before CheckSignature, so that "Help" is part of the signature and its item is
  // created with the rest.
  SetItems(tail, 2, kHelpKeys, 1);
  CheckSignature();
}

void LToolBar::CreateMain(LWindow* owner,
                          const ToolBarItem* records,
                          int count,
                          const LKeyToCommandMap* keys,
                          int keyCount) {
  if (!CreateNative(owner, records, count, keys, keyCount))
    return;
  const ToolBarItem tail[] = {kFlexibleSpace, kShareItem, kSuiteItem};
  // These three records get no key map and keep their plain tooltips; Help follows in a call of
  // its own that carries kHelpKeys.
  SetItems(tail, 3, nullptr, 0);
  SetItems(&kHelpItem, 1, kHelpKeys, 1);
  CheckSignature();
  // The share item uses 9303 both as its own command and as its drop-down command.
  impl->setDropDownCommand(kShareCommand, kShareCommand);
  // kShareMenu and images both have four entries, so i is valid in each; a longer menu needs a
  // larger images array. An entry whose image is empty still gets its menu item, without a
  // picture.
  for (size_t i = 0; i < std::size(kShareMenu); ++i) {
    (void)images[i].LoadResource(kShareMenu[i].image);
    appkit::MenuItem* item =
        LCocoaMenuImpl::addItem(popup.menu.get(), kShareMenu[i].command, kShareMenu[i].title);
    if (item && !images[i].IsEmpty())
      item->SetImage(images[i].image);
  }
}

void LToolBar::SetItems(const ToolBarItem* records,
                        int count,
                        const LKeyToCommandMap* keys,
                        int keyCount) {
  for (int i = 0; i < count; ++i) {
    // Each copy has its own heap block, so the pointers in items stay valid while copies_ grows.
    // The strings in tooltips_ are held the same way, because the copies keep their c_str().
    auto copy = std::make_unique<ToolBarItem>(records[i]);
    copy->ownsTooltip = false;
    if (keys && copy->tooltip && copy->tooltip[0]) {
      for (int k = 0; k < keyCount; ++k) {
        // The key map stores commands unsigned and the records store them signed, hence the cast
        // before comparing.
        if (keys[k].command != static_cast<uint32_t>(copy->command))
          continue;
        std::string keyText;
        LKey::GetDisplayName(keys[k].key, &keyText);
        if (!keyText.empty()) {
          tooltips_.push_back(
              std::make_unique<std::string>(std::string(copy->tooltip) + " (" + keyText + ")"));
          copy->tooltip = tooltips_.back()->c_str();
          copy->ownsTooltip = true;
        }
        // Only the first key found for a command counts, even when it has no display text. If that
        // text were "X", "Display the manual" would become "Display the manual (X)".
        break;
      }
    }
    items.push_back(copy.get());
    copies_.push_back(std::move(copy));
  }
  // The whole list is handed over, not just the new records. The small-icon form makes no
  // controller; there the copies serve Show and LayoutButtons.
  if (impl)
    impl->setItems(&items);
}

void LToolBar::CheckSignature() {
  if (!impl)
    return;
  const std::string signature = ToolBarSignature(items);
  LLongString stored;
  SettingsRegistry::GetStringLong(kSettingsCurrentUser, kSettingsKey, settingsName, "", stored);
  // Changing a table from "Open Help" to "Open Save Help" makes the texts differ, so the items are
  // reset before createItems runs. Storing the new signature lets the next creation from the same
  // table skip the reset.
  if (signature != stored.c_str())
    impl->resetItems();
  SettingsRegistry::SetString(kSettingsCurrentUser, kSettingsKey, settingsName, signature.c_str());
  impl->createItems();
}

void LToolBar::CreateSmallButtons(LWindow* owner,
                                  int container,
                                  const ToolBarItem* records,
                                  int count,
                                  int /*unused*/,
                                  const LKeyToCommandMap* keys,
                                  int keyCount) {
  window = owner;
  smallIcons = true;
  containerId = container;
  appkit::View* containerView = owner ? owner->GetControlView(container) : nullptr;
  if (!containerView)
    return;
  const double scale = owner->BackingScale();
  const gfx::Rect frame = containerView->Frame();
  // View frames are in points, while the running position is kept in pixels and divided back by
  // the scale for each view. A container 24 high at scale 2 gives size 48, so a spacer moves x by
  // 24 and a button by 48.
  const int size = Round(frame.Height() * scale);
  int x = Round(frame.X() * scale);
  const int y = Round(frame.Y() * scale);
  for (int i = 0; i < count; ++i) {
    const ToolBarItem& record = records[i];
    if (record.type == kBarFlexibleSpaceType || record.type == kBarSeparatorType) {
      x += size / 2;
      continue;
    }
    appkit::View* view = LWindow::CreatePaintControlView(
        owner, record.command, Round(x / scale), Round(y / scale), Round(size / scale),
        Round(size / scale), LPaintControlViewOptions{});
    auto button = std::make_unique<LSmallToolBarButton>();
    button->Attach(owner, record.command);
    button->SetImages(LoadResourceImageId(record.icon));
    button->checkable = true;
    if (view) {
      // Every button here is checkable, so this flag makes it start in the pressed look until
      // SelectItem turns it off.
      SetSmallButtonSelected(view, true);
      if (record.tooltip)
        view->SetToolTip(record.tooltip);
    }
    buttons.push_back(std::move(button));
    x += size;
  }
  SetItems(records, count, keys, keyCount);
  if (drawBackground) {
    background = std::make_unique<LCustomToolBarSmallIconsBackgroundPainter>();
    background->Attach(owner, container);
  }
}

void LToolBar::Show(bool show) {
  if (smallIcons) {
    if (window) {
      ShowControl(window, containerId, show);
      // Command 0 belongs to spaces and separators, which have no control of their own to show or
      // hide.
      for (const ToolBarItem* record : items)
        if (record->command != 0)
          ShowControl(window, record->command, show);
    }
  } else if (impl) {
    impl->showToolbar(show);
  }
  // The state is stored for both forms, even when there is no window or controller to act on.
  SettingsRegistry::SetUserString(kStateKey, settingsName, show ? "1" : "0");
}

void LToolBar::HideItem(int command, bool hide) {
  // showItem takes the opposite sense, hence the negation.
  if (impl)
    impl->showItem(command, !hide);
}

void LToolBar::EnableItem(int command, bool enable) {
  // Spaces and separators share command 0, so it names no single item.
  if (command == 0)
    return;
  if (smallIcons) {
    if (window)
      EnableControl(window, command, enable);
  } else if (impl) {
    impl->enableItem(command, enable);
  }
}

void LToolBar::SetItemLabel(int command, const char* text) {
  if (smallIcons) {
    if (window)
      SetControlText(window, command, text);
  } else if (impl) {
    impl->setItemLabel(command, text);
  }
}

void LToolBar::SetItemTooltip(int command, const char* text) {
  if (smallIcons) {
    // A null text reaches the view as an empty string.
    if (appkit::View* view = window ? window->GetControlView(command) : nullptr)
      view->SetToolTip(text ? text : "");
  } else if (impl) {
    impl->setItemTooltip(command, text);
  }
}

void LToolBar::SelectItem(int command, bool on) {
  if (smallIcons) {
    appkit::View* view = window ? window->GetControlView(command) : nullptr;
    // A button already in that state is not drawn again.
    if (view && IsSmallButtonSelected(view) != on) {
      // The flag lives on the view, not in the button object, so the button drawing on that view
      // has to be looked up and redrawn here.
      SetSmallButtonSelected(view, on);
      for (const auto& button : buttons)
        if (button->DrawingView() == view)
          button->Redraw();
    }
  } else if (impl) {
    impl->selectItem(command, on);
  }
}

void LToolBar::SetDropDownCommand(int command, int dropDownCommand) {
  if (impl)
    impl->setDropDownCommand(command, dropDownCommand);
}

bool LToolBar::GetDropDownItemRect(int command, int rect[4]) {
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (!window)
    return false;
  // Without a controller the call still returns true, with the edges of a default rectangle; only
  // a missing window gives false.
  const gfx::Rect bounds = impl ? impl->getDropDownItemBounds(command) : gfx::Rect();
  const double s = window->BackingScale();
  // Adding 0.5 before the cast rounds to the nearest pixel: 10.25 at scale 2 is 20.5 and becomes
  // 21.
  rect[0] = static_cast<int>(bounds.X() * s + 0.5);
  rect[1] = static_cast<int>(bounds.Y() * s + 0.5);
  rect[2] = static_cast<int>(bounds.MaxX() * s + 0.5);
  rect[3] = static_cast<int>(bounds.MaxY() * s + 0.5);
  return true;
}

void LToolBar::LayoutButtons() {
  if (!smallIcons || !window)
    return;
  appkit::View* container = window->GetControlView(containerId);
  if (!container)
    return;
  const double scale = window->BackingScale();
  int clientWidth = 0, clientHeight = 0;
  window->GetClientSizePixels(&clientWidth, &clientHeight);
  gfx::Rect frame = container->Frame();
  // The client width is in pixels and the frame in points, so it is divided by the scale; position
  // and height stay as they were.
  frame.size.width = clientWidth / scale;
  container->SetFrame(frame);
  // The buttons are placed in client pixels, as MoveControl takes them; the container's own frame
  // is in content points, which leave out a large toolbar above.
  int left = 0, top = 0, width = 0, containerHeight = 0;
  GetControlRect(window, containerId, &left, &top, &width, &containerHeight);
  // With characters 8 by 16 pixels and the default factors, a button is 20 wide and 19 high (18.72
  // rounded) and the gap is 20, so the buttons start at left + 20, left + 60 and so on.
  const int buttonWidth = Round(widthFactor * window->charWidthPixels);
  const int gap = Round(gapFactor * window->charWidthPixels);
  const int height = Round(heightFactor * window->charHeightPixels);
  int y = top;
  // Buttons are centred when there is room: a container 30 high with buttons 19 high moves y down
  // by 5. In a lower container they start at its top edge.
  if (containerHeight > height)
    y += (containerHeight - height) / 2;
  int x = left + gap;
  for (const ToolBarItem* record : items) {
    if (record->command == 0) {
      // This comes on top of the gap already added after the previous button: 6 more pixels when a
      // character is 8 wide.
      x += Round(0.75 * window->charWidthPixels);
      continue;
    }
    MoveControl(window, record->command, x, y, buttonWidth, height);
    x += gap + buttonWidth;
  }
}
