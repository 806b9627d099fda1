/*
 * Ends a source's life when its last reference goes and builds the sources that deliver nothing:
 * the one shared by the process and those made from an error category and detail.
 */
#include "video/source/video_source_base.h"

void LVideoSourceBase::ReleaseReference() {
  // fetch_sub gives the count before the subtraction, so 1 means this call dropped the last
  // reference.
  if (refCount_.fetch_sub(1, std::memory_order_seq_cst) == 1)
    delete this;
}

LVideoSourceBase* LVideoSourceBase::GetNullSource() {
  // Made once, by whichever thread comes first, and never freed.
  static LVideoSourceBase* const shared = [] {
    auto* made = new LVideoErrorSource(LVideoErrorSource::NullTag{});
    int32_t expected = 0;
    made->refCount_.compare_exchange_strong(expected, 1024);
    return made;
  }();
  return shared;
}

LVideoErrorSource::LVideoErrorSource(int32_t category, int32_t detail) {
  // Detail 27 with category 0 thus gives 104, while 26 gives 130.
  const int32_t d = detail < 27 ? detail : 0;
  int32_t code = d;
  switch (category) {
    case 0:
      code = d + 104;
      break;
    case 1:
      code = d + 32;
      break;
    case 2:
      code = d + 80;
      break;
    case 3:
      code = d + 56;
      break;
    default:
      break;
  }
  error_ = static_cast<uint8_t>(code);
}

LVideoErrorSource::LVideoErrorSource(NullTag) {
  error_ = 1;
}

bool LVideoErrorSource::ReadFrame(LWaitInterface*, VideoFrame*, uint32_t) {
  return false;
}

bool LVideoErrorSource::Seek(int64_t) {
  return false;
}
