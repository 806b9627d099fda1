#pragma once

#include "core/files/path.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/ffmpeg/ffmpeg_api.h"
#include "video/ffmpeg/ffmpeg_adapters.h"

class LWindow;

// The process-wide table of the FFmpeg entry points the program calls often, over the libraries
// of the "ffmpeg24bx64" component (Debian's FFmpeg 5.1). The entries keep the FFmpeg 2.x
// signatures the program was written for; the sixteen that 5.1 no longer has are filled with our
// adapters (ffmpeg_adapters.h) over the current API. A null entry means the component, its library
// or the function is missing: the caller treats that one operation as failed.
//
// Pixel formats and codecs are passed as 5.1 values (AVPixelFormat, AVCodecID); callers translate
// the 2.x numbers they keep with AvPixelFormatFromFfmpeg2Number / AvCodecIdFromFfmpeg2Number.
struct FfmpegLibrary {
  // --- The 43 entry points, in this order ---
  int (*av_read_frame)(AVFormatContext*, AVPacket*);
  int (*av_write_frame)(AVFormatContext*, AVPacket*);
  int (*av_interleaved_write_frame)(AVFormatContext*, AVPacket*);
  int (*avcodec_decode_video2)(AVCodecContext*, AVFrame*, int*, const AVPacket*);
  int (*avcodec_decode_audio3)(AVCodecContext*, int16_t*, int*, AVPacket*);
  AVFrame* (*avcodec_alloc_frame)();
  void (*av_freep)(void*);
  void (*av_free)(void*);
  int (*av_seek_frame)(AVFormatContext*, int, int64_t, int);
  void (*avcodec_flush_buffers)(AVCodecContext*);
  int64_t (*av_rescale)(int64_t, int64_t, int64_t);
  int64_t (*av_rescale_rnd)(int64_t, int64_t, int64_t, AVRounding);
  void (*avcodec_get_frame_defaults)(AVFrame*);
  void (*avcodec_free_frame)(AVFrame**);
  int (*avcodec_decode_audio4)(AVCodecContext*, AVFrame*, int*, const AVPacket*);
  SwrContext* (*swr_alloc)();
  SwrContext* (*swr_alloc_set_opts)(SwrContext*,
                                    int64_t,
                                    AVSampleFormat,
                                    int,
                                    int64_t,
                                    AVSampleFormat,
                                    int,
                                    int,
                                    void*);
  int (*swr_init)(SwrContext*);
  void (*swr_free)(SwrContext**);
  int (*swr_convert)(SwrContext*, uint8_t**, int, const uint8_t**, int);
  int (*av_samples_alloc)(uint8_t**, int*, int, int, AVSampleFormat, int);
  int (*av_samples_get_buffer_size)(int*, int, int, AVSampleFormat, int);
  AVSampleFormat (*av_get_alt_sample_fmt)(AVSampleFormat, int);
  int64_t (*av_get_default_channel_layout)(int);
  int (*av_get_channel_layout_nb_channels)(uint64_t);
  int (*avcodec_encode_video2)(AVCodecContext*, AVPacket*, const AVFrame*, int*);
  int64_t (*av_frame_get_best_effort_timestamp)(const AVFrame*);
  int (*av_copy_packet)(AVPacket*, const AVPacket*);
  void (*av_free_packet)(AVPacket*);
  void (*av_frame_unref)(AVFrame*);
  int (*avcodec_encode_video)(AVCodecContext*, uint8_t*, int, const AVFrame*);
  int (*avcodec_encode_audio)(AVCodecContext*, uint8_t*, int, const short*);
  int (*avcodec_encode_subtitle)(AVCodecContext*, uint8_t*, int, const AVSubtitle*);
  int (*avcodec_decode_subtitle2)(AVCodecContext*, AVSubtitle*, int*, AVPacket*);
  void (*avsubtitle_free)(AVSubtitle*);
  int (*sws_scale)(SwsContext*,
                   const uint8_t* const[],
                   const int[],
                   int,
                   int,
                   uint8_t* const[],
                   const int[]);
  int (*avpicture_deinterlace)(FfmpegPicture*, const FfmpegPicture*, AVPixelFormat, int, int);
  int (*avpicture_fill)(FfmpegPicture*, const uint8_t*, AVPixelFormat, int, int);
  void (*av_picture_copy)(FfmpegPicture*, const FfmpegPicture*, AVPixelFormat, int, int);
  void* (*av_fast_realloc)(void*, unsigned*, size_t);
  int64_t (*av_rescale_q)(int64_t, AVRational, AVRational);
  void (*av_init_packet)(AVPacket*);
  const AVOption* (*av_set_int)(void*, const char*, int64_t);

  // --- The library handles, in this order (null: not open) ---
  void* avformat;
  void* avcodec;
  void* avutil;
  void* swscale;
  void* swresample;

  // The table of this process, loaded from the component on the first call of any thread; never
  // null afterwards (its entries may be). A table made while the component is missing stays empty
  // for the rest of the run.
  static FfmpegLibrary* Instance();

  // The path of the installed "ffmpeg24bx64" component into `path`; false when it is not
  // installed.
  [[nodiscard]] static bool GetComponentPath(char (&path)[kPathSize]);
  // The same, installing the component on demand with a progress window over `owner`.
  [[nodiscard]] static bool EnsureInstalled(char (&path)[kPathSize], LWindow* owner);

  // The loading steps on `componentPath` (null: the component is missing), as Instance runs them
  // on the component manager's answer; for tests of missing and foreign libraries.
  static std::unique_ptr<FfmpegLibrary> CreateForTesting(const char* componentPath);

  // A rarer entry point looked up by name in `library`'s handle at each use; null when the handle
  // is null or the name is missing. The 2.x names av_find_stream_info, av_close_input_file,
  // av_new_stream and avpicture_get_size answer our adapters (FfmpegRareAdapter).
  void* LookUp(ffmpeg::Library library, const char* name) const;

  // Counts the filled entry points (0 to 43).
  int CountFilledEntries() const;

  // The FFmpeg 5.1 entry points of the same libraries, for the adapters and for calls the 2.x
  // table has no slot for; all null when the table's entries are.
  ffmpeg::Api api;

 private:
  FfmpegLibrary() = default;
  void Load(const char* componentPath);
};

// The number of entry points of FfmpegLibrary.
inline constexpr int kFfmpegLibraryEntryCount = 43;

// Guards the creation of FfmpegLibrary and every change of FfmpegOpenCodecCount. Recursive.
extern std::recursive_mutex FfmpegLibraryMutex;

// Codec contexts open at this moment (decoders and encoders): whoever opens one with avcodec_open2
// adds 1, whoever closes one with a result of 0 or more takes 1 away, both under the mutex.
extern int32_t FfmpegOpenCodecCount;
void AddFfmpegOpenCodecs(int32_t delta);
int32_t GetFfmpegOpenCodecCount();

// The lock manager FFmpeg 2.x took (av_lockmgr_register): operations 0 create a recursive mutex in
// *slot, 1 lock, 2 unlock, 3 destroy; others do nothing. Always 0.
int FfmpegLockManagerCallback(void** slot, int operation);

// The folder of a component path: the text before its last '/' or '\' (first 260 bytes); "/" for
// a path whose only separator is its first character, "" without a separator.
void FfmpegComponentFolder(const char* path, char* folder);
