/*
 * Holds one page's title and subtitle and builds the page's own view below them on demand. The
 * labels exist from construction, so their texts can be set long before the page is made.
 * initWizardPage then creates the page by one of two routes, gives the labels their frames and
 * adds the page view as a subview. Lengths are rounded to pixels first and then cut to whole
 * points.
 */
#include "gui/wizard/wizard_page_view_item.h"

#include <algorithm>

#include "gui/controls/text_field_additions.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_page.h"
#include "platform/graphics/font.h"

namespace {

int RoundItemLength(double value) {
  return static_cast<int>(value + 0.5);
}

// Pixels to points, truncated.
double Points(int pixels, double scale) {
  return static_cast<int>(pixels / scale);
}

// Below the title and subtitle the page starts this many points lower still.
constexpr double kPageTopGapPoints = 16;

}  // namespace

LWizardPageViewItemImpl::LWizardPageViewItemImpl(LWizardPage* page)
    : pWizardPage(page),
      title_(std::make_shared<LCocoaTextStaticImpl>(gfx::Rect(), page)),
      subtitle_(std::make_shared<LCocoaTextStaticImpl>(gfx::Rect(), page)) {
  // With y growing downwards, the smaller offsets used in initWizardPage put the title above the
  // subtitle and the page.
  SetFlipped(true);
  title_->SetFont(gfx::Font::BoldSystemFont(gfx::kSystemFontSize));
  subtitle_->SetFont(gfx::Font::SystemFont(gfx::kSmallSystemFontSize));
  AddSubview(title_);
  AddSubview(subtitle_);
}

void LWizardPageViewItemImpl::setTitle(const char* utf8) {
  LTextFieldAdditions::setStaticText(*title_, utf8);
}

void LWizardPageViewItemImpl::setSubtitle(const char* utf8) {
  LTextFieldAdditions::setStaticText(*subtitle_, utf8);
}

void LWizardPageViewItemImpl::initWizardPage() {
  // Null once the page has been deleted, because its destructor clears the pointer.
  LWizardPage* page = pWizardPage;
  LWizard* wizard = page ? page->wizard : nullptr;
  if (!wizard)
    return;
  // A page already in place is left alone, which makes repeated calls harmless; one whose view was
  // detached or is closing is built again.
  if (page->GetView() && page->GetView()->Superview() && !page->closing)
    return;
  const double scale = wizard->BackingScale();
  if (page->templateCopy) {
    LWindow::CreateAsPage(page, *page->templateCopy, wizard);
  } else {
    page->sheet = wizard;
    if (!page->CreatePageView(wizard))
      return;
    // Sized before OnInit so that it runs at the page's real size, then laid out again to take in
    // the controls it made.
    page->LayoutPageContent(page->width, page->height);
    page->OnInit();
    page->shown = true;
    page->LayoutPageContent(page->width, page->height);
    page->UpdateUI();
  }
  appkit::View* pageView = page->OuterView();
  if (!pageView)
    return;
  const double cw = wizard->charWidthPixels, ch = wizard->charHeightPixels;
  const double width = pageView->Frame().Width();
  // With ch = 32 and scale 2, 37.44 rounds to 37 pixels and is cut to 18 points. The title then
  // spans 8 to 26, the subtitle starts at 26, and the page starts at 50 + 16 = 66.
  const double lineHeight = Points(RoundItemLength(1.17 * ch), scale);
  title_->SetFrame(gfx::Rect(Points(RoundItemLength(2.5 * cw), scale),
                             Points(RoundItemLength(0.5 * ch), scale), width, lineHeight));
  subtitle_->SetFrame(gfx::Rect(Points(RoundItemLength(5 * cw), scale),
                                Points(RoundItemLength(1.67 * ch), scale), width, lineHeight));
  pageView->SetFrameOrigin(
      gfx::Point{0, static_cast<double>(
                        static_cast<int>(RoundItemLength(3.13 * ch) / scale + kPageTopGapPoints))});
  // shared_from_this requires the view to be owned by a shared_ptr already.
  AddSubview(pageView->shared_from_this());
}
