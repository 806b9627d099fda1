#include "platform/ffmpeg/ffmpeg_api.h"

#include <dlfcn.h>

namespace ffmpeg {

void Api::Fill(const LibraryHandles& handles) {
#define TARVEL_FFMPEG_LOOKUP(library, entry) \
  if (void* handle = handles.Get(library))   \
    entry = reinterpret_cast<decltype(entry)>(dlsym(handle, #entry));
  TARVEL_FFMPEG_ENTRY_POINTS(TARVEL_FFMPEG_LOOKUP)
#undef TARVEL_FFMPEG_LOOKUP
}

bool Api::IsComplete() const {
  bool complete = true;
#define TARVEL_FFMPEG_PRESENT(library, entry) complete = complete && entry != nullptr;
  TARVEL_FFMPEG_ENTRY_POINTS(TARVEL_FFMPEG_PRESENT)
#undef TARVEL_FFMPEG_PRESENT
  return complete;
}

const Api& SystemApi() {
  // A function-local static: built once, by whichever thread comes first, and never destroyed
  // (its libraries stay mapped for the process's life).
  static const Api* const api = [] {
    auto* made = new Api;
    made->Fill(OpenLibraries(nullptr));
    return made;
  }();
  return *api;
}

}  // namespace ffmpeg
