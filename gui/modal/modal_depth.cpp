/*
 * Counts nested modal runs and switches the main menu's items only on the steps between 0 and 1,
 * so a nested run leaves the menu alone.
 */
#include "gui/modal/modal_depth.h"

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/check/check.h"

namespace {

int g_depth = 0;

void EnableMainMenu(bool enabled) {
  appkit::Menu* menu = appkit::Application::Shared().MainMenu();
  if (!menu)
    return;
  for (const auto& item : menu->Items())
    item->SetEnabled(enabled);
}

}  // namespace

int ModalDepth() {
  return g_depth;
}

bool IncreaseModalDepth() {
  APPKIT_CHECK_MAIN_THREAD();
  // The count is untouched here, so a false return must not be paired with DecreaseModalDepth.
  if (!appkit::Application::Shared().MainMenu())
    return false;
  if (++g_depth == 1)
    EnableMainMenu(false);
  return true;
}

void DecreaseModalDepth() {
  APPKIT_CHECK_MAIN_THREAD();
  TARVEL_CHECK(g_depth > 0);
  if (--g_depth == 0)
    EnableMainMenu(true);
}
