#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "core/text/pointers.h"

class LWaitInterface;

// What the audio engine uses of the video subsystem's FFmpeg media layer, as interfaces that the
// video subsystem implements (the audio engine never includes it). The open dispatcher decodes
// files that no reader and no plug-in takes through these.

// The downloadable component that holds the FFmpeg libraries.
inline constexpr char kFfmpegComponentName[] = "ffmpeg24bx64";
// Names of codec components that CheckStreamDecoder asks for when FFmpeg has no decoder itself.
inline constexpr char kAmrCodecComponentName[] = "amrdec2";
inline constexpr char kAacCodecComponentName[] = "aacdec3";
inline constexpr char kAc3CodecComponentName[] = "a52dec3";
// Stream index that lets FFmpeg choose the best audio stream.
inline constexpr int32_t kBestAudioStream = -1;

// A media file over the FFmpeg component: opens a file, reads its streams and packets. Counted
// (LRefCounted: AddRef, and Release deletes it at zero); created with one reference by
// FfmpegDecoder::CreateMediaFile. One thread at a time.
class FfmpegAudioMedia : public virtual LRefCounted {
 public:
  // Opens `path` and reads its streams; true when both worked.
  [[nodiscard]] virtual bool Open(const char* path) = 0;
  // Selects audio stream `streamIndex` (kBestAudioStream: the best one) and opens its decoder.
  // When FFmpeg has no decoder for AMR, AAC or AC-3 it writes the codec component's name (one of
  // the k*CodecComponentName, at most 259 characters) to `codecNameOut` and still returns true;
  // else `codecNameOut` is left empty. False when there is no such stream or no decoder.
  [[nodiscard]] virtual bool CheckStreamDecoder(int32_t streamIndex, char* codecNameOut) = 0;
  // Reads the next packet; true when one was read.
  [[nodiscard]] virtual bool ReadNext() = 0;
  // Stores how many samples to drop at the start of the decoded audio, before decoding starts.
  virtual void SetAudioStartSkip(int64_t samples) = 0;
};

// The FFmpeg decoding services of the video subsystem. The video subsystem registers one
// (RegisterFfmpegDecoder) that lives as long as the process; its operations may be called from any
// thread.
class FfmpegDecoder {
 public:
  // Makes sure the FFmpeg component is installed, installing it on demand through `wait`; false
  // when it is missing and cannot be installed.
  [[nodiscard]] virtual bool ComponentName(LWaitInterface* wait) = 0;
  // A new media file object with one reference.
  virtual FfmpegAudioMedia* CreateMediaFile() = 0;
  // Makes a source in `*out` that decodes stream `streamIndex` of `media` (after
  // CheckStreamDecoder) at the stream's rate and channel count; status 0 when usable.
  virtual void Open(LSoundSource* out, FfmpegAudioMedia* media, int32_t streamIndex) = 0;
  // Samples to drop at the start of the decoded audio of `media`: 1105 per channel for MP3, 8200
  // for WMA version 2, else 0.
  virtual int64_t GetAudioStartSkip(FfmpegAudioMedia* media) = 0;

 protected:
  ~FfmpegDecoder() = default;
};

// Makes `decoder` the process's FFmpeg decoder (null: none, the FFmpeg component counts as not
// available). Any thread.
void RegisterFfmpegDecoder(FfmpegDecoder* decoder);
// The registered decoder, or null.
FfmpegDecoder* GetFfmpegDecoder();
