/*
 * Holds one process-wide maker each for the controller manager and its options side. Both Make
 * functions return null until a maker is installed; installing again replaces the earlier one, and
 * null removes it.
 */
#include "controllers/manager/inp_dev_manager.h"

namespace {

LInpDevManager::Maker g_controllerManagerMaker = nullptr;
LControllerOptions::Maker g_controllerOptionsMaker = nullptr;

}  // namespace

void LInpDevManager::InstallMaker(Maker maker) {
  g_controllerManagerMaker = maker;
}

std::unique_ptr<LInpDevManager> LInpDevManager::Make() {
  return g_controllerManagerMaker ? g_controllerManagerMaker() : nullptr;
}

void LControllerOptions::InstallMaker(Maker maker) {
  g_controllerOptionsMaker = maker;
}

std::unique_ptr<LControllerOptions> LControllerOptions::Make(bool startWizard) {
  return g_controllerOptionsMaker ? g_controllerOptionsMaker(startWizard) : nullptr;
}
