/*
 * Keeps the one process-wide maker of transfer threads, a plain pointer that stays null until
 * Install.
 */
#include "app/mainwindow/dialog/main_dialog_parts.h"

namespace {

LTransferThreads* g_transferThreads = nullptr;

}  // namespace

void LTransferThreads::Install(LTransferThreads* threads) {
  g_transferThreads = threads;
}

LTransferThreads* LTransferThreads::Installed() {
  return g_transferThreads;
}
