#pragma once

#include <cstdint>

#include "app/shell/setup/related_programs.h"
#include "gui/window/window.h"
#include "gui/wizard/wizard_page.h"
#include "gui/wizard/wizard_progress_page.h"

// The windows of the related programs: the set-up wizard's page, the stand-alone "Optional
// Extras" dialog (both share one layout and one way of choosing), and the install page of the
// "-installrelated" mode. Main thread only.

inline constexpr int kRelatedIntroId = 101;
inline constexpr int kRelatedSelectAllId = 103;
inline constexpr int kRelatedSkipId = 104;
inline constexpr int kRelatedCheckBoxId = 310;
inline constexpr int kRelatedTitleId = 330;
inline constexpr int kRelatedDescriptionId = 350;
inline constexpr int kRelatedMakerId = 390;
inline constexpr uint32_t kAskMeLaterCommand = 123;
inline constexpr uint32_t kNoThanksCommand = 124;
inline constexpr char kRelatedPageTitle[] = "Optional Programs and Extras";
inline constexpr char kRelatedPageSubtitle[] = "Optional useful programs and utilities";
// Said from the menu when no related program is left to offer.
inline constexpr char kNoRelatedProgramsText[] =
    "No optional programs or extras are available for download.";
inline constexpr int kRelatedPageWidthUnits = 325;
inline constexpr int kRelatedPageHeightUnits = 176;
inline constexpr int kRelatedPageTallHeightUnits = 202;

// The rows that a page or dialog offers and the user's choice among them.
class RelatedRowsChoice {
 public:
  // Takes the rows to offer for the running user and lays them out in `window`: the intro text,
  // "Select all" and, for each row, its check box, title, maker line and description.
  void Layout(LWindow* window, bool isAdmin);
  int Count() const { return count_; }
  int Row(int i) const { return rows_[i]; }
  // Whether at least one, or every, shown row is ticked.
  bool AnyTicked() const;
  bool AllTicked() const;
  // A row's box changed: "Select all" follows whether every row is ticked.
  void OnRowToggled();
  // "Select all" ticks or unticks every row.
  void OnSelectAll();
  void UntickAll();
  // Sets the mask bit and the selected flag of every ticked row.
  void Confirm();

 private:
  LWindow* window_ = nullptr;
  int rows_[kMaxRelatedRows] = {};
  int count_ = 0;
};

// The set-up wizard's page "Optional Programs and Extras". Leaving it with Next stores
// "RelatedRuns" -1 and the mask of the ticked rows; "Skip" unticks everything, stores 0 and moves
// on.
class RelatedProgramsPage : public LWizardPage {
 public:
  void OnInit() override;
  void OnPageActivate() override;
  // Next (and Finish) are enabled only while a row is ticked.
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  bool CanOK() override;

  const RelatedRowsChoice& choice() const { return choice_; }
  bool skipped = false;

 private:
  void UpdateNext();
  RelatedRowsChoice choice_;
};

// The stand-alone dialog "Optional Extras for Tarvel": "No Thanks" stores "RelatedRuns" -1, any
// other close 0; "OK" confirms as the page does and installs the ticked rows.
class OptionalExtrasDialog : public LWindow {
 public:
  // Runs the dialog over `parentView` (may be null).
  void Run(appkit::View* parentView);
  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;

  bool noThanks = false;

 private:
  RelatedRowsChoice choice_;
};

// The page "Installing Related Programs": installs the rows of its mask when shown, then moves on.
class RelatedInstallPage : public LWizardProgressPage {
 public:
  explicit RelatedInstallPage(uint32_t mask) : mask_(mask) {}
  void OnInit() override;
  void Run() override;

 private:
  uint32_t mask_;
  bool ran_ = false;
};

class LWizard;
// Adds the page to the wizard, sized for `rows` rows.
void AddRelatedProgramsPage(LWizard* wizard, RelatedProgramsPage* page, int rows);

// The menu's road: clears the mask and, when a row is left to offer, runs the wizard with the page
// and then the install page; false when there was nothing to offer.
bool ShowRelatedProgramsWizard();
