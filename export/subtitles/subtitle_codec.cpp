/*
 * Builds an FFmpeg subtitle encoder context and tears it down again. Opening picks the codec by
 * kind, copies a script header into the context, fills in timing and picture size, then opens the
 * codec under FfmpegLibraryMutex. Closing takes the same mutex, so the shared count of open codecs
 * changes together with the codecs. An opened context must go back through CloseSubtitleCodec, or
 * the count stays one too high.
 */
#include "export/subtitles/subtitle_codec.h"

#include <cstring>
#include <mutex>

#include "export/subtitles/subtitle_tracks.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

// The minimal script header of a text track that brings none.
constexpr char kDefaultSsaHeader[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n"
    "\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
    "Text\r\n";

}  // namespace

AVCodecContext* OpenSubtitleCodec(int32_t kind,
                                  const std::string& header,
                                  int32_t width,
                                  int32_t height) {
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  if (!api.avcodec_find_encoder || !api.avcodec_alloc_context3 || !api.avcodec_open2)
    return nullptr;
  const AVCodecID id = kind == kSubtitleSsa    ? AV_CODEC_ID_ASS
                       : kind == kSubtitleText ? AV_CODEC_ID_TEXT
                                               : AV_CODEC_ID_DVD_SUBTITLE;
  const AVCodec* codec = api.avcodec_find_encoder(id);
  AVCodecContext* context = codec ? api.avcodec_alloc_context3(codec) : nullptr;
  if (!context)
    return nullptr;
  // The two arms differ in type, so the conditional yields a temporary string, which the const
  // reference keeps alive to the end of the function.
  const std::string& text =
      header.empty() && kind != kSubtitleBitmap ? std::string(kDefaultSsaHeader) : header;
  if (!text.empty()) {
    // FFmpeg frees this block along with the context, so it must come from FFmpeg's allocator. The
    // extra byte holds the terminating zero, which the stored size leaves out.
    context->subtitle_header = static_cast<uint8_t*>(api.av_malloc(text.size() + 1));
    if (!context->subtitle_header) {
      api.avcodec_free_context(&context);
      return nullptr;
    }
    memcpy(context->subtitle_header, text.c_str(), text.size() + 1);
    context->subtitle_header_size = int(text.size());
  }
  context->codec_type = AVMEDIA_TYPE_SUBTITLE;
  context->time_base = kSubtitleMilliseconds;
  context->thread_count = 1;
  context->width = width;
  context->height = height;
  std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
  if (api.avcodec_open2(context, codec, nullptr) < 0) {
    api.avcodec_free_context(&context);
    return nullptr;
  }
  AddFfmpegOpenCodecs(1);
  return context;
}

void CloseSubtitleCodec(AVCodecContext** context) {
  // A null context is accepted, so a track whose codec never opened can be closed too.
  if (!*context)
    return;
  const ffmpeg::Api& api = FfmpegLibrary::Instance()->api;
  std::lock_guard<std::recursive_mutex> library(FfmpegLibraryMutex);
  if (api.avcodec_close(*context) >= 0)
    AddFfmpegOpenCodecs(-1);
  api.avcodec_free_context(context);
}
