/*
 * Builds the process-wide table of FFmpeg functions by opening the libraries in the component's
 * folder and filling each slot with either an adapter or the symbol found by dlsym. Instance
 * creates the table once under the mutex and publishes it only when loading has ended; later calls
 * read the pointer without locking. Load treats the start of the struct as an array of pointers,
 * so the order of its fields and the order of the rows here must agree. The same mutex guards the
 * count of open codecs. A lock callback is handed over only to an FFmpeg that still has a global
 * registration function.
 */
#include "video/ffmpeg/ffmpeg_library.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "audio/open/ffmpeg_media_interface.h"
#include "core/components/component_install.h"
#include "core/components/components.h"

std::recursive_mutex FfmpegLibraryMutex;
int32_t FfmpegOpenCodecCount = 0;

namespace {

// The longest stretch of a component path that is examined; buffers for the folder add one byte
// for the terminator.
constexpr size_t kPathBytes = 260;

// Null until the first Instance call finishes loading; written once, with FfmpegLibraryMutex held.
std::atomic<FfmpegLibrary*> g_instance{nullptr};

// Where each entry point is looked up; the 2.x names 5.1 dropped get our adapters instead.
struct EntrySource {
  ffmpeg::Library library;
  const char* name;
  // When set, this goes into the slot and the name is not looked up by Load; null means the
  // library's own symbol is used.
  void* adapter;
};

// Storing a function's address as void* is not guaranteed by standard C++, but POSIX needs it to
// work for dlsym.
template <typename F>
void* AsVoid(F function) {
  return reinterpret_cast<void*>(function);
}

const EntrySource* Entries() {
  using ffmpeg::kAvCodec;
  using ffmpeg::kAvFormat;
  using ffmpeg::kAvUtil;
  using ffmpeg::kSwResample;
  using ffmpeg::kSwScale;
  // Row i fills slot i, so the rows must follow the field order of FfmpegLibrary exactly. Two
  // swapped rows would still compile, and callers would then call a function through the wrong
  // signature.
  static const EntrySource entries[kFfmpegLibraryEntryCount] = {
      {kAvFormat, "av_read_frame", nullptr},
      {kAvFormat, "av_write_frame", nullptr},
      {kAvFormat, "av_interleaved_write_frame", nullptr},
      {kAvCodec, "avcodec_decode_video2", AsVoid(&FfmpegDecodeVideo2)},
      {kAvCodec, "avcodec_decode_audio3", AsVoid(&FfmpegDecodeAudio3)},
      {kAvCodec, "avcodec_alloc_frame", AsVoid(&FfmpegAllocFrame)},
      {kAvUtil, "av_freep", nullptr},
      {kAvUtil, "av_free", nullptr},
      {kAvFormat, "av_seek_frame", nullptr},
      {kAvCodec, "avcodec_flush_buffers", nullptr},
      {kAvUtil, "av_rescale", nullptr},
      {kAvUtil, "av_rescale_rnd", nullptr},
      {kAvCodec, "avcodec_get_frame_defaults", AsVoid(&FfmpegGetFrameDefaults)},
      {kAvCodec, "avcodec_free_frame", AsVoid(&FfmpegFreeFrame)},
      {kAvCodec, "avcodec_decode_audio4", AsVoid(&FfmpegDecodeAudio4)},
      {kSwResample, "swr_alloc", nullptr},
      {kSwResample, "swr_alloc_set_opts", nullptr},
      {kSwResample, "swr_init", nullptr},
      {kSwResample, "swr_free", nullptr},
      {kSwResample, "swr_convert", nullptr},
      {kAvUtil, "av_samples_alloc", nullptr},
      {kAvUtil, "av_samples_get_buffer_size", nullptr},
      {kAvUtil, "av_get_alt_sample_fmt", nullptr},
      {kAvUtil, "av_get_default_channel_layout", nullptr},
      {kAvUtil, "av_get_channel_layout_nb_channels", nullptr},
      {kAvCodec, "avcodec_encode_video2", AsVoid(&FfmpegEncodeVideo2)},
      {kAvUtil, "av_frame_get_best_effort_timestamp", AsVoid(&FfmpegFrameBestEffortTimestamp)},
      {kAvCodec, "av_copy_packet", AsVoid(&FfmpegCopyPacket)},
      {kAvCodec, "av_free_packet", AsVoid(&FfmpegFreePacket)},
      {kAvUtil, "av_frame_unref", nullptr},
      {kAvCodec, "avcodec_encode_video", AsVoid(&FfmpegEncodeVideo)},
      {kAvCodec, "avcodec_encode_audio", AsVoid(&FfmpegEncodeAudio)},
      {kAvCodec, "avcodec_encode_subtitle", nullptr},
      {kAvCodec, "avcodec_decode_subtitle2", nullptr},
      {kAvCodec, "avsubtitle_free", nullptr},
      {kSwScale, "sws_scale", nullptr},
      {kAvCodec, "avpicture_deinterlace", AsVoid(&FfmpegPictureDeinterlace)},
      {kAvCodec, "avpicture_fill", AsVoid(&FfmpegPictureFill)},
      {kAvCodec, "av_picture_copy", AsVoid(&FfmpegPictureCopy)},
      {kAvUtil, "av_fast_realloc", nullptr},
      {kAvUtil, "av_rescale_q", nullptr},
      {kAvCodec, "av_init_packet", nullptr},
      {kAvUtil, "av_set_int", AsVoid(&FfmpegSetInt)},
  };
  return entries;
}

// The entry points and then the handles as an array of pointers, in table order: they lead the
// struct.
void** EntrySlots(FfmpegLibrary* table) {
  return reinterpret_cast<void**>(table);
}

void* HandleOf(const ffmpeg::LibraryHandles& handles, ffmpeg::Library library) {
  return handles.Get(library);
}

}  // namespace

