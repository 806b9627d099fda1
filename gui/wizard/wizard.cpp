/*
 * Runs a modal dialog of several pages: it collects the pages as tabs, sizes one window to fit the
 * largest and switches tabs as the buttons send commands. AddPage and AddPageScaled grow
 * largestWidth and largestHeight, Create turns these into the total size, and OnInit and
 * LayoutButtons place the views from them, so pages have to be added before Create. Button
 * commands arrive in OnCommand; Next and Finish let the current page refuse through
 * LeaveCurrentPage, while Back leaves it without asking. Layout is worked out in pixels, and the
 * window's content size is converted to points.
 */
#include "gui/wizard/wizard.h"

#include <algorithm>

#include "core/text/utf.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/scroll/embedded_window.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard_page.h"
#include "gui/wizard/wizard_page_view_item.h"
#include "gui/wizard/wizard_tab_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

int Round(double value) {
  return static_cast<int>(value + 0.5);
}

constexpr int kBack = static_cast<int>(kCommandBack);
constexpr int kNext = static_cast<int>(kCommandOk);
constexpr int kFinish = static_cast<int>(kCommandFinish);
constexpr int kCancel = static_cast<int>(kCommandCancel);
constexpr int kHelp = static_cast<int>(kCommandHelp);

// Height of the title and subtitle band above the pages, in character heights.
constexpr double kTitleBandCharHeights = 3.13;
// Buttons: Next, Finish and Back are at least this many character widths wide, Cancel at least
// this many points; the gap between them in character widths.
constexpr double kMinButtonCharWidths = 12;
constexpr double kMinCancelPoints = 96;
constexpr double kButtonGapCharWidths = 1.25;
constexpr int kCreatedButtonWidth = 96;
constexpr int kCreatedButtonHeight = 21;

}  // namespace

LWizard::LWizard() : tabView_(std::make_shared<LWizardTabViewImpl>()) {
  tabView_->setWizardDialog(this);
  CreateNativeWindow(1, 1, appkit::kWindowStyleTitled | appkit::kWindowStyleClosable,
                     /*isPanel=*/false, nullptr);
}

// Destroys a window that is still up here, while the overrides and tabView_ exist; once the base
// destructor runs, virtual calls no longer reach this class.
LWizard::~LWizard() {
  if (GetView() && IsViewAttached(GetView()) && !closing)
    Destroy();
}

bool LWizard::IsLive() const {
  return GetView() && IsViewAttached(GetView()) && !closing;
}

LWizardPage* LWizard::CurrentPage() const {
  return tabView_->getCurrentWizardPage();
}

// Both callers make the page's view item first, since it is used here without a null check. The
// tab shares ownership of the item, but the item gets only a plain pointer back to the tab view.
void LWizard::AddPageTab(LWizardPage* page, const char* title, const char* subtitle) {
  LWizardPageViewItemImpl* item = page->viewItem();
  item->setTitle(title);
  item->setSubtitle(subtitle);
  tabView_->addTab(nullptr, page->viewItemShared());
  item->setTabView(tabView_.get());
}

void LWizard::AddPage(LWizardPage* page,
                      const char* title,
                      const char* subtitle,
                      int width,
                      int height,
                      bool showHelp) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!page)
    return;
  const double scale = BackingScale();
  // At scale 2, a width of 200 becomes 2 * 2 * 200 = 800 pixels.
  const int w = static_cast<int>(scale * 2 * width);
  const int h = static_cast<int>(scale * 2 * height);
  page->wizard = this;
  page->showHelp = showHelp;
  page->width = w;
  page->height = h;
  page->MakeViewItem();
  page->showBack = page->showNext = true;
  AddPageTab(page, title, subtitle);
  largestWidth = std::max(largestWidth, w);
  largestHeight = std::max(largestHeight, h);
}

void LWizard::AddPageScaled(LWizardPage* page,
                            const LDialogGenData& data,
                            const char* title,
                            const char* subtitle,
                            bool showHelp) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!page)
    return;
  page->wizard = this;
  page->CreateViewItem(data, showHelp);
  AddPageTab(page, title, subtitle);
  const double scale = BackingScale();
  // The page itself keeps its template units; only the window's maximum is scaled, so a template
  // 300 wide counts as 600 pixels at scale 2.
  largestWidth = std::max(largestWidth, static_cast<int>(scale * data.width));
  largestHeight = std::max(largestHeight, static_cast<int>(scale * data.height));
}

