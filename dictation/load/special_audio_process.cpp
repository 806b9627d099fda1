#include "dictation/load/special_audio_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/codecs/wav_writers.h"
#include "audio/effects/high_pass_filter_effect.h"
#include "audio/formats/wav_reader.h"
#include "audio/normalize/normalize_audio.h"
#include "core/files/file_copy.h"
#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "core/text/long_string.h"
#include "core/text/utf.h"
#include "core/threads/wait_interface.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"
#include "platform/system/hidden_temp_file.h"

namespace {

constexpr char kSection[] = "Settings";
constexpr char kModeName[] = "autospecialproc";
constexpr char kVolumeBoostName[] = "VolumeBoost";
constexpr char kNoiseReductionName[] = "NoiseReduction";
constexpr char kHighPassName[] = "HighPassFilter";
constexpr char kSettingsEffectsTest[] = "Ibii";
constexpr char kNormaliseTest[] = "Bf6k";
constexpr float kNormalisePercentile = 95;
constexpr int kSpecialWavBits = 16;
// The backup copy takes the first half of the progress bar, the processing the second.
constexpr double kBackupShareOfProgress = 0.5;

// Whether this installation starts with the volume boost on; which A/B switch decides depends on
// the normalising variant the installation got.
bool DefaultsTestIsOn() {
  return SplitTest::IsOn(SplitTest::IsOn(kNormaliseTest) ? "Tdxi" : "Wfjg");
}

// A switch of the settings: on unless empty or "0".
bool IsSwitchOn(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kSection, name, "", value);
  return value[0] && strcmp(value, "0") != 0;
}

// The processing's result until it takes the WAV's name: a hidden file beside it, marked in use
// while open (sys::CreateHiddenTempFile), so that the start after a run that died meanwhile knows
// it as left behind; removed when the processing ends without it.
struct TempFile {
  char path[kPathSize] = {};
  int fd = -1;
  ~TempFile() {
    if (path[0])
      unlink(path);
    if (fd != -1)
      close(fd);
  }
};

// The effects chain over `source` into `sink`.
int Process(LWaitInterface* reporter,
            LSoundSource source,
            LSoundSink sink,
            bool boost,
            bool highPass,
            bool noise) {
  if (boost) {
    NormalizeJob job;
    NormalizeParams params;
    params.Init(kSection);
    params.percentile = kNormalisePercentile;
    job.Init(&source, params);
    const int normalised = NormalizeAudio(reporter, job);
    if (normalised != 0)
      return normalised;
  }
  if (highPass) {
    HighPassFilterEffect effect{kHighPassHz};
    LSoundSource filtered;
    effect.CreateStream(filtered, source);
    source = filtered;
  }
  if (noise) {
    const int reduced = RunNoiseReduction(reporter, source, sink, kNoisePercentile);
    if (reduced != 0)
      return reduced;
  } else {
    RenderStreamParams params;
    params.title = kProcessingText;
    params.source = source;
    params.sink = sink;
    params.clip = 1;
    const int rendered = RenderStreamToSink(reporter, params);
    if (rendered != 0)
      return rendered;
  }
  return FinishSink(sink) ? 0 : 2;
}

// Processes the WAV file at `sourcePath` into a new temporary file beside the record's WAV
// `wavPath` (the result is then put in place by one rename); 0 done, 1 cancelled, 2 failed.
int ProcessIntoTemp(LWaitInterface* reporter,
                    const char* wavPath,
                    const char* sourcePath,
                    TempFile* temp,
                    bool boost,
                    bool highPass,
                    bool noise) {
  char folder[kPathSize];
  char name[kPathSize];
  if (!PathGetFolder(folder, wavPath) || !PathGetFileName(name, wavPath) ||
      snprintf(temp->path, sizeof temp->path, "%s/.%s.XXXXXX", folder, name) >=
          int(sizeof temp->path)) {
    temp->path[0] = '\0';
    return 2;
  }
  temp->fd = sys::CreateHiddenTempFile(temp->path);
  if (temp->fd < 0) {
    temp->path[0] = '\0';
    return 2;
  }
  LSoundSource source = OpenWavFile(sourcePath);
  if (source.GetStatus() != 0)
    return 2;
  if (reporter) {
    reporter->SetStatusText(kProcessingText, 1);
    reporter->SetProgress(kBackupShareOfProgress);
  }
  LSoundSink sink =
      CreateWavWriter(temp->path, source.GetRate(), source.GetChannels(), kSpecialWavBits, 0);
  return Process(reporter, source, sink, boost, highPass, noise);
}

