#include "gui/web/web_view_window.h"

#include "gui/byid/control_access.h"
#include "gui/keys/key_handler.h"

void LWebViewWindow::ArrangeControls(int x, int y, int width, int height) {
  int clientWidth = 0, clientHeight = 0;
  GetClientSizePixels(&clientWidth, &clientHeight);
  MoveControl(this, kWebViewControlId, 0, 0, clientWidth, clientHeight);
  LDialogWindow::ArrangeControls(x, y, width, height);
}

void LWebViewWindow::OnDestroy() {
  if (keyHandler)
    keyHandler->Detach();
  SetResizableHandler(nullptr);
  SavePlacement(Name().c_str());
}
