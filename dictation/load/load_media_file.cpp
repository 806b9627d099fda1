#include <errno.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/cd/cd_track_info.h"
#include "audio/codecs/wav_writers.h"
#include "audio/formats/wav_reader.h"
#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_errors.h"
#include "core/files/file_copy.h"
#include "core/files/path.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "core/text/utf.h"
#include "dictation/load/error_collecting_wait.h"
#include "dictation/load/media_services.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_job.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"

namespace {

constexpr int kWavBits = 16;
constexpr int32_t kCdRateHz = 44100;
constexpr uint8_t kCdChannels = 2;

// Ends a render into the record's sound at `wavPath`: a cancelled or failed one (the program
// quitting mid-load among them) removes what it wrote, which would otherwise stay in the data
// folder as large as the decode had come. The next offer of the file writes it anew. A write that
// failed for want of room tells `collector` that the disk is full.
int EndRender(int result, LSoundSink& sink, const char* wavPath, ErrorCollectingWait& collector) {
  if (result == 0 && !FinishSink(sink))
    result = 2;
  if (result == 2 && (sink->GetSystemError() == ENOSPC || sink->GetSystemError() == EDQUOT))
    collector.ReportMessage(kDiskFull);
  if (result != 0) {
    sink = LSoundSink();
    unlink(wavPath);
  }
  return result;
}

// Stores `message` (with the collected text) as the job's error text; returns 2.
int Fail(LoadJob& job, const ErrorCollectingWait& collector, const char* message) {
  collector.Compose(message, job.errorText);
  return 2;
}

// Ends a load whose decode wrote no sound into the record's WAV at `wavPath` (a file whose sound
// stream decodes to nothing, or a WAV without samples): as a video without a sound track, it has
// nothing to type, and an empty dictation would be marked complete with nothing in it. So the WAV
// goes and the load fails, saying so. 0 when there is sound.
int RefuseEmptySound(LoadJob& job, ErrorCollectingWait& collector, const char* wavPath) {
  if (OpenWavFile(wavPath)->GetLength() > 0)
    return 0;
  unlink(wavPath);
  LLongString text;
  ComposeOpenErrorText(text, kSourceNoSound, job.filePath, "");
  collector.ReportMessage(text.c_str());
  return Fail(job, collector, kOpeningFailed);
}

// A message about the record's copy of a file, naming the file the user gave instead.
std::string NamingTheSource(const char* message, const char* copyPath, const LoadJob& job) {
  std::string text = message;
  const std::string copy = copyPath;
  for (size_t at = text.find(copy); at != std::string::npos;
       at = text.find(copy, at + strlen(job.filePath)))
    text.replace(at, copy.size(), job.filePath);
  return text;
}

int RipCdTrack(LoadJob& job, LWaitInterface* reporter, const char* wavPath) {
  ErrorCollectingWait collector(reporter);
  collector.SetStatusText(kRippingTitle, 0);
  LSoundSource track;
  char title[kPathSize];
  int result = LoadCdTrackInfo(&collector, job.cdDrive, job.cdTrack, &track, title);
  if (result == 0) {
    RenderStreamParams params;
    params.title = kRippingTitle;
    params.source = track;
    params.sink = CreateWavWriter(wavPath, kCdRateHz, kCdChannels, kWavBits, 0);
    result = EndRender(RenderStreamToSink(&collector, params), params.sink, wavPath, collector);
  }
  return result == 2 ? Fail(job, collector, kRippingFailed) : result;
}

}  // namespace

