/*
 * Sends a right click on the header as the command kept under its secondary-click key, or else
 * passes the event to the base class.
 */
#include "gui/listview/list_view_header.h"

#include "gui/byid/command_keys.h"
#include "gui/commands/command_delivery.h"

LCocoaListViewHeader::LCocoaListViewHeader(const gfx::Rect& frame, LMacWindow* llibWindow)
    : appkit::TableHeaderView(frame), pWindow(llibWindow) {}

void LCocoaListViewHeader::RightMouseDown(const appkit::Event& event) {
  if (!SendCommandWithKey(*this, &kSecondaryClickKey, pWindow))
    appkit::TableHeaderView::RightMouseDown(event);
}
