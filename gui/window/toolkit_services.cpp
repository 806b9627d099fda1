/*
 * Keeps one process-wide pointer for each service and hands it back on request. Installing
 * replaces the earlier pointer, and installing null withdraws the service. Nothing here owns or
 * deletes a provider, so it must outlive its installation, and callers have to test the result for
 * null.
 */
#include "gui/window/toolkit_services.h"

namespace {
// These are constant-initialised, so a provider installed from another file's static constructor
// is not overwritten later.
LWindowHelpService* g_help = nullptr;
LWindowPlacementStore* g_placement = nullptr;
LPaintControlCommands* g_paintControls = nullptr;
LBubbleTips* g_bubbleTips = nullptr;
LFieldEditorMaker* g_fieldEditorMaker = nullptr;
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
void LBubbleTips::Install(LBubbleTips* tips) {
  g_bubbleTips = tips;
}
LBubbleTips* LBubbleTips::Installed() {
  return g_bubbleTips;
}
void LFieldEditorMaker::Install(LFieldEditorMaker* maker) {
  g_fieldEditorMaker = maker;
}
LFieldEditorMaker* LFieldEditorMaker::Installed() {
  return g_fieldEditorMaker;
}