int LoadAudioFile(LoadJob& job, LWaitInterface* reporter, Dictation& record) {
  char wavPath[kPathSize];
  if (!RecordSiblingPath(record.path, kAudioSuffix, wavPath))
    return 2;
  char extension[kPathSize];
  if (!PathGetExtension(extension, job.filePath))
    extension[0] = 0;  // a cut extension is no known one
  if (strcasecmp(extension, ".aiff") == 0 && job.ripFromAudioCd)
    return RipCdTrack(job, reporter, wavPath);

  ErrorCollectingWait collector(reporter);
  char fileName[kPathSize];
  (void)PathGetFileName(fileName, job.filePath);
  char name[kPathSize];
  FileNameForDisplay(name, fileName, sizeof name);  // shown only
  LLongString title;
  title.Format("%s: %s", kLoadingAudioTitle, name);
  collector.SetStatusText(title.c_str(), 0);
  DictationMediaServices& media = DictationMediaServices::Current();
  if (media.IsVideoFile(job.filePath)) {
    const int extracted = media.ExtractAudio(&collector, job.filePath, wavPath);
    if (extracted != 0)
      return extracted == 2 ? Fail(job, collector, kOpeningFailed) : extracted;
    return RefuseEmptySound(job, collector, wavPath);
  }
  LSoundSource source;
  const int opened = OpenSoundFile(&source, job.filePath, &collector, false, record.path);
  if (opened == 2)
    return Fail(job, collector, kOpeningFailed);
  if (opened != 0)
    return opened;

  collector.SetStatusText(kUncompressTitle, 0);
  RenderSoundParams params;
  params.name = name;
  params.source = source;
  params.sink = CreateWavWriter(wavPath, source.GetRate(), source.GetChannels(), kWavBits, 0);
  const int result =
      EndRender(RenderSoundToFile(&collector, params), params.sink, wavPath, collector);
  if (result != 0)
    return result == 2 ? Fail(job, collector, kConvertingFailed) : result;
  params = RenderSoundParams();  // the WAV is closed and the source let go before it is checked
  source.Reset();
  return RefuseEmptySound(job, collector, wavPath);
}

int LoadVideoFile(LoadJob& job, LWaitInterface* reporter, Dictation& record) {
  ErrorCollectingWait collector(reporter);
  collector.SetStatusText(kLoadingVideoTitle, 0);
  char mediaPath[kPathSize];
  char wavPath[kPathSize];
  record.GetMediaPath(mediaPath);
  if (!RecordSiblingPath(record.path, kAudioSuffix, wavPath))
    return 2;
  char extension[kPathSize];
  if (!PathGetExtension(extension, job.filePath))
    extension[0] = 0;  // a cut extension is no known one

  // A video without sound is refused before anything is copied or converted for it.
  DictationMediaServices& media = DictationMediaServices::Current();
  if (!media.EnsureFfmpeg(&collector))
    return Fail(job, collector, kComponentFailed);
  if (media.HoldsNoSound(job.filePath)) {
    char fileName[kPathSize];
    (void)PathGetFileName(fileName, job.filePath);  // shown only
    LLongString text;
    text.Format(kVideoWithoutSound, fileName);
    return Fail(job, collector, text.c_str());
  }
  CopyRequest copy;
  copy.source.Copy(job.filePath);
  copy.destination.Copy(mediaPath);
  const int copied = CopyFileWithProgress(&collector, copy);
  if (copied == 2)
    return Fail(job, collector,
                strcasecmp(extension, ".vob") == 0 ? kDvdCopyFailed : kVideoCopyFailed);
  if (copied != 0)
    return copied;
  ErrorCollectingWait pictureOpen(reporter);
  if (!media.OpenVideo(&pictureOpen, mediaPath)) {
    const bool refusedWithAReason = !pictureOpen.error.IsEmpty();
    if (media.HasPicture(mediaPath) && !refusedWithAReason)
      return Fail(job, collector, kVideoOpenFailed);
    // A file named as video that holds sound alone, or whose picture is refused with a reason
    // the user is told (its size), is a sound dictation: its sound plays, and no picture pane
    // opens for it.
    if (refusedWithAReason && reporter)
      reporter->ReportMessage(NamingTheSource(pictureOpen.error.c_str(), mediaPath, job).c_str());
    unlink(mediaPath);
    if (!SetSoundMediaFields(record))
      return 2;
    return LoadAudioFile(job, reporter, record);
  }
  const int probed = media.Probe(&collector, mediaPath);
  const int extracted = media.ExtractAudio(&collector, mediaPath, wavPath);
  if (extracted == 2)
    return Fail(job, collector, kExtractFailed);
  if (extracted != 0)
    return extracted;
  if (probed != 0) {
    if (!SetMediaFields(record, mediaPath, false))
      return 2;
    const int loaded = LoadAudioFile(job, reporter, record);
    if (loaded == 2)
      return Fail(job, collector, kVideoLoadFailed);
    return loaded;
  }
  return RefuseEmptySound(job, collector, wavPath);
}
