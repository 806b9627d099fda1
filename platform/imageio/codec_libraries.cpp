#include "platform/imageio/codec_libraries.h"

#include <libraw/libraw_version.h>

#include "platform/system/library_table.h"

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

}  // namespace

const TiffLibrary* Tiff() {
  static const TiffLibrary* const library =
      TARVEL_OPEN_LIBRARY_TABLE(TiffLibrary, kTiffFile, TARVEL_TIFF_FUNCTIONS);
  return library;
}

const HeifLibrary* Heif() {
  static const HeifLibrary* const library =
      TARVEL_OPEN_LIBRARY_TABLE(HeifLibrary, kHeifFile, TARVEL_HEIF_FUNCTIONS);
  return library;
}

const RawLibrary* Raw() {
  static const RawLibrary* const library =
      TARVEL_OPEN_LIBRARY_TABLE(RawLibrary, kRawFile, TARVEL_RAW_FUNCTIONS);
  return library;
}

}  // namespace imageio
