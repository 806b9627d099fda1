/*
 * Fills the table of LAME entry points from a dynamic library, either completely or not at all.
 * The entry-point list macro drives both the lookups and the compile-time count.
 */
#include "audio/codecs/lame_functions.h"

#include "core/components/components.h"
#include "core/files/path.h"

bool LameFunctions::Load(const char* path) {
  *this = LameFunctions();
  auto opened = std::make_unique<ComponentLibrary>();
  if (!opened->Open(path))
    return false;
  bool complete = true;
#define TARVEL_LAME_FIND(name)                                  \
  name = reinterpret_cast<decltype(name)>(opened->Find(#name)); \
  complete = complete && name != nullptr;
  TARVEL_LAME_ENTRY_POINTS(TARVEL_LAME_FIND)
#undef TARVEL_LAME_FIND
  if (!complete) {
    *this = LameFunctions();
    return false;
  }
  // The table keeps the library open for as long as its function pointers may be called.
  library = std::move(opened);
  loaded = true;
  return true;
}

bool LameFunctions::LoadComponent() {
  char path[kPathSize];
  if (!GetComponentPath(kComponentName, path))
    return false;
  return Load(path);
}

#define TARVEL_LAME_COUNT(name) +1
// Each entry adds +1, so the sum is the length of the list.
static_assert(0 TARVEL_LAME_ENTRY_POINTS(TARVEL_LAME_COUNT) == kLameEntryPointCount,
              "the table lists every entry point the component must export");
#undef TARVEL_LAME_COUNT
