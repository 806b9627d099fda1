#pragma once

class LWaitInterface;

// What loading a video file needs of the video and FFmpeg media layer, which sits above the
// dictation store and installs its implementation at start-up. Until one is installed, no file is
// taken for video and the FFmpeg component counts as missing. Results 0 done, 1 cancelled, 2
// failed. Called on the load worker's thread.
class DictationMediaServices {
 public:
  // True when the file's content is video (the media type detector).
  virtual bool IsVideoFile(const char* path) = 0;
  // Makes sure the FFmpeg component is installed; false when it is missing and cannot be.
  virtual bool EnsureFfmpeg(LWaitInterface* wait) = 0;
  // True when the file opens as video. Why a picture is not shown (too many pixels to decode) is
  // reported to `wait`.
  virtual bool OpenVideo(LWaitInterface* wait, const char* path) = 0;
  // True when the file holds a picture stream (false for sound alone, and for a file that does
  // not open).
  virtual bool HasPicture(const char* path) = 0;
  // True when the file opens as media and holds no sound stream: nothing in it can be heard or
  // typed. False for a file that does not open, which the other steps refuse in their words.
  virtual bool HoldsNoSound(const char* path) = 0;
  // Probes the media file; a non-zero result asks the load for a second, plain audio load.
  virtual int Probe(LWaitInterface* wait, const char* path) = 0;
  // Writes the file's audio as a 16-bit WAV file at its own rate and channels.
  virtual int ExtractAudio(LWaitInterface* wait, const char* mediaPath, const char* wavPath) = 0;

  static DictationMediaServices& Current();
  // Installs `services` (kept by the caller; null restores the default).
  static void Install(DictationMediaServices* services);

 protected:
  ~DictationMediaServices() = default;
};
