#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace appkit {

class Menu;
class MenuItem;

// How the next alert is answered.
struct AlertAnswer {
  int buttonIndex = 0;               // 0 for the first button
  std::optional<bool> suppression;   // the suppression box's state when the alert closes
  std::function<void()> whileShown;  // runs inside the alert's modal run, before the answer
};

// What an alert showed and how it ended.
struct AlertRecord {
  std::string title;  // the window's title
  std::string messageText;
  std::string informativeText;
  uint64_t style = 0;
  std::vector<std::string> buttons;
  bool showsSuppressionButton = false;
  std::string suppressionTitle;
  bool suppressionIn = false;
  bool suppressionOut = false;
  int response = 0;
  bool scripted = false;  // false: no answer was queued and the first button was taken
};

// How the next open or save panel is answered.
struct FilePanelAnswer {
  bool ok = false;
  std::vector<std::string> paths;
  std::function<void()> whileShown;
};

struct FilePanelRecord {
  bool isOpenPanel = false;
  std::string title;
  std::string message;
  std::string prompt;
  std::string directory;
  std::string nameFieldValue;
  std::vector<std::string> allowedFileTypes;
  bool canChooseFiles = false;
  bool canChooseDirectories = false;
  bool allowsMultipleSelection = false;
  bool canCreateDirectories = false;
  bool hasAccessoryView = false;
  int response = 0;
  std::vector<std::string> paths;
  bool scripted = false;  // false: no answer was queued and the panel was cancelled
};

// How the next pop-up menu is answered: the item to choose, or null to dismiss it; or shown and
// tracked from the events that follow (`track`).
struct MenuAnswer {
  std::function<MenuItem*(Menu&)> choose;
  bool track = false;

  // The first item (depth first, submenus included) with the title or tag.
  static MenuAnswer Title(std::string title);
  static MenuAnswer Tag(int64_t tag);
  static MenuAnswer Dismiss();
  // Shows the menu and tracks it from the queued events (headless: dismissed once they are used
  // up).
  static MenuAnswer Track();
};

struct MenuRecord {
  std::vector<std::string> titles;  // the top-level items; "-" for separators
  gfx::Point screenLocation;
  bool chose = false;
  std::string chosenTitle;
  bool scripted = false;  // false: no answer was queued and the menu was dismissed
};

// How the next colour panel is answered: the colour it closes with.
struct ColorAnswer {
  gfx::Color color;
  std::function<void()> whileShown;  // runs while the panel is up, before the answer
};

struct ColorRecord {
  gfx::Color initial;     // the panel's colour when it became key
  gfx::Color chosen;      // its colour when it closed
  bool scripted = false;  // false: no answer was queued and the panel closed as it was
};

// Headless answers to what would wait for a user: alerts, open and save panels, pop-up menus,
// the colour panel.
// Tests queue answers in advance; each modal question takes the next answer of its kind and
// leaves a record of what it showed, so tests can check texts and states afterwards. A question
// without a queued answer takes the safe way (first button, Cancel, dismiss). Main thread.
class ScriptedAnswers {
 public:
  static ScriptedAnswers& Get();

  void QueueAlertAnswer(AlertAnswer answer) { alertAnswers_.push_back(std::move(answer)); }
  void QueueFilePanelAnswer(FilePanelAnswer answer) { panelAnswers_.push_back(std::move(answer)); }
  void QueueMenuAnswer(MenuAnswer answer) { menuAnswers_.push_back(std::move(answer)); }
  void QueueColorAnswer(ColorAnswer answer) { colorAnswers_.push_back(std::move(answer)); }

  std::optional<AlertAnswer> TakeAlertAnswer();
  std::optional<FilePanelAnswer> TakeFilePanelAnswer();
  std::optional<MenuAnswer> TakeMenuAnswer();
  std::optional<ColorAnswer> TakeColorAnswer();

  void RecordAlert(AlertRecord record) { alerts_.push_back(std::move(record)); }
  void RecordFilePanel(FilePanelRecord record) { panels_.push_back(std::move(record)); }
  void RecordMenu(MenuRecord record) { menus_.push_back(std::move(record)); }
  void RecordColor(ColorRecord record) { colors_.push_back(record); }
  const std::vector<AlertRecord>& Alerts() const { return alerts_; }
  const std::vector<FilePanelRecord>& FilePanels() const { return panels_; }
  const std::vector<MenuRecord>& Menus() const { return menus_; }
  const std::vector<ColorRecord>& Colors() const { return colors_; }

  // Forgets queued answers and records.
  void Clear();

 private:
  std::deque<AlertAnswer> alertAnswers_;
  std::deque<FilePanelAnswer> panelAnswers_;
  std::deque<MenuAnswer> menuAnswers_;
  std::deque<ColorAnswer> colorAnswers_;
  std::vector<AlertRecord> alerts_;
  std::vector<FilePanelRecord> panels_;
  std::vector<MenuRecord> menus_;
  std::vector<ColorRecord> colors_;
};

}  // namespace appkit
