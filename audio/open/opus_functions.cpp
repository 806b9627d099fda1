/*
 * Opens the component's Opus and Ogg libraries and fills one function pointer per name in the
 * entry point tables. The same tables declare the fields and drive the lookup, and their lengths
 * are checked at compile time against the component's contract.
 */
#include "audio/open/opus_functions.h"

#include "core/files/path.h"

// Each name expands to +1, so a table of three names would give 0 +1 +1 +1 = 3.
#define TARVEL_CODEC_COUNT(name) +1
static_assert(0 TARVEL_OPUS_ENTRY_POINTS(TARVEL_CODEC_COUNT) == kOpusEntryPointCount,
              "the table lists every entry point the Opus library must export");
static_assert(0 TARVEL_OGG_ENTRY_POINTS(TARVEL_CODEC_COUNT) == kOggEntryPointCount,
              "the table lists every entry point the Ogg library must export");
#undef TARVEL_CODEC_COUNT

namespace {

// Opens the component's library number `index` (as its contract lists them).
bool OpenLibrary(ComponentLibrary* library, const char* componentPath, size_t index) {
  const CodecComponentContract* contract =
      FindCodecComponentContract(OpusFunctions::kComponentName);
  if (!contract || index >= contract->libraryCount)
    return false;
  char path[kPathSize];
  return GetComponentLibraryPath(path, componentPath, contract->libraries[index].fileName) &&
         library->Open(path);
}

}  // namespace

bool OpusFunctions::Load(const char* componentPath) {
  loaded = false;
  if (!OpenLibrary(&opus_, componentPath, 0) || !OpenLibrary(&ogg_, componentPath, 1))
    return false;
  bool complete = true;
// The name serves as both field and exported symbol. A missing one clears complete, but the search
// goes on through the rest.
#define TARVEL_CODEC_FIND(library, name)                        \
  name = reinterpret_cast<decltype(name)>(library.Find(#name)); \
  complete = complete && name != nullptr;
#define TARVEL_OPUS_FIND(name) TARVEL_CODEC_FIND(opus_, name)
#define TARVEL_OGG_FIND(name) TARVEL_CODEC_FIND(ogg_, name)
  TARVEL_OPUS_ENTRY_POINTS(TARVEL_OPUS_FIND)
  TARVEL_OGG_ENTRY_POINTS(TARVEL_OGG_FIND)
#undef TARVEL_OGG_FIND
#undef TARVEL_OPUS_FIND
#undef TARVEL_CODEC_FIND
  loaded = complete;
  return loaded;
}
