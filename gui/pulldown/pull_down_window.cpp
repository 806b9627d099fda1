// LWindow's pull-down operations by id (the device fillers' LPullDownWindow).
#include <string_view>

#include "audio/playback/sound_devices.h"
#include "gui/byid/control_access.h"
#include "gui/pulldown/pull_down_list.h"
#include "gui/window/window.h"

namespace {

// The class name is compared before the static_cast, so an id that names another kind of control,
// or none, gives null instead of a wrongly typed pointer.
LCocoaPullDownListImpl* PullDownOf(LWindow* window, int32_t id) {
  appkit::View* view = window->GetControlView(id);
  return view && std::string_view(view->ClassName()) == "LCocoaPullDownListImpl"
             ? static_cast<LCocoaPullDownListImpl*>(view)
             : nullptr;
}

}  // namespace

void LWindow::PullDownDeleteAllItems(int32_t control) {
  if (LCocoaPullDownListImpl* list = PullDownOf(this, control))
    list->deleteAllItems();
}

uint32_t LWindow::PullDownAddItem(int32_t control, const char* title) {
  LCocoaPullDownListImpl* list = PullDownOf(this, control);
  return list ? list->addItem(title) : kPullDownNoItem;
}

// The leading :: is needed here: inside the member the plain name would find the member itself and
// hide the free function.
void LWindow::SelectPullDownItem(int32_t control, int32_t index) {
  ::SelectPullDownItem(this, control, index);
}

int32_t LWindow::GetPullDownSelection(int32_t control) {
  return ::GetPullDownSelection(this, control);
}

void LWindow::RedrawControl(int32_t control) {
  if (appkit::View* view = GetControlView(control))
    view->SetNeedsDisplay(true);
}

void LWindow::GetTwoSelections(int32_t firstControl, int32_t secondControl, LTwoSelections* out) {
  out->first = ::GetPullDownSelection(this, firstControl);
  out->second = ::GetPullDownSelection(this, secondControl);
  // The first selection is taken as the input device's index, so firstControl has to be the device
  // list. A device with 2 input channels sets the flag, one with 1 does not.
  out->multiChannel = CountInputChannels(out->first) > 1;
}