bool LWizard::Create(appkit::View* ownerView, const char* title) {
  APPKIT_CHECK_MAIN_THREAD();
  // Kept in a member because OnInit is what applies it; a longer title is cut to fit the buffer.
  CopyUtf8Truncated(title_, title ? title : "", sizeof(title_));
  const double cw = charWidthPixels, ch = charHeightPixels;
  // One margin of two character widths on each side: with 10 pixel characters and a largest page
  // of 800, 2 * 20 + 800 = 840 pixels, or 420 points at scale 2.
  totalWidth = static_cast<uint32_t>(2 * Round(2 * cw) + largestWidth);
  // The six margins are one above the tab view, one inside its height, two between it and the
  // bottom separator, one from there to the buttons and one below them. OnInit and LayoutButtons
  // spend exactly these, so change all three together.
  totalHeight = static_cast<uint32_t>(Round(kButtonRowHeightCharHeights * ch) + largestHeight +
                                      Round(kTitleBandCharHeights * ch) +
                                      6 * Round(kButtonRowMarginCharHeights * ch));
  if (window) {
    const double scale = BackingScale();
    window->SetContentSize(gfx::Size{totalWidth / scale, totalHeight / scale});
  }
  LWindow* owner = ownerView ? static_cast<LWindow*>(WindowOfView(ownerView)) : nullptr;
  return DoModal(owner, 2);
}

void LWizard::OnInit() {
  const int n = tabView_->count();
  if (n > 0) {
    // The end pages override whatever flags they were given, while pages between keep theirs. A
    // single page gets Finish alone, without Back or Next.
    LWizardPage* last = tabView_->getPageOfIndex(n - 1);
    last->showBack = n > 1;
    last->showNext = false;
    last->showFinish = true;
    if (n > 1) {
      LWizardPage* first = tabView_->getPageOfIndex(0);
      first->showBack = false;
      first->showNext = true;
      first->showFinish = false;
    }
  }
  SetTitle(title_);
  GetView()->AddSubview(tabView_);
  const double cw = charWidthPixels, ch = charHeightPixels;
  const int m = Round(kButtonRowMarginCharHeights * ch);
  const int t = Round(kTitleBandCharHeights * ch);
  SetControlFrame(this, tabView_.get(), Round(2 * cw), m, largestWidth, largestHeight + t + m);

  const int lineHeight = Round(0.11 * ch);
  const int w = static_cast<int>(totalWidth);
  CreateSeparatorDefault(this, kWizardTopSeparatorId);
  CreateSeparatorDefault(this, kWizardBottomSeparatorId);
  // The tab view starts at m, so m + t is the lower edge of the title band.
  SetControlFrame(this, GetControlView(kWizardTopSeparatorId), 0, m + t, w, lineHeight);
  // This comes to 4 * m + largestHeight + t, one margin above the button row, whose top is at 5 *
  // m + largestHeight + t.
  SetControlFrame(this, GetControlView(kWizardBottomSeparatorId), 0,
                  3 * m + (largestHeight + t + m), w, lineHeight);

  // Positions and sizes are provisional until LayoutButtons runs below, which needs the buttons to
  // exist because it measures them.
  CreateOkButton(this, 0, 0, kCreatedButtonWidth, "Next");
  CreateCancelButton(this, 0, 0, kCreatedButtonWidth);
  CreateHelpButton(this, 0, 0);
  CreatePushButton(this, kBack, "Back", 0, 0, kCreatedButtonWidth, kCreatedButtonHeight);
  ShowControl(this, kBack, false);
  CreatePushButton(this, kFinish, "Finish", 0, 0, kCreatedButtonWidth, kCreatedButtonHeight);
  MakeDefaultPushButton(this, kFinish);
  LayoutButtons(0, 0, static_cast<int>(totalWidth), static_cast<int>(totalHeight));
}

