/*
 * Holds the process's decoder pointer; release and acquire ordering shows readers everything
 * written before it was registered.
 */
#include "audio/open/ffmpeg_media_interface.h"

#include <atomic>

namespace {

std::atomic<FfmpegDecoder*> gFfmpegDecoder{nullptr};

}  // namespace

void RegisterFfmpegDecoder(FfmpegDecoder* decoder) {
  gFfmpegDecoder.store(decoder, std::memory_order_release);
}

FfmpegDecoder* GetFfmpegDecoder() {
  return gFfmpegDecoder.load(std::memory_order_acquire);
}
