#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "video/source/video_source.h"

class LWaitInterface;
class LWindow;

// Opening a media file as the two handles the rest of the program plays, shows and converts: a
// video source for the picture and a sound source for the sound, all through the FFmpeg
// component. A picture that cannot be had is a source in error; a sound that cannot be had is the
// silent source. `progress` (may be null: never cancelled, nothing shown) is asked whether the
// user cancelled and shows the error texts. Any thread; the component install asks through
// `progress` on a worker thread and through the install-on-demand window on the main thread.

// The message shown once when the picture is protected content: the path and the program's name.
inline constexpr char kProtectedContentText[] =
    "\"%s\" is DRM or copy protected. %s is not authorized to use it.";
inline constexpr char kProgramNameText[] = "Tarvel";
// The message shown when the picture is larger than the program decodes: the path, the picture's
// width and height, the most pixels a picture may have and the program's name.
inline constexpr char kPictureTooLargeText[] =
    "\"%s\" is not shown: its pictures are %d x %d pixels, more than the %lld pixels %s decodes.";

// Whether `extension` (dot included, any case) names a video file.
bool IsVideoFileExtension(const char* extension);

// The checks every opener makes before anything is offered to FFmpeg: the extension is not one of
// the refused ones (".com", ".dll", ".exe", ".pdf", ".spj", ".txt", ".vpj", any case), and the file
// exists with a size above 0.
bool PassesMediaEntryChecks(const char* path);

// Makes sure the FFmpeg component is installed (may download) and puts its path in `path`.
bool EnsureFfmpegInstalled(LWaitInterface* progress, LWindow* owner, char (&path)[kPathSize]);

// Both at once: the FFmpeg road first (with `tryBothFirst`, the component present and the file no
// OpenDML AVI); when that gives no picture, an error picture and the sound alone, except for
// protected content, which opens nothing. Outputs stay as they were when the entry checks fail.
// `language` is not used.
void OpenMediaSources(LWaitInterface* progress,
                      const char* path,
                      LVideoSource* video,
                      LSoundSource* sound,
                      const char* language,
                      bool tryBothFirst);
// Whether FFmpeg finds a picture stream in the file; false also when it cannot open the file.
bool MediaFileHasPicture(const char* path);
// Whether FFmpeg opens the file and finds no sound stream in it.
bool MediaFileHoldsNoSound(const char* path);
// The picture alone; the shared error source when it cannot be had or the user cancelled. A
// picture refused for its size is reported through `progress`.
void OpenVideoSourceOnly(LVideoSource* video,
                         LWaitInterface* progress,
                         const char* path,
                         bool flag);
// The sound alone (`streamChoice` -1: the best audio stream); the silent source unless its status
// is 0.
void OpenSoundSourceOnly(LSoundSource* sound,
                         LWaitInterface* progress,
                         const char* path,
                         int32_t streamChoice);
// The FFmpeg road for both; `channelLayout` receives the media file's channel layout. Protected
// content is reported through `progress` and leaves its error source (code 10) as the picture; a
// picture refused for its size is reported through `progress` too.
void OpenFfmpegMediaSources(LWaitInterface* progress,
                            const char* path,
                            LVideoSource* video,
                            LSoundSource* sound,
                            uint64_t* channelLayout,
                            int32_t streamChoice);
// Installs the component when needed, then OpenFfmpegVideoFile.
void OpenFfmpegVideoSource(LVideoSource* video, LWaitInterface* progress, const char* path);
// The picture through FFmpeg with the component as it is (no install): primed, and turned
// upright when the stream carries a rotation; the shared error source on any failure but a picture
// refused for its size, whose error source (kVideoErrorPictureTooLarge) tells the size.
void OpenFfmpegVideoFile(LVideoSource* video, const char* path);
// The FFmpeg road for the sound alone: installs the component when needed; primed, with the
// codec's start skip; the silent source on any failure.
LSoundSource OpenFfmpegSoundSource(LWaitInterface* progress,
                                   const char* path,
                                   uint64_t* channelLayout,
                                   int32_t streamChoice);

// What the video preview hands to its progress task for one open.
struct MediaOpenTask {
  void* owner = nullptr;
  LVideoSource video;  // the shared error source until opened
  LSoundSource sound;  // the silent source until opened
  uint8_t tryBothFirst = 0;
  uint8_t secondFlag = 0;
  const char* language = nullptr;
};

// Title shown while the sound is written out.
inline constexpr char kExtractAudioTitle[] = "Extracting audio track";

// Writes `*sound` to a 16-bit WAV file at `path` at the sound's rate (44100 when none) and channel
// count (1 when none), then reopens `*sound` from that file. 0 done, 1 cancelled, 2 failed (also
// when the reopened sound is not valid); on failure or cancel the file is deleted.
[[nodiscard]] int ExtractAudioTrack(LWaitInterface* progress,
                                    LSoundSource* sound,
                                    const char* path);
