/*
 * Builds one DCT container from a dictation record in two passes. Header, text fields, notes and
 * attachments go from the record into a DctFile, while the audio is opened as a single sound
 * source, compressed into a scratch container and read back as channels. One DctTask joins the
 * two: it first holds the scratch path and channels, then is pointed at the real header, target
 * path and key before SaveDctFile writes it. The helpers only return results;
 * WriteDictationDctCopy alone turns them into messages, which keeps each failure to one report.
 */
#include "transfer/forward/dct_copy_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/files/file_read.h"
#include "core/files/path.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/long_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_range_wait.h"
#include "dictation/dct/dct_channel_sink.h"
#include "dictation/dct/dct_channel_stream.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/dct/dct_file.h"
#include "dictation/dct/dct_io.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"
#include "platform/result/operation_result.h"

namespace {

constexpr char kCopySettingsSection[] = "Settings";
constexpr char kReencryptName[] = "Reencrypt";
constexpr char kUnknownSenderName[] = "Unknown";
constexpr char kCopyContainerExtension[] = ".dct";
// The share of the progress bar that compressing the audio takes; saving takes the rest.
constexpr double kAudioProgressShare = 0.8;

// The record's keys of the container's text fields, in the container's order.
const char* const kCopiedFieldKeys[kDctFieldCount] = {
    "sendername", "senderemail", "company",  "phone",    "cell",
    "fax",        "address1",    "address2", "address3", "address4"};

// One step's share of the progress bar, with cancellation; the step's own messages and status
// lines are dropped, because the copy reports every failure once in its own words.
class DctCopyStepWait final : public ProgressRangeWait {
 public:
  using ProgressRangeWait::ProgressRangeWait;
  void ReportMessage(const char*) override {}
  void SetStatusText(const char*, int) override {}
};

int FailCopy(LWaitInterface* progress, const char* message) {
  progress->ReportMessage(message);
  return kResultFailed;
}

// Any DCT result other than done or cancelled folds into kResultFailed, so the callers here tell
// only three outcomes apart.
int FromDctResult(int result) {
  return result == kDctDone        ? kResultDone
         : result == kDctCancelled ? kResultCancelled
                                   : kResultFailed;
}

// On for any non-empty text except exactly "0": "1" and "yes" turn it on, and so does "00".
bool ReencryptOn() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kCopySettingsSection, kReencryptName, "", value);
  return value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// Parses the stored text in base 10 rather than through GetInt, so values wider than an int
// survive. Parsing stops at the first non-digit: "12ab" gives 12, and text without leading digits
// gives 0.
uint64_t RecordNumber(const Dictation& record, const char* key) {
  char text[IniFile::kValueSize] = {};
  record.GetString(Dictation::kFileSection, key, "0", text);
  return std::strtoull(text, nullptr, 10);
}

// The header fields and notes of the container.
void CopyRecordFields(const Dictation& record, DctFile& file) {
  const char* section = Dictation::kFileSection;
  // The cast keeps the low 32 bits. The key name in WriteDictationDctCopy is built from the same
  // narrowed number, so header and key name the same sender; keep the two in step.
  file.senderId = static_cast<uint32_t>(RecordNumber(record, "senderid"));
  file.number = static_cast<uint32_t>(RecordNumber(record, "number"));
  file.created = static_cast<time_t>(RecordNumber(record, "date"));
  char text[IniFile::kValueSize] = {};
  record.GetString(section, "name", "", text);
  CopyBounded(file.name, text, sizeof file.name);
  for (int i = 0; i < kDctFieldCount; ++i) {
    // Only index 0, the sender's name, has a fallback; the other fields stay empty when the record
    // lacks them.
    record.GetString(section, kCopiedFieldKeys[i], i == 0 ? kUnknownSenderName : "", text);
    CopyBounded(file.fields[i], text, sizeof file.fields[i]);
  }
  // Clamped before the cast to a byte: 300 becomes 255, where the cast alone would wrap it to 44,
  // and -5 becomes 0.
  file.priority = static_cast<uint8_t>(std::clamp(
      record.GetInt(section, "priority", kDctDefaultPriority), 0, static_cast<int>(UINT8_MAX)));
  // The notes held in the record object serve only when LoadNotes reports failure.
  if (!record.LoadNotes(file.notes))
    file.notes.Assign(record.notes);
}

// Stops at the first attachment that can't be read or added and leaves `file` partly filled, so
// the caller must give up the copy on false.
bool CopyAttachments(const Dictation& record, DctFile& file) {
  for (const AttachmentNode* node = record.attachments.head(); node; node = node->next) {
    LLongString bytes;
    if (!ReadWholeFile(node->path, bytes) ||
        !file.AddAttachment(node->name, reinterpret_cast<const uint8_t*>(bytes.data), bytes.length))
      return false;
  }
  return true;
}

