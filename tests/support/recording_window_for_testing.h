#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gui/window/window.h"

namespace tarvel::test {

// A window object for tests: counts the contract calls it gets, records the commands, and runs
// optional hooks from OnInit, OnReady and OnCommand.
class RecordingWindow : public LWindow {
 public:
  void OnInit() override {
    ++initCount;
    if (onInit)
      onInit(*this);
  }
  void OnReady(uint32_t command) override {
    ++readyCount;
    LWindow::OnReady(command);
    if (onReady)
      onReady(*this);
  }
  void OnDestroy() override { ++destroyCount; }
  bool CanOK() override {
    ++canOkCount;
    return canOk ? canOk() : true;
  }
  bool CanCancel(uint32_t) override { return allowCancel; }
  void UpdateUI() override { ++updateCount; }
  void OnCommand(uint32_t command, uint64_t extra) override {
    commands.push_back(command);
    if (onCommand && onCommand(*this, command))
      return;
    LWindow::OnCommand(command, extra);
  }

  int initCount = 0, readyCount = 0, destroyCount = 0, canOkCount = 0, updateCount = 0;
  bool allowCancel = true;
  std::vector<uint32_t> commands;
  std::function<void(RecordingWindow&)> onInit;
  std::function<void(RecordingWindow&)> onReady;
  std::function<bool()> canOk;
  // True: the command was handled here (the default handling is skipped).
  std::function<bool(RecordingWindow&, uint32_t)> onCommand;
};

}  // namespace tarvel::test
