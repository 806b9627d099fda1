/*
 * Keeps the installed dialogs as a borrowed pointer, which is null until Install is called.
 */
#include "app/mainwindow/seams/dispatch_dialogs.h"

namespace {

DispatchDialogs* g_dispatchDialogs = nullptr;

}  // namespace

void DispatchDialogs::Install(DispatchDialogs* dialogs) {
  g_dispatchDialogs = dialogs;
}

DispatchDialogs* DispatchDialogs::Installed() {
  return g_dispatchDialogs;
}
