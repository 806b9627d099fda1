// Operations of the main window that the panes' part of the window fills in; until it lands they
// do nothing, so set-up and the pane updates can call them already.

#include "app/mainwindow/main_dialog.h"

void MainDialog::UpdatePlayerControls() {}

void MainDialog::SetPlayerTooltips() {}
