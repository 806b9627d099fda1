/*
 * Alternates between waiting for a press and waiting for the release, taking one step at most per
 * look.
 */
#include "app/controllers/button_mask_learner.h"

void ButtonMaskLearner::Start(uint64_t count, uint64_t baseline) {
  masks_.assign(count, 0);
  baseline_ = baseline;
  index_ = 0;
  waitingForRelease_ = false;
}

bool ButtonMaskLearner::Look(uint64_t mask) {
  if (Complete())
    return false;
  if (waitingForRelease_) {
    if (mask != baseline_)
      return false;
    waitingForRelease_ = false;
    // Advancing here, not at the press, keeps index_ on the pressed button's mask until release.
    ++index_;
    return Complete();
  }
  if (mask == baseline_)
    return false;
  for (uint64_t earlier = 0; earlier < index_; ++earlier) {
    if (masks_[earlier] == mask)
      return false;
  }
  masks_[index_] = mask;
  waitingForRelease_ = true;
  return false;
}
