#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/images/gui_image.h"
#include "gui/menus/menu_holder.h"

class LCocoaToolbarImpl;
class LCustomToolBarSmallIconsBackgroundPainter;
class LSmallToolBarButton;
class LWindow;
struct LKeyToCommandMap;

// A window's toolbar, defined by a table of item records and shown in one of two forms chosen
// once at creation: the native form (an appkit toolbar on the window, driven by
// LCocoaToolbarImpl) or the small-icon form (a row of square paint-control buttons over a
// gradient inside a container control of the window). Either form sends an item's command to the
// window when it is clicked; every per-item operation takes the command and does nothing for an
// unknown one. The owner constructs it, fills settingsName and toolbarId, then calls one Create
// form once. Owned by its window object; main thread only.
class LToolBar {
 public:
  // One item record; tables of them are constant data of the calling windows. Types: 5 flexible
  // space, 6 separator, 3/8/11/17 split drop-down, 9/16/18 whole drop-down, 10/14/17/18 checked
  // look, 7/8/9/14 selectable, 2 left out of the signature; any other a plain button.
  struct ToolBarItem {
    uint8_t type = 0;
    int command = 0;             // 0 for spaces and separators
    int icon = 0;                // image resource id
    const char* name = nullptr;  // key text in the toolbar signature (may be null)
    const char* label = nullptr;
    const char* tooltip = nullptr;
    bool flag1 = false;
    bool ownsTooltip = false;  // the tooltip is the copy's own text (shortcut added)
    int16_t reservedShort = 0;
    uint8_t reservedByte = 0;
    bool reservedFlag = false;
  };

  LToolBar();
  virtual ~LToolBar();
  LToolBar(const LToolBar&) = delete;
  LToolBar& operator=(const LToolBar&) = delete;

  // --- Native form. Nothing when count is 0.
  virtual void Create(LWindow* window,
                      const ToolBarItem* records,
                      int count,
                      const LKeyToCommandMap* keys,
                      int keyCount);
  // Create with a flexible space and "Help" appended.
  virtual void CreateWithHelp(LWindow* window,
                              const ToolBarItem* records,
                              int count,
                              const LKeyToCommandMap* keys,
                              int keyCount);
  // Create with the main window's tail: flexible space, "Share" (drop-down 9303), "Orvanto
  // Suite", "Help"; fills `popup` with the share menu.
  void CreateMain(LWindow* window,
                  const ToolBarItem* records,
                  int count,
                  const LKeyToCommandMap* keys,
                  int keyCount);
  // --- Small-icon form: buttons as tall as the container, placed from its left edge.
  void CreateSmallButtons(LWindow* window,
                          int container,
                          const ToolBarItem* records,
                          int count,
                          int unused,
                          const LKeyToCommandMap* keys,
                          int keyCount);

  // Appends copies of the records; a tooltip gains " (<shortcut>)" when the key map holds the
  // record's command with a key that has a display text.
  void SetItems(const ToolBarItem* records, int count, const LKeyToCommandMap* keys, int keyCount);
  // Shows or hides the toolbar and stores ("ToolBarState", settingsName) = "1" / "0".
  void Show(bool show);
  void HideItem(int command, bool hide);
  void EnableItem(int command, bool enable);
  void SetItemLabel(int command, const char* text);
  void SetItemTooltip(int command, const char* text);
  void SelectItem(int command, bool on);
  void SetDropDownCommand(int command, int dropDownCommand);
  // The drop-down item's rectangle {left, top, right, bottom} in window pixels; false (and an
  // empty rectangle) when there is no window.
  bool GetDropDownItemRect(int command, int rect[4]);
  // Places the small-icon buttons across the container (small-icon form only).
  void LayoutButtons();
  // The signature check every Create form ends with: when the records' signature differs from
  // the one stored under ("ToolBar", settingsName), the toolbar's items are removed; the
  // signature is stored and the items are created.
  void CheckSignature();

  // The settings value the signature is stored in.
  static constexpr char kSettingsKey[] = "ToolBar";
  static constexpr char kStateKey[] = "ToolBarState";

  // --- Fields.
  float gapFactor = 2.5f;      // gap between small buttons, in character widths
  float widthFactor = 2.5f;    // small-button width, in character widths
  float heightFactor = 1.17f;  // small-button height, in character heights
  bool smallIcons = false;
  int containerId = 801;
  std::vector<std::unique_ptr<LSmallToolBarButton>> buttons;  // item order, no spaces
  bool drawBackground = true;
  std::unique_ptr<LCustomToolBarSmallIconsBackgroundPainter> background;
  LWindow* window = nullptr;
  std::vector<const ToolBarItem*> items;  // the copies, in table order
  char settingsName[260] = {0};
  char toolbarId[260] = {0};
  std::shared_ptr<LCocoaToolbarImpl> impl;
  LPopupMenu popup;
  LGuiImage images[4];

 private:
  // Stores the window, makes the controller and copies the records; false (and nothing done) for
  // an empty table.
  bool CreateNative(LWindow* owner,
                    const ToolBarItem* records,
                    int count,
                    const LKeyToCommandMap* keys,
                    int keyCount);

  std::vector<std::unique_ptr<ToolBarItem>> copies_;
  std::vector<std::unique_ptr<std::string>> tooltips_;  // the texts of owned tooltips
};

// The toolbar signature: the names of the records that are not type 2, joined by one blank
// (records without a name are skipped).
std::string ToolBarSignature(const std::vector<const LToolBar::ToolBarItem*>& records);
