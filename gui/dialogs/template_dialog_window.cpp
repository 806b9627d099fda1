/*
 * Hides the help button when there is no topic, lays out the controls from the corner whatever
 * offset is given, and opens help.
 */
#include "gui/dialogs/template_dialog_window.h"

#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/help/help_topics.h"

void LTemplateDialogWindow::ArrangeControls(int /*x*/, int /*y*/, int width, int height) {
  if (!helpTopic)
    ShowControl(this, static_cast<int>(kCommandHelp), false);
  LWindow::ArrangeControls(0, 0, width, height);
}

void LTemplateDialogWindow::OnHelp(uint32_t /*command*/) {
  OpenHelpTopic(this, helpTopic ? helpTopic : "index");
}