// Stops the build when a pointer is added before the handles without raising the count. It does
// not check the order of the entries.
static_assert(offsetof(FfmpegLibrary, avformat) == kFfmpegLibraryEntryCount * sizeof(void*),
              "the 43 entry points lead FfmpegLibrary");

void FfmpegComponentFolder(const char* path, char* folder) {
  // The largest separator index is therefore 259, so at most 260 bytes are written to the folder,
  // terminator included.
  const size_t length = strnlen(path, kPathBytes);
  size_t separator = 0;
  // Starting at 1 leaves a separator in first position unrecorded, so 0 can mean that none was
  // found. For "/usr/lib/a.so" the last hit is index 8, and the first 8 bytes give "/usr/lib".
  for (size_t i = 1; i < length; ++i)
    if (path[i] == '/' || path[i] == '\\')
      separator = i;
  if (separator == 0) {
    strcpy(folder, length > 0 && path[0] == '/' ? "/" : "");
    return;
  }
  memcpy(folder, path, separator);
  folder[separator] = '\0';
}

void FfmpegLibrary::Load(const char* componentPath) {
  // Step 1: every entry and handle null.
  void** slots = EntrySlots(this);
  // The defaulted constructor leaves these pointers uninitialised, so they must be cleared before
  // any early return below. The loop runs past the entries into the handles, which works because
  // the handles directly follow them.
  for (int i = 0; i < kFfmpegLibraryEntryCount + ffmpeg::kLibraryCount; ++i)
    slots[i] = nullptr;
  if (!componentPath)
    return;
  char folder[kPathBytes + 1];
  FfmpegComponentFolder(componentPath, folder);
  // A bare file name yields an empty folder, which is taken as the current directory.
  const ffmpeg::LibraryHandles handles = ffmpeg::OpenLibraries(*folder ? folder : ".");
  // The handles are stored before the check for required libraries, so LookUp can still use those
  // that opened when the entries stay null.
  avformat = handles.Get(ffmpeg::kAvFormat);
  avcodec = handles.Get(ffmpeg::kAvCodec);
  avutil = handles.Get(ffmpeg::kAvUtil);
  swscale = handles.Get(ffmpeg::kSwScale);
  swresample = handles.Get(ffmpeg::kSwResample);
  // Without the four required libraries nothing is filled; those that opened stay open.
  if (!handles.HasRequired())
    return;
  api.Fill(handles);
  const EntrySource* entries = Entries();
  for (int i = 0; i < kFfmpegLibraryEntryCount; ++i) {
    void* handle = HandleOf(handles, entries[i].library);
    // Reached with a null handle only for a library that is not required. Without libswresample,
    // slots 15 to 19 stay null and the other 38 are still filled. Adapters are skipped in the same
    // way when their library is absent.
    if (!handle)
      continue;
    slots[i] = entries[i].adapter ? entries[i].adapter : dlsym(handle, entries[i].name);
  }
  // FFmpeg 2.x needed its global registration and a lock manager; 5.1 has neither and needs
  // neither, so these lookups find nothing there.
  auto registerAll = reinterpret_cast<void (*)()>(dlsym(avformat, "av_register_all"));
  if (!registerAll)
    return;
  registerAll();
  using LockManager = int (*)(void**, int);
  auto lockManagerRegister =
      reinterpret_cast<int (*)(LockManager)>(dlsym(avcodec, "av_lockmgr_register"));
  if (lockManagerRegister)
    lockManagerRegister(&FfmpegLockManagerCallback);
}

