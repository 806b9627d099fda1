/*
 * Implements the page's side of the wizard: it changes the wizard's shared buttons on the page's
 * behalf and prepares the view item that will hold the page. The button operations first check
 * WizardLive and do nothing without a live wizard. Those that change visibility then have the
 * wizard lay out its button row again. They act on the buttons alone and leave the page's show
 * flags as they were.
 */
#include "gui/wizard/wizard_page.h"

#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_page_view_item.h"

namespace {

constexpr int kPageBack = static_cast<int>(kCommandBack);
constexpr int kPageNext = static_cast<int>(kCommandOk);
constexpr int kPageFinish = static_cast<int>(kCommandFinish);
constexpr int kPageCancel = static_cast<int>(kCommandCancel);

}  // namespace

LWizardPage::LWizardPage() = default;

LWizardPage::~LWizardPage() {
  // The wizard's tab keeps the view item; it must not reach a deleted page.
  if (viewItem_)
    viewItem_->pWizardPage = nullptr;
}

void LWizardPage::GetPageRect(int rect[4]) {
  rect[0] = rect[1] = 0;
  if (Scrolls()) {
    // The scroll container's position is read but dropped, so the rectangle starts at zero either
    // way.
    int x = 0, y = 0;
    ScrollViewObject().GetFrame(&x, &y, &rect[2], &rect[3]);
    return;
  }
  GetClientSizePixels(&rect[2], &rect[3]);
}

bool LWizardPage::WizardLive() const {
  return wizard && wizard->IsLive();
}

// Uses wizard without a check, so callers must test WizardLive first.
void LWizardPage::Relayout() {
  wizard->LayoutButtons(0, 0, static_cast<int>(wizard->totalWidth),
                        static_cast<int>(wizard->totalHeight));
}

void LWizardPage::Close() {
  // Cancels the whole wizard, not just this page.
  if (WizardLive())
    PostCommandToWindow(wizard, kCommandCancel);
}

void LWizardPage::OnHelp(uint32_t command) {
  LMacWindow::OnHelp(command);
}

void LWizardPage::EnableBack(bool on) {
  if (!WizardLive())
    return;
  // The argument governs Back alone; Next is enabled in either case.
  EnableControl(wizard, kPageBack, on);
  EnableControl(wizard, kPageNext, true);
}

void LWizardPage::EnableBackAndNext(bool on) {
  if (!WizardLive())
    return;
  // Here the argument governs Next alone, and Back is enabled in either case.
  EnableControl(wizard, kPageBack, true);
  EnableControl(wizard, kPageNext, on);
}

void LWizardPage::ShowNext(bool on) {
  if (!WizardLive())
    return;
  ShowControl(wizard, kPageNext, on);
  Relayout();
}

void LWizardPage::ShowFinish(bool on) {
  if (!WizardLive())
    return;
  // Finish occupies the same frame as Next, so a page showing one should hide the other.
  ShowControl(wizard, kPageFinish, on);
  Relayout();
}

void LWizardPage::ShowCancel(bool on) {
  if (!WizardLive())
    return;
  ShowControl(wizard, kPageCancel, on);
  Relayout();
}

void LWizardPage::ShowFinishOnly() {
  if (!WizardLive())
    return;
  ShowControl(wizard, kPageFinish, true);
  EnableControl(wizard, kPageFinish, true);
  ShowControl(wizard, kPageBack, false);
  ShowControl(wizard, kPageNext, false);
  Relayout();
}

void LWizardPage::ShowButtonsDisabled() {
  if (!WizardLive())
    return;
  const struct {
    int id;
    bool shown;
  } buttons[] = {{kPageBack, showBack}, {kPageNext, showNext}, {kPageFinish, showFinish}};
  for (const auto& button : buttons) {
    ShowControl(wizard, button.id, button.shown);
    // A hidden button keeps its enabled state, and Cancel is not touched.
    if (button.shown)
      EnableControl(wizard, button.id, false);
  }
  Relayout();
}

void LWizardPage::OnDefaultButton() {
  if (!WizardLive())
    return;
  // Goes by the page's flags, not by which buttons are visible; Next wins when both are set.
  if (showNext)
    wizard->Next();
  else if (showFinish)
    wizard->Finish();
}

void LWizardPage::MakeViewItem() {
  viewItem_ = std::make_shared<LWizardPageViewItemImpl>(this);
}

void LWizardPage::CreateViewItem(const LDialogGenData& data, bool help) {
  showHelp = help;
  // Copied because the page is built only when first shown. A non-null copy is also what makes
  // initWizardPage build from the template instead of from width and height.
  templateCopy = std::make_unique<LDialogGenData>(data);
  width = static_cast<int>(data.width);
  height = static_cast<int>(data.height);
  MakeViewItem();
  showBack = showNext = true;
}
