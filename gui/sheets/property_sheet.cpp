/*
 * Runs a modal dialog that shows one settings page at a time in a tab view above a shared button
 * row. The native window exists from construction, so pages are built inside it before Create
 * starts the modal run, in which OnInit attaches the tab view and the buttons. The page sizes
 * computed while adding feed FitToPage. The selected page gets UI updates and help, while
 * readiness, validation and tear-down go through the tabs in order.
 */
#include "gui/sheets/property_sheet.h"

#include <algorithm>

#include "core/text/utf.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/button_row.h"
#include "gui/scroll/embedded_window.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

int RoundSheetLength(double value) {
  return static_cast<int>(value + 0.5);
}

// Room the tab of a label takes beside the label, in points.
constexpr int kTabLabelRoom = 24;
// The tab view's bezel draws this many points outside its content, left and right together.
constexpr double kTabViewSideRoom = 14;
// Standard button width before the button row applies its own minimum.
constexpr int kButtonWidth = 96;

}  // namespace

LPropertySheet::LPropertySheet() : tabView_(std::make_shared<LPropertyTabViewImpl>(this)) {
  CreateNativeWindow(1, 1, appkit::kWindowStyleTitled | appkit::kWindowStyleClosable,
                     /*isPanel=*/false, nullptr);
}

LPropertySheet::~LPropertySheet() {
  if (GetView() && IsViewAttached(GetView()) && !closing)
    Destroy();
}

void LPropertySheet::AddPage(LPropertyPage* page, const LDialogGenData& data, const char* label) {
  APPKIT_CHECK_MAIN_THREAD();
  CreateAsPage(page, data, this);
  // CreateAsPage reports failure only through the missing view, and such a page gets no tab. The
  // tab holds the outer view, which for a scrolling page is its scroll container.
  if (page && page->GetView())
    tabView_->addTab(label ? label : data.title, page->OuterView()->shared_from_this());
}

bool LPropertySheet::Create(appkit::View* ownerView, const char* title, int startTab) {
  APPKIT_CHECK_MAIN_THREAD();
  CopyUtf8Truncated(title_, title ? title : "", sizeof(title_));
  // Selected before the modal run, so that OnInit already finds the start page and fits the sheet
  // to it.
  tabView_->selectTab(startTab);
  LWindow* owner = ownerView ? static_cast<LWindow*>(WindowOfView(ownerView)) : nullptr;
  // The pages are tied to the window the sheet runs over, not to the sheet; without an owner view
  // the tie is cleared.
  for (int i = 0; i < tabView_->count(); ++i)
    SetOwnerWindow(tabView_->PageAtIndex(i), owner);
  return DoModal(owner, 2);
}

LPropertyPage* LPropertySheet::CurrentPage() const {
  return tabView_->CurrentPage();
}

void LPropertySheet::FitToPage(LPropertyPage* page) {
  if (!page)
    return;
  const double scale = BackingScale();
  const double cw = charWidthPixels, ch = charHeightPixels;
  int tabsW = 0;
  for (int i = 0; i < tabView_->count(); ++i) {
    const int label = static_cast<int>(tabView_->TabViewItemAtIndex(i)->SizeOfLabel());
    // Each tab is scaled and truncated by itself: at scale 2 a 60 point label takes 2 * (60 + 24)
    // = 168 pixels.
    tabsW += static_cast<int>(scale * (label + kTabLabelRoom));
  }
  const int contentW = std::max(tabsW, static_cast<int>(scale * page->pageWidth));
  const int m = RoundSheetLength(kButtonRowMarginCharHeights * ch);
  const int tabH = static_cast<int>(scale * page->pageHeight) + 4 * m;
  const int margin = RoundSheetLength(2 * cw);
  const int totalW = contentW + 2 * margin;
  const int totalH = RoundSheetLength(kButtonRowHeightCharHeights * ch) + 2 * m + tabH;
  const int sideRoom = static_cast<int>(kTabViewSideRoom * scale);
  // The tab view is wider than its content by the bezel and moves left by half of that: at scale 2
  // with a margin of 20, it starts at 20 - 14 = 6 and its content at 20.
  SetControlFrame(this, tabView_.get(), margin - sideRoom / 2, m / 2, sideRoom + contentW, tabH);
  LayoutButtonRow(this, -1, 0, 0, totalW, totalH);
  SetFrameFullScreenAware(this, totalW, totalH, /*animate=*/true);
  // The tab view has placed a scrolling page's container: its content follows.
  page->LayoutInContainer();
}

void LPropertySheet::OnInit() {
  if (window)
    window->SetStyleMask(window->StyleMask() & ~appkit::kWindowStyleClosable);
  SetTitle(title_);
  GetView()->AddSubview(tabView_);
  CreateOkButton(this, 0, 0, kButtonWidth, "OK");
  CreateCancelButton(this, 0, 0, kButtonWidth);
  CreateHelpButton(this, 0, 0);
  // Fits again even though a page was selected while adding, because the tab labels added since
  // then count towards the width.
  if (LPropertyPage* page = CurrentPage())
    FitToPage(page);
  else
    tabView_->SelectFirstTabViewItem();
}

void LPropertySheet::OnReady(uint32_t command) {
  for (int i = 0; i < tabView_->count(); ++i)
    if (LPropertyPage* page = tabView_->PageAtIndex(i))
      page->OnReady(command);
}

void LPropertySheet::OnDestroy() {
  for (int i = 0; i < tabView_->count(); ++i)
    if (LPropertyPage* page = tabView_->PageAtIndex(i))
      LEmbeddedWindow::Destroy(*page);
}

// Asks in tab order and stops at the first refusal, so later pages are not asked. A tab without a
// page also refuses, but without being selected.
bool LPropertySheet::CanOK() {
  for (int i = 0; i < tabView_->count(); ++i) {
    LPropertyPage* page = tabView_->PageAtIndex(i);
    if (!page)
      return false;
    if (page->visited && !page->CanOK()) {
      tabView_->selectTab(i);
      return false;
    }
  }
  return true;
}

void LPropertySheet::UpdateUI() {
  if (LPropertyPage* page = CurrentPage())
    page->UpdateUI();
}

void LPropertySheet::OnHelp(uint32_t command) {
  if (LPropertyPage* page = CurrentPage())
    page->OnHelp(command);
}
