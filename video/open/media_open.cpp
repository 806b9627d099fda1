/*
 * Opens the picture and sound of a media file through FFmpeg, alone or together, and offers quick
 * probes of a file and a way to save its sound as WAV. An opener gets hold of the FFmpeg
 * component, opens the container and takes its streams, then finishes the sound set-up and
 * priming, and only then turns the picture upright. Results are handed out at the end, so a
 * failure on the way mostly leaves an empty source; a few picture errors are passed on because
 * callers act on them.
 */
#include "video/open/media_open.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/codecs/wav_writers.h"
#include "audio/open/ffmpeg_media_interface.h"
#include "audio/open/open_sound_file.h"
#include "audio/stream/sound_sink.h"
#include "core/components/component_install.h"
#include "core/components/components.h"
#include "core/files/video_file_extensions.h"
#include "core/text/pointers.h"
#include "image/format/image_format.h"
#include "platform/runloop/run_loop.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/filters/rotating_video_source.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/media/ffmpeg_frame_reader.h"
#include "video/media/ffmpeg_input_file.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/ffmpeg_stream_facts.h"
#include "video/media/media_file_checks.h"
#include "video/source/video_source_base.h"

namespace {

constexpr const char* kRefusedExtensions[] = {".com", ".dll", ".exe", ".pdf",
                                              ".spj", ".txt", ".vpj"};

constexpr int kWavBits = 16;
// These two are used when there is no sound source, or when it gives no positive rate or channel
// count.
constexpr int32_t kDefaultExtractRate = 44100;
constexpr uint8_t kDefaultExtractChannels = 1;

bool InList(const char* extension, const char* const* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (strcasecmp(extension, list[i]) == 0)
      return true;
  }
  return false;
}

// Without a progress object there is nothing to cancel, so work goes on.
bool IsCancelled(LWaitInterface* progress) {
  return progress && progress->IsCancelled();
}

// The start skip of the sound's codec, through the media file's own rule, and the priming.
bool FinishSoundSetUp(FfmpegMediaFile* media) {
  media->SetAudioStartSkip(media->GetAudioStartSkip());
  return media->PrimeDecoder();
}

// Turns the picture upright when the stream carries a rotation: square pixels first, then the
// quarter turns.
LVideoSource Upright(FfmpegInputFile* media, const LVideoSource& video) {
  const int angle = GetStreamRotation(media->GetFormatContext(), media->GetVideoStreamIndex());
  // An unrotated stream keeps its source as it is, without the scaling step.
  if (angle == 0)
    return video;
  // A quarter turn swaps width and height. Pixels that are not square would then be stretched
  // along the wrong axis, so their shape is evened out first.
  const LVideoSource square = LVideoSource::MakeAspectScaled(video, LRational{0, 0}, 0);
  if (square.HasError())
    return LVideoSource();
  return LVideoSource::Make<RotatingVideoSource>(square, angle, VideoCropRect{});
}

void ShowProtectedContent(LWaitInterface* progress, const char* path) {
  if (!progress)
    return;
  // Twice the path size leaves room for a full path and the words around it; snprintf cuts off
  // anything longer.
  char text[2 * kPathSize];
  snprintf(text, sizeof text, kProtectedContentText, path, kProgramNameText);
  progress->ReportMessage(text);
}

bool IsRefusedForItsSize(const LVideoSource& picture) {
  return picture.HasError() && picture.Get()->GetError() == kVideoErrorPictureTooLarge;
}

// Tells the user why a picture refused for its size is not shown: the file and the size.
void ShowPictureTooLarge(LWaitInterface* progress, const char* path, const LVideoSource& picture) {
  if (!progress || !IsRefusedForItsSize(picture))
    return;
  // A refused source still carries its format, which is where the width and height in the message
  // come from.
  const LImageFormat& format = picture.Get()->GetFormat();
  char text[2 * kPathSize];
  snprintf(text, sizeof text, kPictureTooLargeText, path, format.width, format.height,
           static_cast<long long>(DecodedPixelLimit()), kProgramNameText);
  progress->ReportMessage(text);
}

}  // namespace

