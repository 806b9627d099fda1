#include "platform/imageio/codec_libraries.h"

#include <dlfcn.h>

#include <libraw/libraw_version.h>

namespace imageio {
namespace {

#define TARVEL_SONAME(name, major) "lib" name ".so." #major
#define TARVEL_SONAME_OF(name, major) TARVEL_SONAME(name, major)

// The sonames of the libraries the headers describe: libtiff 4.5 and libheif 1 do not say theirs;
// libraw's is its interface number (the age would be subtracted).
static_assert(LIBRAW_SHLIB_AGE == 0);
constexpr char kTiffFile[] = "libtiff.so.6";
constexpr char kHeifFile[] = "libheif.so.1";
constexpr char kRawFile[] = TARVEL_SONAME_OF("raw", LIBRAW_SHLIB_CURRENT);

#undef TARVEL_SONAME_OF
#undef TARVEL_SONAME

// Opens `file` and fills `table` by name; null (the library closed again) when it does not open or
// lacks a function.
template <typename Table, typename Fill>
const Table* Open(const char* file, Fill fill) {
  void* handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  static Table table;
  if (!fill(handle, table)) {
    dlclose(handle);
    return nullptr;
  }
  return &table;
}

// Looks `name` up into `slot`; false when the library lacks it.
template <typename Function>
bool Find(void* handle, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(handle, name));
  return slot != nullptr;
}

#define TARVEL_FIND(name) ok = Find(handle, #name, table.name) && ok;

}  // namespace

const TiffLibrary* Tiff() {
  static const TiffLibrary* const library =
      Open<TiffLibrary>(kTiffFile, [](void* handle, TiffLibrary& table) {
        bool ok = true;
        TARVEL_TIFF_FUNCTIONS(TARVEL_FIND)
        return ok;
      });
  return library;
}

const HeifLibrary* Heif() {
  static const HeifLibrary* const library =
      Open<HeifLibrary>(kHeifFile, [](void* handle, HeifLibrary& table) {
        bool ok = true;
        TARVEL_HEIF_FUNCTIONS(TARVEL_FIND)
        return ok;
      });
  return library;
}

const RawLibrary* Raw() {
  static const RawLibrary* const library =
      Open<RawLibrary>(kRawFile, [](void* handle, RawLibrary& table) {
        bool ok = true;
        TARVEL_RAW_FUNCTIONS(TARVEL_FIND)
        return ok;
      });
  return library;
}

#undef TARVEL_FIND

}  // namespace imageio