// Example with 10 pixel characters, w = 1000, x = 0, scale 2 and short labels: the right edge is
// 980, Next takes 120 at 860, Back 120 at 860 - 13 - 120 = 727, and Cancel 192 at 727 - 13 - 192 =
// 522. Hidden buttons are placed too, so showing one later doesn't move the others.
void LWizard::LayoutButtons(int x, int y, int w, int h) {
  const double cw = charWidthPixels, ch = charHeightPixels;
  const int b = Round(kButtonRowHeightCharHeights * ch);
  const int margin = Round(2 * cw);
  int left = x + margin;
  int room = w - 2 * margin;
  const int rowTop = y + h - b - Round(kButtonRowMarginCharHeights * ch);
  // Help is a square as high as the row. Moving left and shrinking room by the same amount keeps
  // the right edge, and so the other buttons, in place.
  if (GetControlView(kHelp)) {
    MoveControl(this, kHelp, left, rowTop, b, b);
    left += b;
    room -= b;
  }
  const int right = left + room;
  const int minW = Round(kMinButtonCharWidths * cw);
  const int gap = Round(kButtonGapCharWidths * cw);
  // Next and Finish share one frame, wide enough for either label, so swapping them leaves Back
  // and Cancel where they are.
  const int nextW = std::max({GetButtonWidth(this, kNext), GetButtonWidth(this, kFinish), minW});
  const int nextX = right - nextW;
  MoveControl(this, kNext, nextX, rowTop, nextW, b);
  MoveControl(this, kFinish, nextX, rowTop, nextW, b);
  const int backW = std::max(GetButtonWidth(this, kBack), minW);
  const int backX = nextX - gap - backW;
  MoveControl(this, kBack, backX, rowTop, backW, b);
  const int cancelW =
      std::max(GetButtonWidth(this, kCancel), static_cast<int>(kMinCancelPoints * BackingScale()));
  MoveControl(this, kCancel, backX - gap - cancelW, rowTop, cancelW, b);
}

bool LWizard::LeaveCurrentPage(bool validate) {
  LWizardPage* page = CurrentPage();
  if (!page)
    return false;
  if (validate) {
    // Clearing the first responder lets a field being edited commit its value.
    if (window)
      window->MakeFirstResponder(nullptr);
    // Asked before anything is torn down, so a page that refuses stays active with its modal wait
    // still running.
    if (!page->CanOK())
      return false;
  }
  page->OnPageDeactivate();
  if (page->UsesModalWait())
    page->EndModalWait();
  return true;
}

void LWizard::Next() {
  // Read before LeaveCurrentPage, which calls into the page, so the search starts from the page
  // being left.
  const int current = tabView_->getCurrentTab();
  if (!LeaveCurrentPage(/*validate=*/true))
    return;
  // A null page marks the end of the tabs. Disabled pages are passed over, so if all later ones
  // are disabled the dialog ends here just as it does after the last page.
  for (int i = current + 1;; ++i) {
    LWizardPage* page = tabView_->getPageOfIndex(i);
    if (!page)
      break;
    if (page->IsPageEnabled()) {
      tabView_->selectTab(i);
      return;
    }
  }
  EndDialog(static_cast<int>(kCommandOk));
}

void LWizard::Finish() {
  if (LeaveCurrentPage(/*validate=*/true))
    EndDialog(static_cast<int>(kCommandOk));
}

void LWizard::Back() {
  const int current = tabView_->getCurrentTab();
  if (!LeaveCurrentPage(/*validate=*/false))
    return;
  for (int i = current - 1; i >= 0; --i) {
    LWizardPage* page = tabView_->getPageOfIndex(i);
    if (page && page->IsPageEnabled()) {
      tabView_->selectTab(i);
      return;
    }
  }
}

void LWizard::OnReady(uint32_t /*command*/) {
  // The first tab is selected without asking IsPageEnabled, unlike in Next and Back.
  tabView_->selectTab(0);
}

void LWizard::OnDestroy() {
  // Pages that were never shown have no view and are skipped, as are those already closing.
  for (int i = 0; i < tabView_->count(); ++i) {
    LWizardPage* page = tabView_->getPageOfIndex(i);
    if (page && page->GetView() && IsViewAttached(page->GetView()) && !page->closing)
      LEmbeddedWindow::Destroy(*page);
  }
}

// The page may refuse; with no current page, cancelling is allowed. Unlike LeaveCurrentPage, this
// ends the modal wait without calling OnPageDeactivate.
bool LWizard::CanCancel(uint32_t command) {
  LWizardPage* page = CurrentPage();
  if (!page)
    return true;
  if (!page->CanCancel(command))
    return false;
  if (page->UsesModalWait())
    page->EndModalWait();
  return true;
}

void LWizard::UpdateUI() {
  if (LWizardPage* page = CurrentPage())
    page->UpdateUI();
}

void LWizard::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kCommandBack:
      Back();
      break;
    case kCommandFinish:
      Finish();
      break;
    case kCommandOk:
      Next();
      break;
    default:
      LWindow::OnCommand(command, extraDetail);
      return;
  }
  // Next and Finish may have ended the dialog, so the window is checked again before the page is
  // updated.
  if (IsAlive() && IsWindowVisible())
    UpdateUI();
}

void LWizard::OnHelp(uint32_t command) {
  if (LWizardPage* page = CurrentPage())
    page->OnHelp(command);
}
