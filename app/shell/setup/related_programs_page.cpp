/*
 * Lets the user tick related programs and installs the ticked ones. A RelatedRowsChoice lays out
 * the rows and turns ticks into bits of a shared mask; the wizard page and the stand-alone dialog
 * each own one and pass their check box commands to it. The mask then goes to
 * InstallRelatedPrograms(), which runs a second wizard whose page does the work. Confirming only
 * adds bits, so the dialog and the menu's wizard clear the mask first. Layout() has to run before
 * the choice's other methods, which look up controls in the window it stores.
 */
#include "app/shell/setup/related_programs_page.h"

#include "app/shell/process_setup.h"
#include "app/shell/program_arguments.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/wizard/wizard.h"

namespace {

constexpr char kIntroText[] =
    "These options are not required for Tarvel to function. They are optional extras that may "
    "complement Tarvel and provide additional functionality.\n\nSelect the tools you would like to "
    "use:";
constexpr char kDialogTitle[] = "Optional Extras for Tarvel";
constexpr char kInstallPageTitle[] = "Installing Related Programs";
constexpr char kInstallPageText[] =
    "Please wait while setup installs the selected related programs on your computer.";
// Row 0 starts at 114 and row 1 at 188. A description ends 36 + 34 = 70 below its row's top, which
// leaves 4 before the next row.
constexpr int kRowsTop = 114;
constexpr int kRowSpacing = 74;
constexpr int kLeft = 18;
constexpr int kTextLeft = 44;
constexpr int kTextWidth = 480;
constexpr int kInstalledPauseMs = 1500;

void AddCheckBox(LWindow* window, int id, const char* text, int x, int y, int width) {
  CreateButton(window, id, text, LButtonStyle{}, x, y, width, 21);
  if (LCocoaButtonImpl* box = AsButtonImpl(GetControlView(window, id)))
    box->setTypeCheckBox();
}

}  // namespace

// Position i numbers the control ids, while rows_[i] is the row's index in the table. If only
// table row 1 is offered, it gets check box 310 + 0, yet Confirm() sets bit 1.
void RelatedRowsChoice::Layout(LWindow* window, bool isAdmin) {
  window_ = window;
  count_ = RelatedRowsToOffer(isAdmin, rows_);
  const RelatedProgramRow* table = RelatedProgramsTable();
  CreateStaticText(window, kRelatedIntroId, kIntroText, LStaticTextFormat{}, kLeft, 10,
                   kTextWidth + kTextLeft - kLeft, 70);
  AddCheckBox(window, kRelatedSelectAllId, "Select all", kLeft, 84, 200);
  for (int i = 0; i < count_; ++i) {
    const RelatedProgramRow& row = table[rows_[i]];
    const int y = kRowsTop + kRowSpacing * i;
    AddCheckBox(window, kRelatedCheckBoxId + i, "", kLeft, y, 22);
    // A row already flagged as selected, for example by an earlier Confirm(), starts ticked.
    SetButtonCheck(window, kRelatedCheckBoxId + i, (row.flags & kRelatedRowSelected) != 0);
    CreateStaticText(window, kRelatedTitleId + i, row.title, LStaticTextFormat{}, kTextLeft, y,
                     kTextWidth, 18);
    CreateStaticText(window, kRelatedMakerId + i, "by Orvanto", LStaticTextFormat{}, kTextLeft,
                     y + 18, kTextWidth, 16);
    CreateStaticText(window, kRelatedDescriptionId + i, row.description, LStaticTextFormat{},
                     kTextLeft, y + 36, kTextWidth, 34);
  }
  // Rows may start ticked, so "Select all" is brought into line with them at once.
  OnRowToggled();
}

bool RelatedRowsChoice::AnyTicked() const {
  for (int i = 0; i < count_; ++i)
    if (IsButtonChecked(window_, kRelatedCheckBoxId + i))
      return true;
  return false;
}

bool RelatedRowsChoice::AllTicked() const {
  for (int i = 0; i < count_; ++i)
    if (!IsButtonChecked(window_, kRelatedCheckBoxId + i))
      return false;
  // With no rows the loop finds nothing unticked; the count keeps "Select all" from being ticked
  // then.
  return count_ > 0;
}

