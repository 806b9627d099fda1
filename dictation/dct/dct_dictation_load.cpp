/*
 * Fills a dictation record from a DCT container. LoadDctDictation reads the container, a second
 * time with the sender's key when the first read reports it missing, writes the header fields and
 * then has StoreContents write notes, attachments, channel files and audio in that order. The
 * steps return kDctDone, kDctCancelled or kDctFailed, and the first result other than kDctDone
 * ends the sequence. The question for a key crosses threads through two shared atomics: the port
 * it is posted to and the answer that the load polls.
 */
#include "dictation/dct/dct_dictation_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "audio/cache/render_stream_to_sink.h"
#include "audio/codecs/wav_writers.h"
#include "core/files/file_copy.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_range_wait.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/dct/dct_channel_stream.h"
#include "dictation/dct/dct_io.h"
#include "dictation/dct/note_bookmarks.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "dictation/record/record_files.h"

namespace {

constexpr char kUntitled[] = "Untitled";
constexpr char kSavingFormat[] = "Saving: %s";
constexpr int kAudioBits = 16;
// How often a container attachment whose name is taken is tried under a numbered name.
constexpr int kMaxAttachmentRenames = 9;
// Not owned. It is atomic because one thread sets it while loads on others read it.
std::atomic<LQueuedNotifyDataHandler*> g_keyPromptPort{nullptr};

// The order is that of DctFile::fields: index 0 is stored as "sendername", index 9 as "address4".
const char* const kFieldKeys[kDctFieldCount] = {"sendername", "senderemail", "company",  "phone",
                                                "cell",       "fax",         "address1", "address2",
                                                "address3",   "address4"};

// Returns the failure code so that a caller can report and leave in one statement. Cancellation
// does not pass through here and gives no message.
int Fail(LWaitInterface* reporter, const char* message) {
  reporter->ReportMessage(message);
  return kDctFailed;
}

void WriteHeader(Dictation& record, const DctFile& file) {
  const char* section = Dictation::kFileSection;
  record.WriteString(section, "status", "Received");
  // Written as a 64-bit value, so a sender id above 2147483647 stays positive.
  IniFile::WriteInt64(record.path, section, "senderid", file.senderId);
  IniFile::WriteInt64(record.path, section, "number", file.number);
  IniFile::WriteInt64(record.path, section, "date", static_cast<int64_t>(file.created));
  record.WriteString(section, "name", *file.name ? file.name : kUntitled);
  for (int i = 0; i < kDctFieldCount; ++i)
    record.WriteString(section, kFieldKeys[i], file.fields[i]);
  record.WriteInt(section, "priority", file.priority);
}

// Notes to "<base>.txt", or to an attachment when they are too long for the notes pane.
int StoreNotes(LWaitInterface* reporter, Dictation& record, LLongString& notes) {
  // The limit itself already counts as too long: 102399 bytes stay notes, 102400 become an
  // attachment.
  if (notes.length >= kDctMaxNotesBytes) {
    char name[kPathSize];
    // Reads back the name that WriteHeader stored, so the header has to be written first. "Letter
    // to Bob" gives the attachment "Letter to Bob.txt".
    record.GetString(Dictation::kFileSection, "name", kUntitled, name);
    LShortString attachment;
    attachment.Format("%s.txt", name);
    if (!record.attachments.AddFromMemory(
            attachment, reinterpret_cast<const uint8_t*>(notes.c_str()), notes.length))
      return Fail(reporter, kDctWriteFailed);
    LShortString message;
    message.Format(kDctNotesMoved, attachment.c_str());
    // This message only informs the user; the result is still kDctDone and the load goes on.
    reporter->ReportMessage(message);
    return kDctDone;
  }
  char notesPath[kPathSize];
  // A path that cannot be formed and a file that cannot be opened both end as -1, so one check
  // below covers them.
  int fd = RecordSiblingPath(record.path, kNotesSuffix, notesPath)
               ? open(notesPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
               : -1;
  bool written =
      fd != -1 && WriteWithProgress(nullptr, fd, notes.c_str(), notes.length) == kResultDone;
  if (fd != -1)
    close(fd);
  return written ? kDctDone : Fail(reporter, kDctWriteFailed);
}

// Has no result: an attachment that is refused under its own name and under all the numbered names
// is left out, and the load continues.
void StoreAttachments(Dictation& record, const DctFile& file) {
  for (DctAttachment* node = file.attachments.head; node; node = node->next) {
    bool added = record.attachments.AddFromMemory(node->name, node->data.data, node->size);
    // The first free number wins, so a second "x.dat" is stored as "1_x.dat".
    for (int n = 1; !added && n <= kMaxAttachmentRenames; ++n) {
      LShortString numbered;  // two attachments of one name: keep both
      numbered.Format("%d_%s", n, node->name);
      added = record.attachments.AddFromMemory(numbered, node->data.data, node->size);
    }
  }
}

// Writes the bytes of each channel unchanged, numbered from 1 in list order. Files already written
// stay when a later one fails or is cancelled.
int StoreChannelFiles(LWaitInterface* reporter, Dictation& record, const DctTask& task) {
  int n = 0;
  for (BlockListNode* node = task.channels.head; node; node = node->next) {
    LShortString suffix;
    suffix.Format(kChannelFileFormat, ++n);
    LShortString status;
    status.Format(kSavingFormat, suffix.c_str());
    reporter->SetStatusText(status, 0);
    char path[kPathSize];
    int fd = RecordSiblingPath(record.path, suffix, path)
                 ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                 : -1;
    int result =
        fd == -1 ? kResultFailed : WriteWithProgress(reporter, fd, node->buffer.data, node->size);
    if (fd != -1)
      close(fd);
    // Handled apart from failure so that a cancelled load ends without an error message.
    if (result == kResultCancelled)
      return kDctCancelled;
    if (result != kResultDone)
      return Fail(reporter, kDctWriteFailed);
  }
  return kDctDone;
}

int RenderAudio(LWaitInterface* reporter, Dictation& record, const DctTask& task) {
  // Opening the stream takes the third quarter of the progress and rendering the last one. Both
  // ranges are relative to the whole load, so this function needs the unscaled reporter.
  ProgressRangeWait streamPart(reporter, 0.5, 0.25);
  LSoundSource stream;
  CreateDctSoundSource(stream, &streamPart, task.channels);
  if (stream.GetStatus() != kSourceUsable)
    return Fail(reporter, kDctCodecMissing);
  char wavPath[kPathSize];
  if (!RecordSiblingPath(record.path, kAudioSuffix, wavPath))
    return Fail(reporter, kDctCannotWriteAudio);
  // Takes rate and channel count from the stream, so the WAV file has the format in which the
  // samples are read.
  LSoundSink sink = CreateWavWriter(wavPath, stream.GetRate(), stream.GetChannels(), kAudioBits, 0);
  if (sink->HasError())
    return Fail(reporter, kDctCannotWriteAudio);
  ProgressRangeWait renderPart(reporter, 0.75, 0.25);
  RenderStreamParams params;
  params.source = stream;
  params.sink = sink;
  int result = RenderStreamToSink(&renderPart, params);
  // The sink is finished only after a complete render. A cancelled render skips this branch and
  // its code is returned as it is.
  if (result == kDctFailed || (result == kDctDone && !FinishSink(sink)))
    return Fail(reporter, kDctConversionFailed);
  return result;
}

// Notes, bookmarks, attachments, channel files and audio.
int StoreContents(LWaitInterface* reporter, Dictation& record, DctTask& task) {
  DctFile& file = *task.file;
  // Comes before the notes are stored because it takes the bookmark lines out of the text. The
  // length limit therefore applies to what remains.
  TakeBookmarksFromNotes(file.notes, record.bookmarks);
  int result = StoreNotes(reporter, record, file.notes);
  if (result != kDctDone)
    return result;
  // Follows the notes, so if those became an attachment, one of the same name from the container
  // gets a number.
  StoreAttachments(record, file);
  record.WriteInt(Dictation::kFileSection, "nowf", task.ChannelCount());
  ProgressRangeWait storePart(reporter, 0.25, 0.25);
  if ((result = StoreChannelFiles(&storePart, record, task)) != kDctDone)
    return result;
  return RenderAudio(reporter, record, task);
}

// Sender 31 is looked up as "key31". The callers take an empty `key` to mean that none is stored.
void ReadSenderKey(uint32_t senderId, char (&key)[kPathSize]) {
  char keyName[32];
  snprintf(keyName, sizeof keyName, kDctKeyNameFormat, senderId);
  SettingsRegistry::GetSecureString(kDctKeySection, keyName, key);
}

// Asks the main window for the sender's key and waits for the typist's answer; true when a key
// was stored. No port, or a stop of the waiting queue, counts as no key.
bool AskForSenderKey(LWaitInterface* waiter, const char* containerPath, uint32_t senderId) {
  // Read once into a local, so the test for null and the post use the same port even if it is
  // changed in between.
  LQueuedNotifyDataHandler* port = g_keyPromptPort.load();
  if (!port || waiter->IsCancelled())
    return false;
  char name[kPathSize];
  if (!PathGetFileName(name, containerPath))
    return false;
  // Holds the longest name with its zero plus the id. For "in.dct" 7 + 4 = 11 bytes are sent.
  char payload[kPathSize + sizeof senderId];
  const size_t nameBytes = strlen(name) + 1;
  memcpy(payload, name, nameBytes);
  // Copied bytewise because the id follows the name at an offset that need not be aligned.
  memcpy(payload + nameBytes, &senderId, sizeof senderId);
  // Must happen before the post. An answer left from an earlier question would end the wait at
  // once, and a reset after the post could erase the new answer.
  KeyPromptAnswer().store(0);
  LQueuedNotifyDataHandler::PostData(&port, kLoadMsgKeyPrompt, payload,
                                     nameBytes + sizeof senderId);
  uint32_t answer = 0;
  while ((answer = KeyPromptAnswer().load()) == 0) {
    // A true result means that the wait was stopped, which ends the question without a key.
    if (waiter->Sleep(kDctKeyPromptPollMs))
      return false;
  }
  // The answer carries no key, so the caller reads the settings again.
  return answer >= 2;
}

}  // namespace

// One variable for the whole process, so it can serve one open question at a time.
std::atomic<uint32_t>& KeyPromptAnswer() {
  static std::atomic<uint32_t> answer{0};
  return answer;
}

void SetDctKeyPromptPort(LQueuedNotifyDataHandler* port) {
  g_keyPromptPort.store(port);
}

int LoadDctDictation(LWaitInterface* reporter, DctLoadContext& context) {
  LDefaultWait quiet;
  if (!reporter)
    reporter = &quiet;
  Dictation& record = *context.record;
  DctFile file;
  DctTask task;
  task.file = &file;
  record.GetLoadFile(task.path);
  reporter->SetStatusText(kDctLoadTitle, 0);

  ProgressRangeWait readPart(reporter, 0.0, 0.25);
  int result = LoadDctFile(&readPart, task);
  // The first read runs without a key and still yields the sender id, which is needed to find the
  // key.
  if (result == kDctDone && file.cipher == DctCipherState::kKeyMissing) {
    ReadSenderKey(file.senderId, task.key);
    // The typist is asked only when the settings hold nothing. A stored key that does not fit goes
    // straight to the second read and fails there.
    if (!*task.key && AskForSenderKey(reporter, task.path, file.senderId))
      ReadSenderKey(file.senderId, task.key);
    // Checks the key itself and not the answer, since an answer of 2 does not prove that something
    // was stored.
    if (!*task.key)
      return Fail(reporter, kDctKeyMissing);
    result = LoadDctFile(&readPart, task);
  }
  // No message is added here because LoadDctFile has already reported its own.
  if (result != kDctDone)
    return result;

  // Stored before the notice check, so a container that is only a notice still leaves its sender
  // and number in the record.
  IniFile::WriteInt64(record.path, Dictation::kFileSection, "senderid", file.senderId);
  IniFile::WriteInt64(record.path, Dictation::kFileSection, "number", file.number);
  record.modified = 1;
  if (file.noticeOnly) {
    context.notice = 1;
    return kDctDone;
  }
  // Must precede StoreContents, which takes the name of a notes attachment from the record.
  WriteHeader(record, file);
  result = StoreContents(reporter, record, task);
  record.Save();  // the lists too when a later step failed: the key file names every file made
  return result;
}
