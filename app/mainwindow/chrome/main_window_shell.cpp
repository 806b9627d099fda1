/*
 * Holds the one shell pointer; Install replaces it and takes no ownership.
 */
#include "app/mainwindow/chrome/main_window_shell.h"

namespace {
LMainWindowShell* g_shell = nullptr;
}

void LMainWindowShell::Install(LMainWindowShell* shell) {
  g_shell = shell;
}

LMainWindowShell* LMainWindowShell::Installed() {
  return g_shell;
}