void RelatedRowsChoice::OnRowToggled() {
  SetButtonCheck(window_, kRelatedSelectAllId, AllTicked());
}

void RelatedRowsChoice::OnSelectAll() {
  const bool on = IsButtonChecked(window_, kRelatedSelectAllId);
  for (int i = 0; i < count_; ++i)
    SetButtonCheck(window_, kRelatedCheckBoxId + i, on);
}

void RelatedRowsChoice::UntickAll() {
  for (int i = 0; i < count_; ++i)
    SetButtonCheck(window_, kRelatedCheckBoxId + i, false);
  SetButtonCheck(window_, kRelatedSelectAllId, false);
}

// Starts from the present mask and adds to it; an unticked row's bit and flag are left as they
// were. From mask 0, ticking table rows 0 and 1 gives 1 | 2 = 3.
void RelatedRowsChoice::Confirm() {
  RelatedProgramRow* table = RelatedProgramsTable();
  uint32_t mask = RelatedProgramsMask();
  for (int i = 0; i < count_; ++i) {
    if (!IsButtonChecked(window_, kRelatedCheckBoxId + i))
      continue;
    mask |= 1u << rows_[i];
    table[rows_[i]].flags |= kRelatedRowSelected;
  }
  SetRelatedProgramsMask(mask);
}

void RelatedProgramsPage::OnInit() {
  choice_.Layout(this, IsAdminUser());
  CreatePushButton(this, kRelatedSkipId, choice_.Count() ? "Skip" : "Skip All", 400, 84, 120, 24);
}

void RelatedProgramsPage::OnPageActivate() {
  // Coming back to the page after "Skip" starts afresh; otherwise CanOK() would store 0 for a
  // later real choice.
  skipped = false;
  if (choice_.Count() == 0) {
    advancePending = true;  // nothing to choose: straight on
    return;
  }
  UpdateNext();
}

// Without rows nothing can be ticked, and UpdateNext() would disable the way on that
// OnPageActivate() asked for.
void RelatedProgramsPage::UpdateUI() {
  if (choice_.Count() > 0)
    UpdateNext();
}

void RelatedProgramsPage::UpdateNext() {
  const bool any = choice_.AnyTicked();
  EnableBackAndNext(any);
  // A page that ends the wizard leaves it through Finish, which follows Next.
  if (wizard && wizard->IsLive())
    EnableControl(wizard, static_cast<int>(kCommandFinish), any);
}

void RelatedProgramsPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kRelatedSelectAllId) {
    choice_.OnSelectAll();
    UpdateNext();
  } else if (command >= kRelatedCheckBoxId && command < kRelatedCheckBoxId + kMaxRelatedRows) {
    choice_.OnRowToggled();
    UpdateNext();
  } else if (command == kRelatedSkipId) {
    // Both steps have to come before Next(): leaving the page runs CanOK(), which reads `skipped`
    // and confirms whatever is still ticked.
    choice_.UntickAll();
    skipped = true;
    if (wizard)
      wizard->Next();
  } else {
    LWizardPage::OnCommand(command, extraDetail);
  }
}

// Never holds the user back; it is used as the moment to store the outcome.
bool RelatedProgramsPage::CanOK() {
  SetRelatedRuns(skipped ? 0 : -1);
  choice_.Confirm();
  return true;
}

void OptionalExtrasDialog::Run(appkit::View* parentView) {
  const bool tall = CountRelatedProgramsToOffer() >= kMaxRelatedRows;
  (void)DoModalWithDialogUnits(parentView, kRelatedPageWidthUnits,
                               (tall ? kRelatedPageTallHeightUnits : kRelatedPageHeightUnits) + 30);
  // Runs after the dialog has closed, so every way out except "No Thanks" ends with 0, "OK"
  // included.
  if (!noThanks)
    SetRelatedRuns(0);
}

