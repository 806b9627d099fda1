#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/messages/bubble_tips.h"
#include "gui/paint/paint_control.h"
#include "gui/window/window.h"

// "Orvanto Suite": the maker's other programs as tasks, by tab; starting a task runs its program,
// installing it first when it is missing. Openings, launches and the time spent in the dialog are
// counted in the settings group "SuiteUsage". Main thread.

inline constexpr int kSuiteTabsId = 101;
inline constexpr int kSuiteAllTasksId = 102;
inline constexpr int kSuiteFeaturedId = 103;
inline constexpr int kSuiteSearchTextId = 105;
inline constexpr int kSuiteSearchId = 106;
inline constexpr int kSuiteMoreSoftwareId = 108;
inline constexpr int kSuiteNewsletterId = 110;
inline constexpr int kSuiteLogoId = 113;
inline constexpr int kSuiteTabChangedCommand = 5012;
inline constexpr char kSuiteInstallFailedMessage[] =
    "Tarvel Transcription cannot launch the program required to perform the selected task. Please "
    "go to ";

// One of the maker's programs; `page` with a leading '+' lies on the second web host.
struct SuiteProgram {
  const char* key;
  const char* fullName;
  const char* setupName;
  const char* page;
  int32_t number;
  const char* description;
};

// One task: its tab, the key of its program and its text.
struct SuiteTask {
  const char* tab;
  const char* programKey;
  const char* text;
};

// The program rows and the task rows (the tabs in the order of their first use).
const std::vector<SuiteProgram>& SuitePrograms();
const std::vector<SuiteTask>& SuiteTasks();
// The row of `key` (case-insensitive), or null.
const SuiteProgram* FindSuiteProgram(const char* key);
// Whether the program of `key` is found in the applications folders.
bool IsSuiteProgramInstalled(const char* key);

// The tab names in table order; "Dictation" only while this product is installed.
std::vector<std::string> SuiteTabNames(bool productInstalled);
// Counts a task launch: "ar" (installed) or "ai", and the "SuiteUsage/Links/<n>" subgroup of
// (key, tab, text), made with lc 1 at the first free n, else its lc increased.
void RecordSuiteTaskUse(const char* key, const char* tab, const char* text, bool installed);
// The search page for the keywords (trimmed); empty when no keyword is left.
std::string SuiteSearchUrl(const char* keywords);
// The program's page "https://<host>/<page>/index.html?ref=orvantosuite".
std::string SuiteProgramPageUrl(const SuiteProgram& program);

class SuiteDialog;

// A pane of program groups with their tasks; the featured pane lists only the tasks.
class SuitePane : public LPaintControl {
 public:
  struct Item {
    const SuiteTask* task;
    const SuiteProgram* program;
  };
  struct Group {
    const SuiteProgram* program;
    bool installed;
    std::vector<Item> items;
  };
  // What lies at a point: a task (kind 1), a program (kind 2) or nothing (0).
  struct Hit {
    int kind = 0;
    const SuiteProgram* program = nullptr;
    const SuiteTask* task = nullptr;
  };

  SuitePane(SuiteDialog& dialog, bool featured) : dialog_(dialog), featured_(featured) {}
  void Clear() { groups.clear(); }
  // Finds or appends the program's group (installed tested now) and appends the task to it.
  void Add(const SuiteTask& task, const SuiteProgram& program);
  Hit HitTest(int x, int y) const;
  // The pane's rectangles of an entry, in pixels: kind 1 the task's line, 2 the program's button.
  bool EntryRect(const SuiteTask* task, const SuiteProgram* program, int rect[4]) const;
  void Paint(LPaintContext& context) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  std::vector<Group> groups;

 private:
  // Walks the layout; `visit` returns true to stop.
  template <typename Visit>
  void Layout(Visit visit) const;

  SuiteDialog& dialog_;
  bool featured_;
};

class SuiteDialog : public LWindow {
 public:
  // `initialTab` empty: the stored one; `allowOwnTasks` lists this product's own tasks.
  SuiteDialog(const char* initialTab, bool allowOwnTasks);
  ~SuiteDialog() override;

  void OnInit() override;
  void OnDestroy() override;
  bool CanOK() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void OnHelp(uint32_t command) override;
  // A pane entry was clicked: kind 1 runs the task, otherwise the program's page opens.
  void OnPaneClick(const SuitePane::Hit& hit);

  void FillTabs();
  void FillPanes();
  void AddTask(SuitePane& pane, size_t taskIndex);
  void RunTask(const SuitePane::Hit& item);
  bool RunExternalApp(const char* applicationPath);
  void OpenProgramPage(const SuiteProgram& program);
  void Search();
  // The name of the tab the tab list shows.
  std::string CurrentTab();

  SuitePane allTasks;
  SuitePane featured;

 private:
  std::string initialTab_;
  bool allowOwnTasks_;
  int64_t openedMs_ = 0;
  bool closing_ = false;
  BubbleTip searchTip_;
};

// The dialog shown by ShowSuiteDialog, or null.
SuiteDialog* ShownSuiteDialog();
// Counts the opening ("oi" with a parent, "oe" without), then builds, runs and destroys the
// dialog over `parent` on `initialTab` (null or empty: the stored tab).
void ShowSuiteDialog(LWindow* parent, const char* initialTab);
