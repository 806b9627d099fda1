/*
 * Defines the main window's menu creation step, which does nothing here.
 */
#include "app/mainwindow/main_window.h"

void LMainWindow::CreateMainMenu() {}
