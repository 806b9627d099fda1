#pragma once

#include <cstdint>

#include "audio/playback/sound_devices.h"

// The pull-down operations of a dialog that the device fillers need, by control id. The window
// toolkit implements it for its dialogs; main thread only.
class LPullDownWindow {
 public:
  // Removes every item of the pull-down list `control`.
  virtual void PullDownDeleteAllItems(int32_t control) = 0;
  // Appends an item titled `title`; its index, 0xFFFFFFFF when refused.
  virtual uint32_t PullDownAddItem(int32_t control, const char* title) = 0;
  virtual void SelectPullDownItem(int32_t control, int32_t index) = 0;
  // The selected item's index; -1 when none is selected or there is no such control.
  virtual int32_t GetPullDownSelection(int32_t control) = 0;
  // Asks the control's view to draw again.
  virtual void RedrawControl(int32_t control) = 0;

 protected:
  ~LPullDownWindow() = default;
};

// Fills `control` with the names of the input devices that have one and selects `selected`.
void FillInputDeviceList(LPullDownWindow& window, int32_t control, int32_t selected);
// Fills `channelControl` with the channel names of the device selected in `deviceControl`
// ("Default" when it has none), selects the first and redraws the control.
void FillInputChannelList(LPullDownWindow& window, int32_t deviceControl, int32_t channelControl);
// Both lists for `device`, then selects its channel.
void FillInputDeviceLists(LPullDownWindow& window,
                          int32_t deviceControl,
                          int32_t channelControl,
                          LSoundRecordDevice device);
