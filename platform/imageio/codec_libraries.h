#pragma once

// libtiff, libheif and libraw, opened with dlopen on the first picture that needs one. Linked, they
// and the libraries they pull in (HEVC and AV1 codecs, colour management, OpenMP) would be mapped,
// relocated and initialised at every start of every program that can show a picture; libheif's
// start-up alone builds its decoder's tables. Each table holds the library's functions under their
// own names, so a call reads `tiff->TIFFClose(tif)`.
#include <libraw/libraw_types.h>
#include <tiffio.h>

#include <libheif/heif.h>

#include "platform/system/library_table.h"

// libraw's C entry points. Its own header pulls in its C++ allocator, which needs exceptions; the
// types header is plain C and these declarations are those of libraw.h.
extern "C" {
libraw_data_t* libraw_init(unsigned int flags);
int libraw_open_buffer(libraw_data_t* data, void* buffer, size_t size);
int libraw_unpack(libraw_data_t* data);
int libraw_dcraw_process(libraw_data_t* data);
libraw_processed_image_t* libraw_dcraw_make_mem_image(libraw_data_t* data, int* errc);
void libraw_dcraw_clear_mem(libraw_processed_image_t* image);
void libraw_close(libraw_data_t* data);
void libraw_recycle(libraw_data_t* data);
void libraw_set_progress_handler(libraw_data_t* data, progress_callback cb, void* context);
}

#define TARVEL_TIFF_FUNCTIONS(X)          \
  X(TIFFClientOpenExt)                    \
  X(TIFFClose)                            \
  X(TIFFDefaultStripSize)                 \
  X(TIFFGetField)                         \
  X(TIFFGetFieldDefaulted)                \
  X(TIFFIsTiled)                          \
  X(TIFFOpenOptionsAlloc)                 \
  X(TIFFOpenOptionsFree)                  \
  X(TIFFOpenOptionsSetErrorHandlerExtR)   \
  X(TIFFOpenOptionsSetMaxSingleMemAlloc)  \
  X(TIFFOpenOptionsSetWarningHandlerExtR) \
  X(TIFFReadRGBAImageOriented)            \
  X(TIFFReadScanline)                     \
  X(TIFFScanlineSize64)                   \
  X(TIFFSetField)                         \
  X(TIFFWriteDirectory)                   \
  X(TIFFWriteScanline)

#define TARVEL_HEIF_FUNCTIONS(X)                \
  X(heif_context_alloc)                         \
  X(heif_context_encode_image)                  \
  X(heif_context_free)                          \
  X(heif_context_get_encoder_for_format)        \
  X(heif_context_get_primary_image_handle)      \
  X(heif_context_read_from_memory_without_copy) \
  X(heif_context_set_maximum_image_size_limit)  \
  X(heif_context_write)                         \
  X(heif_decode_image)                          \
  X(heif_encoder_release)                       \
  X(heif_encoder_set_lossy_quality)             \
  X(heif_image_add_plane)                       \
  X(heif_image_create)                          \
  X(heif_image_get_height)                      \
  X(heif_image_get_plane)                       \
  X(heif_image_get_plane_readonly)              \
  X(heif_image_get_width)                       \
  X(heif_image_handle_get_height)               \
  X(heif_image_handle_get_width)                \
  X(heif_image_handle_release)                  \
  X(heif_image_release)

#define TARVEL_RAW_FUNCTIONS(X)  \
  X(libraw_close)                \
  X(libraw_dcraw_clear_mem)      \
  X(libraw_dcraw_make_mem_image) \
  X(libraw_dcraw_process)        \
  X(libraw_init)                 \
  X(libraw_open_buffer)          \
  X(libraw_recycle)              \
  X(libraw_set_progress_handler) \
  X(libraw_unpack)

namespace imageio {

struct TiffLibrary {
  TARVEL_TIFF_FUNCTIONS(TARVEL_LIBRARY_FUNCTION_MEMBER)
};

struct HeifLibrary {
  TARVEL_HEIF_FUNCTIONS(TARVEL_LIBRARY_FUNCTION_MEMBER)
};

struct RawLibrary {
  TARVEL_RAW_FUNCTIONS(TARVEL_LIBRARY_FUNCTION_MEMBER)
};

// The library's table, opened on the first call (any thread; libraries are never closed); null
// when it does not open or lacks one of the functions, and the caller then reads no such picture.
const TiffLibrary* Tiff();
const HeifLibrary* Heif();
const RawLibrary* Raw();

}  // namespace imageio