FfmpegLibrary* FfmpegLibrary::Instance() {
  // The acquire pairs with the release store below: a thread that sees the pointer also sees all
  // the slots written by Load.
  FfmpegLibrary* table = g_instance.load(std::memory_order_acquire);
  if (table)
    return table;
  std::lock_guard<std::recursive_mutex> lock(FfmpegLibraryMutex);
  // Another thread may have created the table while this one waited for the mutex, so the pointer
  // is read again before a second table could be made.
  table = g_instance.load(std::memory_order_acquire);
  if (!table) {
    table = new FfmpegLibrary;  // never destroyed: its libraries stay mapped
    char path[kPathSize] = {};
    table->Load(GetComponentPath(path) ? path : nullptr);
    // Must come after Load, otherwise a thread on the lock-free path could use a half-filled
    // table.
    g_instance.store(table, std::memory_order_release);
  }
  return table;
}

bool FfmpegLibrary::GetComponentPath(char (&path)[kPathSize]) {
  // The leading :: is needed because the member of the same name hides the global function.
  return ::GetComponentPath(kFfmpegComponentName, path);
}

bool FfmpegLibrary::EnsureInstalled(char (&path)[kPathSize], LWindow* owner) {
  return RunInstallOnDemand(kFfmpegComponentName, path, owner);
}

std::unique_ptr<FfmpegLibrary> FfmpegLibrary::CreateForTesting(const char* componentPath) {
  std::unique_ptr<FfmpegLibrary> table(new FfmpegLibrary);
  table->Load(componentPath);
  return table;
}

// The handle is checked first, so even a name served by an adapter gives null when its library is
// not open. After that the adapter takes precedence over a symbol of the same name. Adapters are
// chosen by name alone; the library argument matters only for the handle.
void* FfmpegLibrary::LookUp(ffmpeg::Library library, const char* name) const {
  void* handle = nullptr;
  switch (library) {
    case ffmpeg::kAvFormat:
      handle = avformat;
      break;
    case ffmpeg::kAvCodec:
      handle = avcodec;
      break;
    case ffmpeg::kAvUtil:
      handle = avutil;
      break;
    case ffmpeg::kSwScale:
      handle = swscale;
      break;
    case ffmpeg::kSwResample:
      handle = swresample;
      break;
    default:
      break;
  }
  if (!handle)
    return nullptr;
  if (void* adapter = FfmpegRareAdapter(name))
    return adapter;
  return dlsym(handle, name);
}

// Reads the struct through the same pointer-array view that Load writes, stopping before the
// handles; each comparison adds 0 or 1.
int FfmpegLibrary::CountFilledEntries() const {
  int filled = 0;
  void* const* slots = reinterpret_cast<void* const*>(this);
  for (int i = 0; i < kFfmpegLibraryEntryCount; ++i)
    filled += slots[i] != nullptr;
  return filled;
}

// A closing caller passes a negative delta. The sum is not clamped, so additions and removals must
// balance.
void AddFfmpegOpenCodecs(int32_t delta) {
  std::lock_guard<std::recursive_mutex> lock(FfmpegLibraryMutex);
  FfmpegOpenCodecCount += delta;
}

int32_t GetFfmpegOpenCodecCount() {
  std::lock_guard<std::recursive_mutex> lock(FfmpegLibraryMutex);
  return FfmpegOpenCodecCount;
}

int FfmpegLockManagerCallback(void** slot, int operation) {
  switch (operation) {
    case 0: {  // create
      // Allocated on the heap because the caller keeps just the pointer in its slot between
      // operations. The attributes can be destroyed right after initialisation without affecting
      // the mutex.
      auto* mutex = static_cast<pthread_mutex_t*>(malloc(sizeof(pthread_mutex_t)));
      if (mutex) {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
      }
      *slot = mutex;
      break;
    }
    case 1:  // obtain
      pthread_mutex_lock(static_cast<pthread_mutex_t*>(*slot));
      break;
    case 2:  // release
      pthread_mutex_unlock(static_cast<pthread_mutex_t*>(*slot));
      break;
    case 3:  // destroy
      // Clearing the slot afterwards makes a second destroy a no-op instead of a double free.
      if (*slot) {
        pthread_mutex_destroy(static_cast<pthread_mutex_t*>(*slot));
        free(*slot);
        *slot = nullptr;
      }
      break;
    default:
      break;
  }
  return 0;
}
