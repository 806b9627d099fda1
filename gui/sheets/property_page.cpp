/*
 * Passes the ending or closing of a page on to its owner window, falling back to the page's own
 * window behaviour without an owner.
 */
#include "gui/sheets/property_page.h"

#include "gui/commands/command_ids.h"

void LPropertyPage::EndDialog(int code) {
  if (sheet)
    sheet->EndDialog(code);
  else
    LWindow::EndDialog(code);
}

void LPropertyPage::Close() {
  if (sheet)
    sheet->EndDialog(static_cast<int>(kCommandCancel));
  else
    LWindow::Close();
}

void LPropertyPage::OnHelp(uint32_t command) {
  LMacWindow::OnHelp(command);
}

bool LPropertyPage::CreatePageView(LWindow* owner) {
  Create(owner);
  return GetView() != nullptr;
}