// A null extension matches nothing. The entry count comes from sizeof, which works only while the
// list is an array and not a pointer.
bool IsVideoFileExtension(const char* extension) {
  return extension && InList(extension, kVideoFileExtensions,
                             sizeof kVideoFileExtensions / sizeof *kVideoFileExtensions);
}

bool PassesMediaEntryChecks(const char* path) {
  char extension[kPathSize];
  if (!path || !path[0])
    return false;
  // The name is judged before the disk is touched. A path without an extension passes this step.
  if (PathGetExtension(extension, path) &&
      InList(extension, kRefusedExtensions, sizeof kRefusedExtensions / sizeof *kRefusedExtensions))
    return false;
  struct stat status;
  // Directories, pipes, devices and empty files are turned away. stat follows symbolic links, so a
  // link counts as its target.
  return stat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

bool EnsureFfmpegInstalled(LWaitInterface* progress, LWindow* owner, char (&path)[kPathSize]) {
  if (FfmpegLibrary::GetComponentPath(path))
    return true;
  // The owner window is used only on the main thread; any other thread installs through the
  // progress object instead. Either way, a true result means that path names the component.
  if (runloop::IsMainThread())
    return FfmpegLibrary::EnsureInstalled(path, owner);
  return EnsureComponentInstalled(progress, kFfmpegComponentName, path);
}

// Leaves both outputs empty when the picture cannot be used, even if the sound opened, so that the
// caller can open the sound alone. Protected content is the one picture error handed out; a
// picture refused for its size is reported to the user but not passed on.
void OpenFfmpegMediaSources(LWaitInterface* progress,
                            const char* path,
                            LVideoSource* video,
                            LSoundSource* sound,
                            uint64_t* channelLayout,
                            int32_t streamChoice) {
  *video = LVideoSource();
  *sound = LSoundSource();
  char component[kPathSize];
  if (!EnsureFfmpegInstalled(progress, nullptr, component))
    return;
  LCountedPtr<FfmpegMediaFile> media = MakeCounted<FfmpegMediaFile>();
  if (!media->Open(path))
    return;
  LVideoSource picture = media->OpenVideoStream();
  if (picture.HasError() && picture.Get()->GetError() == kVideoErrorProtected) {
    ShowProtectedContent(progress, path);
    *video = picture;  // the caller tells protected content by its error
    return;
  }
  ShowPictureTooLarge(progress, path, picture);
  // Stays an empty source when the stream's decoder cannot be installed. That alone does not cost
  // the picture, which can still be handed out without usable sound.
  LSoundSource heard;
  if (media->InstallStreamDecoder(progress, streamChoice))
    heard = media->OpenSoundStream(streamChoice);
  const bool soundOpened = heard.GetStatus() == kSourceUsable;
  if (picture.HasError() && !soundOpened)
    return;
  // The layout is written as soon as one of the two streams has opened, so it can be set although
  // both outputs stay empty.
  if (channelLayout)
    *channelLayout = media->GetChannelLayout();
  if (picture.HasError())
    return;  // the caller opens the sound alone
  // Set-up and priming concern the file as a whole, so a failure here gives up the picture as well
  // as the sound.
  if (!FinishSoundSetUp(media.Get()))
    return;
  picture = Upright(media.Get(), picture);
  if (picture.HasError())
    return;
  *video = picture;
  *sound = heard;
}

void OpenMediaSources(LWaitInterface* progress,
                      const char* path,
                      LVideoSource* video,
                      LSoundSource* sound,
                      const char* /*language*/,
                      bool tryBothFirst) {
  // A refused path returns before the outputs are touched, so they keep whatever the caller had in
  // them.
  if (!PassesMediaEntryChecks(path))
    return;
  char component[kPathSize];
  // The joint attempt is made only when the component is already there, so it does not start an
  // installation; the sound opener below may. OpenDML files skip the attempt and get only their
  // sound from here.
  if (tryBothFirst && FfmpegLibrary::GetComponentPath(component) && !IsOpenDmlAvi(path)) {
    uint64_t layout = 0;
    OpenFfmpegMediaSources(progress, path, video, sound, &layout, -1);
    // Protected content was reported once and opens nothing, its sound included.
    if (!video->HasError() || video->Get()->GetError() == kVideoErrorProtected)
      return;
  }
  *video = LVideoSource::Make<LVideoErrorSource>(0, 0);
  // The file is opened afresh for its sound, and the layout is received but not used.
  uint64_t layout = 0;
  *sound = OpenFfmpegSoundSource(progress, path, &layout, -1);
}

void OpenFfmpegVideoFile(LVideoSource* video, const char* path) {
  *video = LVideoSource();
  char component[kPathSize];
  // The component is only looked up here, never installed; OpenFfmpegVideoSource takes care of
  // that before it calls.
  if (!FfmpegLibrary::GetComponentPath(component))
    return;
  LCountedPtr<FfmpegMediaFile> media = MakeCounted<FfmpegMediaFile>();
  if (!media->Open(path))
    return;
  LVideoSource picture = media->OpenVideoStream();
  if (IsRefusedForItsSize(picture))
    *video = picture;  // the caller tells the size from it
  // A picture refused for its size also leaves here, with its error source already stored in the
  // output.
  if (picture.HasError() || !FinishSoundSetUp(media.Get()))
    return;
  picture = Upright(media.Get(), picture);
  if (!picture.HasError())
    *video = picture;
}

// Every failure comes back as the same empty source, so the caller cannot tell a protected or
// oversized picture from a file that did not open. Entry checks and installation are not done
// here.
LVideoSource LVideoSource::OpenFfmpegFile(const char* path, const VideoFrameIndex& index) {
  LCountedPtr<FfmpegFrameReader> reader = MakeCounted<FfmpegFrameReader>();
  char extension[kPathSize];
  // These three extensions switch the reader to byte seeks, and the switch is set before the file
  // is opened with its index.
  if (PathGetExtension(extension, path) &&
      (strcasecmp(extension, ".vob") == 0 || strcasecmp(extension, ".rm") == 0 ||
       strcasecmp(extension, ".rmvb") == 0))
    reader->SetByteSeek(true);
  if (!reader->OpenWithIndex(path, index))
    return LVideoSource();
  LVideoSource picture = reader->OpenVideoStream();
  if (picture.HasError() || !reader->PrimeAndRewind())
    return LVideoSource();
  picture = Upright(reader.Get(), picture);
  return picture.HasError() ? LVideoSource() : picture;
}

void OpenFfmpegVideoSource(LVideoSource* video, LWaitInterface* progress, const char* path) {
  *video = LVideoSource();
  char component[kPathSize];
  if (!EnsureFfmpegInstalled(progress, nullptr, component))
    return;
  OpenFfmpegVideoFile(video, path);
}

bool MediaFileHasPicture(const char* path) {
  if (!PassesMediaEntryChecks(path))
    return false;
  LCountedPtr<FfmpegMediaFile> media = MakeCounted<FfmpegMediaFile>();
  // The stream is only looked for, not opened, so a true answer does not promise that the picture
  // can be decoded.
  return media->Open(path) && FindBestVideoStream(media->GetFormatContext()) >= 0;
}

// False has two meanings: the file has a sound stream, or it could not be checked or opened. Only
// true is a firm statement about the file.
bool MediaFileHoldsNoSound(const char* path) {
  if (!PassesMediaEntryChecks(path))
    return false;
  LCountedPtr<FfmpegMediaFile> media = MakeCounted<FfmpegMediaFile>();
  // The first stream asked for falls back on any sound stream there is.
  return media->Open(path) && media->FindAudioStream(0, false) < 0;
}

void OpenVideoSourceOnly(LVideoSource* video,
                         LWaitInterface* progress,
                         const char* path,
                         bool /*flag*/) {
  *video = LVideoSource();
  if (!PassesMediaEntryChecks(path) || IsCancelled(progress))
    return;
  LVideoSource opened;
  OpenFfmpegVideoSource(&opened, progress, path);
  // The opened source may be an error source that carries a refused size. It serves for this
  // message and is then dropped, leaving the output empty.
  ShowPictureTooLarge(progress, path, opened);
  // Opening can take a while, so cancellation is asked about again and a source that arrives too
  // late is discarded.
  if (!opened.HasError() && !IsCancelled(progress))
    *video = opened;
}

LSoundSource OpenFfmpegSoundSource(LWaitInterface* progress,
                                   const char* path,
                                   uint64_t* channelLayout,
                                   int32_t streamChoice) {
  char component[kPathSize];
  if (!EnsureFfmpegInstalled(progress, nullptr, component))
    return LSoundSource();
  LCountedPtr<FfmpegMediaFile> media = MakeCounted<FfmpegMediaFile>();
  // The decoder for the chosen stream has to be in place before that stream is opened below.
  if (!media->Open(path) || !media->InstallStreamDecoder(progress, streamChoice))
    return LSoundSource();
  LSoundSource sound = media->OpenSoundStream(streamChoice);
  if (sound.GetStatus() != kSourceUsable)
    return LSoundSource();
  // Written before the set-up below, so a caller may find a layout set although the returned
  // source is empty.
  if (channelLayout)
    *channelLayout = media->GetChannelLayout();
  if (!FinishSoundSetUp(media.Get()))
    return LSoundSource();
  return sound;
}

void OpenSoundSourceOnly(LSoundSource* sound,
                         LWaitInterface* progress,
                         const char* path,
                         int32_t streamChoice) {
  *sound = LSoundSource();
  if (!PassesMediaEntryChecks(path) || IsCancelled(progress))
    return;
  uint64_t layout = 0;
  LSoundSource opened = OpenFfmpegSoundSource(progress, path, &layout, streamChoice);
  if (opened.GetStatus() == kSourceUsable)
    *sound = opened;
}

// Returns 0 on success, 2 when the WAV cannot be finished or opened again, and otherwise the
// render's own code. The caller's source is replaced by the reopened WAV only on success; until
// then it stays as it was.
int ExtractAudioTrack(LWaitInterface* progress, LSoundSource* sound, const char* path) {
  const bool present = sound->Get() != nullptr;
  const int32_t rate = present && sound->GetRate() > 0 ? sound->GetRate() : kDefaultExtractRate;
  const uint8_t channels =
      present && sound->GetChannels() > 0 ? sound->GetChannels() : kDefaultExtractChannels;
  if (progress)
    progress->SetStatusText(kExtractAudioTitle, 0);
  RenderSoundParams params;
  params.name = kExtractAudioTitle;
  params.source = *sound;
  params.sink = CreateWavWriter(path, rate, channels, kWavBits, 0);
  int result = RenderSoundToFile(progress, params);
  // The sink is finished even after a failed render, and this function's reference to it is
  // dropped before the file is deleted or opened again.
  const bool finished = FinishSink(params.sink);
  params.sink = LSoundSink();
  // A failure to finish counts only when the render itself succeeded, so the render's code is not
  // overwritten.
  if (result == 0 && !finished)
    result = 2;
  // A failed or cut-off render must not leave a partial WAV behind at the path.
  if (result != 0) {
    (void)unlink(path);
    return result;
  }
  LSoundSource reopened;
  if (OpenSoundFile(&reopened, path, nullptr, true, "") != 0 ||
      reopened.GetStatus() != kSourceUsable)
    return 2;
  *sound = reopened;
  return 0;
}
