#include "gui/window/toolkit_services.h"

namespace {
LWindowHelpService* g_help = nullptr;
LWindowPlacementStore* g_placement = nullptr;
LPaintControlCommands* g_paintControls = nullptr;
}  // namespace

void LWindowHelpService::Install(LWindowHelpService* service) {
  g_help = service;
}
LWindowHelpService* LWindowHelpService::Installed() {
  return g_help;
}
void LWindowPlacementStore::Install(LWindowPlacementStore* store) {
  g_placement = store;
}
LWindowPlacementStore* LWindowPlacementStore::Installed() {
  return g_placement;
}
void LPaintControlCommands::Install(LPaintControlCommands* commands) {
  g_paintControls = commands;
}
LPaintControlCommands* LPaintControlCommands::Installed() {
  return g_paintControls;
}
