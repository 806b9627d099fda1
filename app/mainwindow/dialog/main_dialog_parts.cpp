#include "app/mainwindow/dialog/main_dialog_parts.h"

namespace {

LInpDevManager::Maker g_controllerMaker = nullptr;
LTransferThreads* g_transferThreads = nullptr;

}  // namespace

void LInpDevManager::InstallMaker(Maker maker) {
  g_controllerMaker = maker;
}

std::unique_ptr<LInpDevManager> LInpDevManager::Make() {
  return g_controllerMaker ? g_controllerMaker() : nullptr;
}

void LTransferThreads::Install(LTransferThreads* threads) {
  g_transferThreads = threads;
}

LTransferThreads* LTransferThreads::Installed() {
  return g_transferThreads;
}