// Copies the WAV to its backup path with progress; 0 done, else the copy's result ("File copy
// failed" shown for a failure).
int CopyToBackup(LWaitInterface* reporter, const char* wavPath, const char* origPath) {
  if (reporter) {
    reporter->SetStatusText(kBackingUpText, 1);
    reporter->SetProgress(0);
  }
  CopyRequest copy;
  copy.source.Copy(wavPath);
  copy.destination.Copy(origPath);
  const int copied = CopyFileWithProgress(nullptr, copy);
  if (copied == 2 && reporter)
    reporter->ReportMessage(kFileCopyFailed);
  return copied;
}

}  // namespace

int GetAutoSpecialProcessMode() {
  char value[SettingsRegistry::kValueSize];
  if (SettingsRegistry::GetUserString(kSection, kModeName, "", value))
    return atoi(value);
  const int mode = DefaultsTestIsOn() ? int(kSpecialProcessVolumeBoost) : int(kSpecialProcessNone);
  SettingsRegistry::SetUserInt(kSection, kModeName, mode);
  return mode;
}

bool IsVolumeBoostEnabled() {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString(kSection, kVolumeBoostName, "", value)) {
    snprintf(value, sizeof value, "%c", DefaultsTestIsOn() ? '1' : '0');
    SettingsRegistry::SetUserString(kSection, kVolumeBoostName, value);
  }
  return value[0] && strcmp(value, "0") != 0;
}

bool ShouldRunAutoSpecialProcess() {
  if (GetAutoSpecialProcessMode() != int(kSpecialProcessNone))
    return true;
  return (IsVolumeBoostEnabled() || IsSwitchOn(kNoiseReductionName) || IsSwitchOn(kHighPassName)) &&
         SplitTest::IsOn(kSettingsEffectsTest);
}

int ApplySpecialAudioProcess(LWaitInterface* reporter, const SpecialProcessRequest& request) {
  Dictation& record = *request.record;
  const bool settingsOn = request.automatic && SplitTest::IsOn(kSettingsEffectsTest);
  const bool boost =
      request.kind == kSpecialProcessVolumeBoost || (settingsOn && IsVolumeBoostEnabled());
  const bool highPass =
      request.kind == kSpecialProcessHighPass || (settingsOn && IsSwitchOn(kHighPassName));
  const bool noise = request.kind == kSpecialProcessNoiseReduction ||
                     (settingsOn && IsSwitchOn(kNoiseReductionName));
  if (!boost && !highPass && !noise)
    return 0;  // nothing to do: the audio and the record stay as they are

  if (reporter) {
    char loadFile[kPathSize];
    char name[kPathSize];
    record.GetLoadFile(loadFile);
    // Only the file name is shown: a missing one leaves the line with the title alone.
    (void)PathGetFileName(name, loadFile);
    char shownName[kPathSize];
    FileNameForDisplay(shownName, name, sizeof shownName);
    LLongString title;
    title.Format("%s: %s", kSpecialProcessTitle, shownName);
    reporter->SetStatusText(title.c_str(), 0);
  }
  char wavPath[kPathSize];
  char origPath[kPathSize];
  std::string unfit;
  if (!RecordSiblingPath(record.path, kAudioSuffix, wavPath, &unfit) ||
      !RecordSiblingPath(record.path, kOriginalAudioSuffix, origPath, &unfit)) {
    if (reporter && !unfit.empty())
      reporter->ReportMessage(PathTooLongMessage(unfit).c_str());
    return 2;
  }
  if (IsFileLocked(wavPath))
    return 2;
  // A first processing reads the WAV itself and keeps that file as the backup: a second name for
  // it, made just before the result takes the WAV's name, costs no copy of the audio. The two names
  // never share the file for longer, as the WAV may later be written in place: where the link
  // cannot be made, and when the processing fails or is cancelled, the backup is a copy.
  const bool backedUp = FileExists(origPath);
  TempFile temp;
  const int result = ProcessIntoTemp(reporter, wavPath, backedUp ? origPath : wavPath, &temp, boost,
                                     highPass, noise);
  if (result != 0) {
    if (!backedUp)
      (void)CopyToBackup(reporter, wavPath, origPath);
    return result;
  }
  const bool linked = !backedUp && link(wavPath, origPath) == 0;
  if (!backedUp && !linked) {
    const int copied = CopyToBackup(reporter, wavPath, origPath);
    if (copied != 0)
      return copied;
  }
  if (rename(temp.path, wavPath) != 0) {
    // The WAV keeps its audio, and the backup must not stay a second name of the same file.
    if (linked && unlink(origPath) == 0)
      (void)CopyToBackup(reporter, wavPath, origPath);
    return 2;
  }
  temp.path[0] = '\0';
  return 0;
}

bool Dictation::RestoreOriginalAudio() {
  char wavPath[kPathSize];
  char origPath[kPathSize];
  if (!RecordSiblingPath(path, kAudioSuffix, wavPath) ||
      !RecordSiblingPath(path, kOriginalAudioSuffix, origPath) || !FileExists(origPath))
    return false;
  return rename(origPath, wavPath) == 0;  // one step: the record always has its WAV
}
