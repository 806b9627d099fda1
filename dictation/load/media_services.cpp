/*
 * Holds one process-wide pointer to the media services and falls back to an implementation that
 * refuses video work while the pointer is null.
 */
#include "dictation/load/media_services.h"

#include <atomic>

namespace {

class NoMediaServices : public DictationMediaServices {
 public:
  bool IsVideoFile(const char*) override { return false; }
  // LoadVideoFile stops at this false with kComponentFailed, before it copies anything.
  bool EnsureFfmpeg(LWaitInterface*) override { return false; }
  bool OpenVideo(LWaitInterface*, const char*) override { return false; }
  bool HasPicture(const char*) override { return false; }
  bool HoldsNoSound(const char*) override { return false; }
  int Probe(LWaitInterface*, const char*) override { return 0; }
  int ExtractAudio(LWaitInterface*, const char*, const char*) override { return 2; }
};

NoMediaServices none;
std::atomic<DictationMediaServices*> installed{nullptr};

}  // namespace

DictationMediaServices& DictationMediaServices::Current() {
  // Read once, so the null test and the dereference use the same pointer even if Install runs in
  // between.
  DictationMediaServices* services = installed.load();
  return services ? *services : none;
}

void DictationMediaServices::Install(DictationMediaServices* services) {
  installed.store(services);
}
