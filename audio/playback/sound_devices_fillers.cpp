/*
 * Fills a dialog's pull-down lists with input devices and their channels. A fill clears the list,
 * reads the hardware anew and adds items in the order found. The channel list depends on the
 * device list through the window alone: it asks which device item is selected, so the device
 * selection has to be made first.
 */
#include "audio/playback/sound_devices_fillers.h"

namespace {

constexpr char kDefaultChannelItem[] = "Default";

}  // namespace

void FillInputDeviceList(LPullDownWindow& window, int32_t control, int32_t selected) {
  window.PullDownDeleteAllItems(control);
  AudioDeviceList devices;
  ListAudioInputDevices(&devices);
  for (const AudioDeviceNode* device = devices.head; device; device = device->next) {
    if (!device->name.IsEmpty())
      window.PullDownAddItem(control, device->name);
  }
  window.SelectPullDownItem(control, selected);
}

void FillInputChannelList(LPullDownWindow& window, int32_t deviceControl, int32_t channelControl) {
  window.PullDownDeleteAllItems(channelControl);
  uint32_t added = 0;
  uint32_t id;
  // Without a selection the index is -1, the lookup fails and the list gets the single "Default"
  // item below.
  if (GetAudioInputDevice(window.GetPullDownSelection(deviceControl), &id, nullptr, nullptr)) {
    InputChannelList channels;
    ListInputChannels(id, &channels);
    for (const InputChannelNode* channel = channels.head; channel; channel = channel->next) {
      window.PullDownAddItem(channelControl, channel->name);
      ++added;
    }
  }
  if (added == 0)
    window.PullDownAddItem(channelControl, kDefaultChannelItem);
  window.SelectPullDownItem(channelControl, 0);
  window.RedrawControl(channelControl);
}

void FillInputDeviceLists(LPullDownWindow& window,
                          int32_t deviceControl,
                          int32_t channelControl,
                          LSoundRecordDevice device) {
  FillInputDeviceList(window, deviceControl, device.deviceIndex);
  FillInputChannelList(window, deviceControl, channelControl);
  // Overrides the first item, which FillInputChannelList has just selected.
  window.SelectPullDownItem(channelControl, device.firstChannel);
}
