#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"
#include "gui/timers/timer_map.h"

// The "Incoming" page: the receive sources ("Incoming%d" sections, edited at once through the
// "Incoming Source Properties" dialog) and what happens when a new dictation arrives (special
// processing, a sound, a bubble tip, selecting it), and the user's decryption key. When the main
// window sent the user here for a Sync without sources ("Incoming"), a bubble tip explains how to
// add one. Main thread only.
class IncomingPage : public PreferencesPage, public LTimerMap {
 public:
  IncomingPage() : PreferencesPage("optionsin") {}

  // Lays out the special-processing block the split tests choose.
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Writes the special processing, then checks the arrival sound and writes the other options.
  bool CanOK() override;
  // The Sync hint's timer.
  void OnTimer(int32_t id) override;

 private:
  // The sources again from "Count" and the sections; arms the Sync hint when it is asked for.
  void FillList();
  void AddSource();
  void RemoveSelected();
  void EditSelected();
  void ChooseArrivalSound();
  void SaveSpecialProcessing();
};
