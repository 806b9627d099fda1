#include "dictation/load/process_load_job.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "audio/open/open_sound_file_errors.h"
#include "core/crypto/sha256.h"
#include "core/files/file_stamp.h"
#include "core/files/file_writers.h"
#include "core/log/log.h"
#include "core/text/short_string.h"
#include "core/text/utf.h"
#include "core/threads/queued_notify_data_handler.h"
#include "core/threads/wait_interface.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/list/dictation_list.h"
#include "dictation/load/dss_conversion.h"
#include "dictation/load/error_collecting_wait.h"
#include "dictation/load/special_audio_process.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"
#include "dictation/record/store_settings.h"

namespace {

std::atomic<LQueuedNotifyDataHandler*> loadPort{nullptr};

void PostPath(int id, const char* datPath) {
  LQueuedNotifyDataHandler* port = loadPort.load();
  LQueuedNotifyDataHandler::PostData(&port, id, datPath, strlen(datPath) + 1);
}

void Report(LWaitInterface* reporter, const char* text) {
  if (reporter)
    reporter->ReportMessage(text);
}

// The [file] key of the fingerprint of the file a record was loaded from: the digest of its size
// and of its first and last kFingerprintEndBytes, which tells two recordings apart without reading
// a long one twice (the load reads it once to decode).
constexpr char kLoadFileDigestKey[] = "loadfiledigest";
constexpr int64_t kFingerprintEndBytes = 1 << 20;

// The file's name as messages show it.
void ShownFileName(const char* path, char (&out)[kPathSize]) {
  char name[kPathSize];
  (void)PathGetFileName(name, path);
  FileNameForDisplay(out, name, sizeof out);
}

// Reports `text` about the file at `path`, naming the file: a load runs on its own, often of a
// file the user never chose (the intake's), so every message it shows says which file it is about.
void ReportAboutFile(LWaitInterface* reporter, const char* text, const char* path) {
  char shownName[kPathSize];
  ShownFileName(path, shownName);
  LLongString named;
  ErrorCollectingWait::NameFile(text, shownName, named);
  Report(reporter, named.c_str());
}

bool IsExtension(const char* path, const char* extension) {
  char actual[kPathSize];
  return PathGetExtension(actual, path) && strcasecmp(actual, extension) == 0;
}

// Creation time of the file in seconds; 0 when the system cannot tell.
int64_t BirthTime(const char* path) {
  struct statx info;
  if (statx(AT_FDCWD, path, 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
    return 0;
  return info.stx_btime.tv_sec;
}

void WriteInt64(Dictation& record, const char* key, int64_t value) {
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, value);
  record.WriteString(Dictation::kFileSection, key, text);
}

// The server's details of a dictation that came from the dictation server.
void WriteServerFields(const LoadJob& job, Dictation& record) {
  record.WriteString("Velmora", "DatabaseID", job.databaseId.Text());
  record.WriteString("Velmora", "IncomingSection", job.incomingSection);
  record.WriteString("Velmora", "RecordingID", job.recordingId.Text());
  record.WriteString("Velmora", "TranscriptID", job.transcriptId.Text());
  record.WriteString(Dictation::kFileSection, "name", job.dictationName);
  record.WriteString(Dictation::kFileSection, "senderemail", job.senderEmail);
  record.WriteString(Dictation::kFileSection, "sendername", job.senderName);
  const int local = ServerPriority::ToLocal(job.priority);
  if (local >= 0)
    record.WriteInt(Dictation::kFileSection, "priority", local);
  if (job.deadline > 0)
    WriteInt64(record, "deadline", job.deadline);
  char notesPath[kPathSize];
  if (!job.notes.IsEmpty() && RecordSiblingPath(record.path, kNotesSuffix, notesPath)) {
    const int fd = open(notesPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const ssize_t written = write(fd, job.notes.c_str(), job.notes.Length());
      (void)written;  // notes that cannot be written leave the record without them
      close(fd);
    }
  }
}

// Loads the sound of a converted file in place of the job's own, then removes the converted file:
// the job keeps naming its source, which a load that deletes its source deletes.
int LoadConvertedAudio(LoadJob& job,
                       LWaitInterface* reporter,
                       Dictation& record,
                       const char* converted) {
  char source[kPathSize];
  CopyBounded(source, job.filePath, sizeof source);
  CopyBounded(job.filePath, converted, sizeof job.filePath);
  const int result = LoadAudioFile(job, reporter, record);
  CopyBounded(job.filePath, source, sizeof job.filePath);
  unlink(converted);
  return result;
}

// Steps 3 and 4: the audio (or container) into the record. `shown` tells whether a message went
// to the user already.
int LoadContent(LoadJob& job,
                LWaitInterface* reporter,
                Dictation& record,
                bool* notice,
                bool* shown) {
  if (IsExtension(job.filePath, ".dct")) {
    DctLoadContext context{&record, 0};
    const int result = LoadDctDictation(reporter, context);
    if (result != 0) {
      *shown = true;  // the container's loader reported its message
      return result;
    }
    if (context.notice) {
      *notice = true;
      return 0;
    }
    if (job.recordingId.IsValid())
      WriteServerFields(job, record);
    return 0;
  }

  char title[kPathSize];
  (void)PathGetFileTitle(title, job.filePath);
  char shownTitle[kPathSize];
  FileNameForDisplay(shownTitle, title, sizeof shownTitle);  // a name to show, not a path
  record.WriteString(Dictation::kFileSection, "name", shownTitle);
  WriteInt64(record, "date",
             IsExtension(job.filePath, ".aiff") ? int64_t(time(nullptr)) : BirthTime(job.filePath));
  record.Save();
  int result = 0;
  if (IsExtension(job.filePath, ".dss")) {
    char converted[kPathSize];
    result = ConvertDssFile(job, reporter, converted);
    if (result == 0)
      result = LoadConvertedAudio(job, reporter, record, converted);
  } else {
    int mediaType = record.GetInt(Dictation::kFileSection, "mediatype", 0);
    if (mediaType > 1)
      mediaType = 0;
    if (mediaType == 0) {
      result = LoadAudioFile(job, reporter, record);
    } else if (mediaType == 1) {
      result = LoadVideoFile(job, reporter, record);
    } else {
      Report(reporter, kInvalidMediaType);
      *shown = true;
      return 2;
    }
  }
  if (result == 2) {
    Report(reporter, job.errorText.IsEmpty() ? kFailedToConvert : job.errorText.c_str());
    *shown = true;
  }
  return result;
}

// Deletes the job's source once the record `datPath` that holds it is on the disk, unless a
// writer changed it since the load read it (`loaded`) or holds it open for writing: what it adds
// is not in the record, and the file stays to be loaded again, whole.
void DeleteLoadedSource(const LoadJob& job,
                        const FileStamp& loaded,
                        const char* datPath,
                        LWaitInterface* reporter) {
  if (!(FileStamp::At(job.filePath) == loaded) ||
      WritersOfPath(job.filePath) == FileWriters::kSome) {
    Log::Printf(kChangedWhileLoadedLog, job.filePath);
    return;
  }
  if (!SyncRecordFiles(datPath)) {
    Log::Printf(kNotOnDiskLog, job.filePath);
    return;
  }
  if (unlink(job.filePath) != 0) {
    LLongString text;
    text.Format(kDeleteFailed, job.filePath);
    Report(reporter, text.c_str());
  }
}

}  // namespace

void SetLoadPort(LQueuedNotifyDataHandler* port) {
  loadPort.store(port);
}

namespace {

// Writes the record's media type (`kind`) and media file name: <title>.wav for sound, else
// <title><extension>; first [file] loadfile when `loadFile` is not null.
bool WriteMediaFields(Dictation& record, int kind, const char* extension, const char* loadFile) {
  char title[kPathSize];
  if (!PathGetFileTitle(title, record.path))
    return false;
  // The record's own files (its key file, audio, notes, backup) keep their names: video media
  // whose name would be one of them is stored under a name of its own.
  const char* suffix = extension;
  const char* tag = "";
  if (kind == kFileKindAudio) {
    suffix = kAudioSuffix;
  } else {
    for (const char* reserved : {".dat", kAudioSuffix, kNotesSuffix, kOriginalAudioSuffix}) {
      if (strcasecmp(extension, reserved) == 0)
        tag = "_media";
    }
  }
  char name[kPathSize];
  const int length = snprintf(name, sizeof name, "%s%s%s", title, tag, suffix);
  if (length < 0 || size_t(length) >= sizeof name)
    return false;  // a cut name would name another file
  if (loadFile && !record.SetLoadFile(loadFile))
    return false;
  record.WriteInt(Dictation::kFileSection, "mediatype", kind);
  record.WriteString(Dictation::kFileSection, "mediafilename", name);
  return true;
}

}  // namespace

bool SetMediaFields(Dictation& record, const char* sourcePath, bool writeLoadFile) {
  char extension[kPathSize];
  if (!PathGetExtension(extension, sourcePath))
    return false;
  const StoreFileType* type = StoreSettings::Instance().FindType(extension);
  if (!type || (type->kind != kFileKindAudio && type->kind != kFileKindVideo))
    return false;
  return WriteMediaFields(record, int(type->kind), extension, writeLoadFile ? sourcePath : nullptr);
}

bool SetSoundMediaFields(Dictation& record) {
  return WriteMediaFields(record, kFileKindAudio, kAudioSuffix, nullptr);
}

int LoadFileIntoDictation(LoadJob& job, LWaitInterface* jobReporter, Dictation& record) {
  // What the load tells the user goes on to the job's reporter, naming the file; the first text is
  // kept as the record's reason when the load fails.
  // What the load reads; a source written to after this is not deleted.
  const FileStamp loaded = FileStamp::At(job.filePath);
  ErrorCollectingWait watched(jobReporter, ErrorCollectingWait::Messages::kPassOn);
  LWaitInterface* reporter = &watched;
  job.errorText.AssignCString("");
  record.WriteString(Dictation::kFileSection, Dictation::kLoadErrorKey, nullptr);
  record.WriteString(Dictation::kFileSection, Dictation::kKeptFileKey, nullptr);
  char shownName[kPathSize];
  ShownFileName(job.filePath, shownName);
  watched.NameFileInMessages(shownName);
  reporter->SetStatusText(shownName, 0);
  record.WriteString(Dictation::kFileSection, "loadcomplete", "false");
  record.Save();
  if (!SetMediaFields(record, job.filePath, true))
    return 2;

  bool notice = false;
  bool shown = false;
  const int result = LoadContent(job, reporter, record, &notice, &shown);
  if (result == 1) {
    record.Save();
    PostPath(kLoadMsgRecordChanged, record.path);
    return 1;
  }
  if (result != 0) {
    if (!shown)
      Report(reporter, job.errorText.IsEmpty() ? kFailedToLoad : job.errorText.c_str());
    record.WriteString(Dictation::kFileSection, Dictation::kLoadErrorKey,
                       watched.error.IsEmpty() ? kFailedToLoad : watched.error.c_str());
    record.Save();
    PostPath(kLoadMsgRecordChanged, record.path);
    return 2;
  }
  if (notice) {
    record.Save();
    PostPath(kLoadMsgNotice, record.path);
    DeleteLoadedSource(job, loaded, record.path, reporter);
    return 0;
  }

  PostPath(kLoadMsgRecordChanged, record.path);
  if (ShouldRunAutoSpecialProcess()) {
    SpecialProcessRequest request{&record, uint32_t(GetAutoSpecialProcessMode()), 1};
    (void)ApplySpecialAudioProcess(reporter, request);  // a failure leaves the audio as loaded
  }
  record.WriteString(Dictation::kFileSection, "loadcomplete", "true");
  record.Save();
  PostPath(kLoadMsgLoadCompleted, record.path);

  if (job.deleteAfterLoad)
    DeleteLoadedSource(job, loaded, record.path, reporter);
  return 0;
}

int ProcessLoadJob(LWaitInterface* reporter, LoadJob& job) {
  char extension[kPathSize];
  if (!PathGetExtension(extension, job.filePath))
    extension[0] = 0;  // a cut extension is no supported one
  if (!StoreSettings::Instance().IsSupportedType(extension)) {
    LLongString text;
    text.Format(kUnsupportedFormat, extension);
    ReportAboutFile(reporter, text.c_str(), job.filePath);
    return 2;
  }
  // What the check against the list reads; a source written to after this is not deleted.
  const FileStamp checked = FileStamp::At(job.filePath);
  struct stat info = {};
  const bool isAiff = strcasecmp(extension, ".aiff") == 0;
  // A folder or a file that cannot be read is told at once and makes no record. (A CD track is
  // named by an ".aiff" path that does not exist.)
  if (!(isAiff && job.ripFromAudioCd) && ReportPathProblem(reporter, job.filePath))
    return 2;
  if (stat(job.filePath, &info) != 0 && !isAiff)
    return 2;
  const int64_t modified = int64_t(info.st_mtime);
  // A path and a second do not tell one file from another (the intake's copies in the Caches
  // folder reuse names as soon as the earlier file has loaded): the content's fingerprint does.
  char digest[kSha256HexSize] = {};
  if (!(isAiff && job.ripFromAudioCd))
    (void)Sha256HexOfFileSizeAndEnds(job.filePath, kFingerprintEndBytes, digest);

  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  char value[kPathSize];
  for (Dictation* record = list.head; record; record = record->next) {
    record->GetLoadFile(value);
    if (strcmp(value, job.filePath) != 0)
      continue;
    record->GetString(Dictation::kFileSection, "loadcomplete", "", value);
    if (strcmp(value, "false") == 0)
      return LoadFileIntoDictation(job, reporter, *record);
    record->GetString(Dictation::kFileSection, "loadfiledate", "", value);
    if (strtoll(value, nullptr, 10) != modified || !value[0])
      continue;
    // Records made before digests were kept go by the path and the second alone.
    record->GetString(Dictation::kFileSection, kLoadFileDigestKey, "", value);
    if (value[0] && strcmp(value, digest) != 0)
      continue;
    ReportAboutFile(reporter, kAlreadyInList, job.filePath);
    if (job.deleteAfterLoad)
      DeleteLoadedSource(job, checked, record->path, reporter);
    return 2;
  }

  Dictation record;
  if (!record.Create()) {
    ReportAboutFile(reporter, kFailedToLoad, job.filePath);
    return 2;
  }
  if (!SetMediaFields(record, job.filePath, true))
    return 2;
  WriteInt64(record, "loadfiledate", modified);
  record.WriteString(Dictation::kFileSection, kLoadFileDigestKey, digest[0] ? digest : nullptr);
  const int result = LoadFileIntoDictation(job, reporter, record);
  record.Save();
  return result;
}
