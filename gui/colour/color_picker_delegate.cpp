/*
 * Takes the panel's colour before it stops the modal run, so the choice is in place once the run
 * returns; with a null panel none is recorded.
 */
#include "gui/colour/color_picker_delegate.h"

#include <utility>

#include "platform/appkit/application.h"
#include "platform/appkit/color_panel.h"

LCocoaColorPickerDelegate::LCocoaColorPickerDelegate(std::shared_ptr<appkit::ColorPanel> panel)
    : panel_(std::move(panel)) {}

bool LCocoaColorPickerDelegate::WindowShouldClose(appkit::Window&) {
  closed_ = true;
  if (panel_)
    chosen_ = panel_->GetColor();
  appkit::Application::Shared().StopModal();
  return true;
}