// The record's audio as one source: "<base>.wav", or the channel files as one channel each.
bool OpenRecordAudio(const Dictation& record, LWaitInterface* wait, LSoundSource& out) {
  const int parts = record.GetInt(Dictation::kFileSection, "nowf", 0);
  if (parts < 1) {
    char wavPath[kPathSize];
    return RecordSiblingPath(record.path, kAudioSuffix, wavPath) &&
           OpenSoundFile(&out, wavPath, wait, /*quiet=*/true, "") == kResultDone;
  }
  // Refused before any channel file is read.
  if (parts > kDctMaxChannels)
    return false;
  DctTask channels;
  // Files are numbered from 1 and added in that order, which sets the channel order. One
  // unreadable part fails the whole audio instead of giving a copy with fewer channels.
  for (int n = 1; n <= parts; ++n) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, kChannelFileFormat, n);
    char partPath[kPathSize];
    LLongString bytes;
    if (!RecordSiblingPath(record.path, suffix, partPath) || !ReadWholeFile(partPath, bytes) ||
        !channels.AddChannel(reinterpret_cast<const uint8_t*>(bytes.data), bytes.length))
      return false;
  }
  CreateDctSoundSource(out, wait, channels.channels);
  return out.GetStatus() == kSourceUsable;
}

// Compresses `audio` with the DCT channel writer into a container in `folder` and reads its
// channels back into `task` (whose file takes the container's own header).
int CompressAudio(LWaitInterface* wait,
                  LSoundSource& audio,
                  OpenTempFolder& folder,
                  DctFile& scratch,
                  DctTask& task) {
  char scratchPath[kPathSize];
  if (!folder.Create("") || !folder.NewCopyFile(scratchPath, kCopyContainerExtension))
    return kResultFailed;
  // The header that counts is the caller's DctFile, so this one stays unfilled and serves only the
  // scratch container.
  DctRecord header;
  RenderStreamParams params;
  params.source = audio;
  params.sink = DctChannelSink::Create(audio.GetRate(), audio.GetChannels(), header, scratchPath);
  const int result = RenderStreamToSink(wait, params);
  // The sink is finished even after a failed or cancelled render, and released before LoadDctFile
  // opens the same path. The render's result is judged first, so a cancel stays a cancel even if
  // the sink could not be finished.
  const bool written = FinishSink(params.sink);
  params.sink.Reset();
  if (result != kResultDone)
    return result;
  if (!written)
    return kResultFailed;
  CopyBounded(task.path, scratchPath, sizeof task.path);
  // Loading into `scratch` keeps the header read back from overwriting the fields already taken
  // from the record.
  task.file = &scratch;
  return FromDctResult(LoadDctFile(nullptr, task));
}

}  // namespace

int WriteDictationDctCopy(LWaitInterface* progress, Dictation* record, const char* path) {
  LDefaultWait quiet;
  if (!progress)
    progress = &quiet;
  progress->SetStatusText(kDctCopyStatus, 0);
  if (!record || !*record->path || !path || !*path)
    return FailCopy(progress, kDctCopySaveFailed);

  DctTask task;
  if (ReencryptOn()) {
    char keyName[32];
    std::snprintf(keyName, sizeof keyName, kDctKeyNameFormat,
                  static_cast<uint32_t>(RecordNumber(*record, "senderid")));
    // Sender 7 looks up "key7". An empty key ends the copy here, before any audio work, rather
    // than letting a plain container be written.
    SettingsRegistry::GetSecureString(kDctKeySection, keyName, task.key);
    if (!*task.key)
      return FailCopy(progress, kDctCopyKeyMissing);
  }
  DctFile file;
  CopyRecordFields(*record, file);
  if (!CopyAttachments(*record, file))
    return FailCopy(progress, kDctCopyAttachmentFailed);

  // The two numbers are start and width. Audio covers 0.0 to 0.8 and saving the remaining 0.2, so
  // half of the saving shows as 0.9.
  DctCopyStepWait audioPart(progress, 0.0, kAudioProgressShare);
  LSoundSource audio;
  // A false return covers both a cancel and a failure, so the wait is asked which it was; a cancel
  // gets no message.
  if (!OpenRecordAudio(*record, &audioPart, audio))
    return audioPart.IsCancelled() ? kResultCancelled : FailCopy(progress, kDctCopyAudioFailed);
  OpenTempFolder folder;
  DctFile scratch;
  // The key is set only after the scratch container, which is plain, was read back.
  char key[kPathSize];
  CopyBounded(key, task.key, sizeof key);
  // LoadDctFile gets its key through the task, so the task must go in with an empty one.
  task.key[0] = '\0';
  int result = CompressAudio(&audioPart, audio, folder, scratch, task);
  audio.Reset();
  if (result == kResultDone) {
    // The channels stay in the task from the read-back; path, key and header switch from the
    // scratch container to the final one. All three must be set before SaveDctFile.
    CopyBounded(task.path, path, sizeof task.path);
    CopyBounded(task.key, key, sizeof task.key);
    task.file = &file;
    DctCopyStepWait savePart(progress, kAudioProgressShare, 1.0 - kAudioProgressShare);
    result = FromDctResult(SaveDctFile(&savePart, task));
  }
  std::memset(key, 0, sizeof key);
  // Compressing and saving share this one message, while a cancel passes through silently.
  if (result == kResultFailed)
    return FailCopy(progress, kDctCopySaveFailed);
  return result;
}