void OptionalExtrasDialog::OnInit() {
  SetTitle(kDialogTitle);
  choice_.Layout(this, IsAdminUser());
  // The buttons sit 10 below the last row's slot: with two rows, 114 + 148 + 10 = 272.
  const int y = kRowsTop + kRowSpacing * choice_.Count() + 10;
  CreatePushButton(this, static_cast<int>(kAskMeLaterCommand), "Ask Me Later", kLeft, y, 130, 28);
  CreatePushButton(this, static_cast<int>(kNoThanksCommand), "No Thanks", 260, y, 120, 28);
  CreatePushButton(this, static_cast<int>(kCommandOk), "OK", 400, y, 120, 28);
}

void OptionalExtrasDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kNoThanksCommand) {
    SetRelatedRuns(-1);
    noThanks = true;
    EndDialog(static_cast<int>(kCommandCancel));
  } else if (command == kAskMeLaterCommand) {
    EndDialog(static_cast<int>(kCommandCancel));
  } else if (command == kRelatedSelectAllId) {
    choice_.OnSelectAll();
  } else if (command >= kRelatedCheckBoxId && command < kRelatedCheckBoxId + kMaxRelatedRows) {
    choice_.OnRowToggled();
  } else if (command == kCommandOk) {
    // Confirm() only adds bits, so bits from an earlier choice would otherwise be installed too.
    SetRelatedProgramsMask(0);
    choice_.Confirm();
    const uint32_t mask = RelatedProgramsMask();
    // The dialog is told to end before the install wizard opens its own window.
    EndDialog(static_cast<int>(kCommandOk));
    InstallRelatedPrograms(mask);
  } else {
    LWindow::OnCommand(command, extraDetail);
  }
}

void RelatedInstallPage::OnInit() {
  CreateStaticText(this, 40, kInstallPageText, LStaticTextFormat{}, kLeft, 10, 500, 40);
  CreateStaticText(this, static_cast<int>(kFirstLineId), "", LStaticTextFormat{}, kLeft, 60, 500,
                   18);
  CreateStaticText(this, static_cast<int>(kSecondLineId), "", LStaticTextFormat{}, kLeft, 82, 500,
                   18);
  CreateStaticText(this, static_cast<int>(kThirdLineId), "", LStaticTextFormat{}, kLeft, 104, 500,
                   18);
  CreateProgressBar(this, static_cast<int>(kProgressBarId), kLeft, 130, 500);
  // The base class's set-up comes last, when the text lines and the progress bar already exist.
  LWizardProgressPage::OnInit();
}

void RelatedInstallPage::Run() {
  if (ran_)
    return;
  // Set before the work starts, so a second call, even one made during the install, returns at
  // once.
  ran_ = true;
  ShowButtonsDisabled();
  // Only a true result earns the pause of one and a half seconds before the page moves on.
  if (InstallMaskedRelatedPrograms(this, mask_))
    (void)Sleep(kInstalledPauseMs);
  EnableBackAndNext(true);
  if (wizard && wizard->IsLive())
    wizard->Next();
}

void InstallRelatedPrograms(uint32_t mask) {
  if (mask == 0)
    return;
  // Wizard and page can live on the stack because Create() returns only when the modal wizard has
  // ended.
  LWizard wizard;
  RelatedInstallPage page(mask);
  wizard.AddPage(&page, kInstallPageTitle, "", kRelatedPageWidthUnits, kRelatedPageHeightUnits,
                 false);
  (void)wizard.Create(nullptr, kRelatedPageTitle);
}

void AddRelatedProgramsPage(LWizard* wizard, RelatedProgramsPage* page, int rows) {
  wizard->AddPage(page, kRelatedPageTitle, kRelatedPageSubtitle, kRelatedPageWidthUnits,
                  rows >= kMaxRelatedRows ? kRelatedPageTallHeightUnits : kRelatedPageHeightUnits,
                  false);
}

bool ShowRelatedProgramsWizard() {
  SetRelatedProgramsMask(0);
  const int rows = CountRelatedProgramsToOffer();
  if (rows == 0)
    return false;
  LWizard wizard;
  RelatedProgramsPage page;
  AddRelatedProgramsPage(&wizard, &page, rows);
  // "Skip" leaves the mask at 0, so no install wizard follows; the function still returns true,
  // since there was something to offer.
  if (wizard.Create(nullptr, kRelatedPageTitle) && RelatedProgramsMask() != 0)
    InstallRelatedPrograms(RelatedProgramsMask());
  return true;
}
