#pragma once

#include <cstdint>
#include <vector>

// Learns which report mask each button of a controller produces: the user presses the buttons in
// index order, releasing all of them between presses. A mask seen at rest (the baseline) or one
// already learned for an earlier button is not taken. Fed from the detection page's timer; main
// thread only.
class ButtonMaskLearner {
 public:
  // Starts again for `count` buttons against the mask at rest.
  void Start(uint64_t count, uint64_t baseline);
  // One look at the device's mask; true when this look completed the last button.
  bool Look(uint64_t mask);

  bool Complete() const { return index_ >= masks_.size(); }
  bool WaitingForRelease() const { return waitingForRelease_; }
  // The button being learned.
  uint64_t Index() const { return index_; }
  uint64_t Baseline() const { return baseline_; }
  const std::vector<uint64_t>& Masks() const { return masks_; }

 private:
  std::vector<uint64_t> masks_;
  uint64_t baseline_ = 0;
  uint64_t index_ = 0;
  bool waitingForRelease_ = false;
};
