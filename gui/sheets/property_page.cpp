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

bool LPropertyPage::CreatePageView(LWindow* owner) {
  return CreateEmbeddedView(nullptr, owner, /*horizontalScroller=*/false,
                            /*verticalScroller=*/false) != nullptr;
}
