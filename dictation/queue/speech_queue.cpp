/*
 * Turns queued recordings into text on one worker thread. Run drains the folder and then waits for
 * more; a job has its WAV locked, its settings read and its language resolved to a locale before
 * the start is posted and the recogniser runs. The port is atomic and the path in progress has its
 * own mutex, because other threads set or read them meanwhile.
 */
#include "dictation/queue/speech_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "dictation/queue/load_messages.h"
#include "dictation/queue/post_path_and_text.h"
#include "dictation/queue/speech_recognizer.h"
#include "dictation/record/dictation.h"
#include "platform/system/hidden_temp_file.h"

namespace {

constexpr int kWavLockTimeoutMs = 1000;
constexpr size_t kTextSize = 65536;
constexpr char kDefaultLanguage[] = "English (United States)";
constexpr char kDefaultLocale[] = "en-US";

std::string SpeechQueueFolder() {
  return JobFolder::PathOf(SpeechQueue::kFolderName);
}

// Each job is rewritten through a hidden file in the queue's folder (ItemQueue).
const sys::HiddenTempFilePlaceAdder kSpeechQueuePlace({&SpeechQueueFolder});

// SpeechQueue's constructor and destructor are protected, so the single instance needs a derived
// type.
class SpeechQueueInstance : public SpeechQueue {};

// True when the WAV can be opened, share-locked and has content; the lock is held while `fd` is
// open.
bool OpenWav(const char* path, int* fd) {
  *fd = open(path, O_RDONLY | O_CLOEXEC);
  if (*fd < 0)
    return false;
  struct stat info;
  // The size is read only once the lock is held, so a writer that locks the file exclusively has
  // finished before an empty file is ruled out.
  return FlockWithRetry(*fd, LOCK_SH | LOCK_NB, kWavLockTimeoutMs) == 0 && fstat(*fd, &info) == 0 &&
         info.st_size > 0;
}

}  // namespace

SpeechQueue& SpeechQueue::Instance() {
  static SpeechQueueInstance queue;
  return queue;
}

// Members are destroyed after this body, so the thread has to end here, while the folder, mutex
// and port it uses still exist.
SpeechQueue::~SpeechQueue() {
  StopAndWait();
}

void SpeechQueue::GetPathInProgress(char* out) {
  std::lock_guard<std::mutex> hold(progressMutex_);
  CopyBounded(out, pathInProgress_, kPathSize);
}

// The path is stored before the message goes out, so a receiver of the start message already finds
// it through GetPathInProgress. It stays there after the job, until the next start replaces it.
void SpeechQueue::Post(int id, const char* path, const char* text) {
  if (id == kSpeechMsgStarted) {
    std::lock_guard<std::mutex> hold(progressMutex_);
    CopyBounded(pathInProgress_, path, sizeof pathInProgress_);
  }
  LQueuedNotifyDataHandler* port = port_.load();
  PostPathAndText(&port, id, path, text);
}

int SpeechQueue::RunSpeechToTextJob(const SpeechJob& job) {
  int fd = -1;
  const bool usable = OpenWav(job.wavFilePath, &fd);
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0)
        close(fd);
    }
  } closer{fd};
  // The closer comes before this test because OpenWav can fail with the descriptor open, when the
  // lock or the size check fails. It also keeps the share lock until recognition is over.
  if (!usable)
    return 2;
  char datPath[kPathSize];
  if (!PathChangeExtension(datPath, job.wavFilePath, ".dat") || !FileExists(datPath))
    return 2;

  SpeechRequest request;
  char speaker[SettingsRegistry::kValueSize];
  char language[SettingsRegistry::kValueSize];
  char locale[SpeechRecognizer::kLocaleSize];
  request.engine = SettingsRegistry::GetUserInt("SpeechCommand", "Engine", 0);
  SettingsRegistry::GetUserString("SpeechCommand", "Speaker", "", speaker);
  request.speaker = speaker;
  request.engineId = SettingsRegistry::GetUserInt("SpeechToText", "EngineID", 0);
  SettingsRegistry::GetUserString("SpeechToText", "Language", kDefaultLanguage, language);
  CopyBounded(locale, kDefaultLocale, sizeof locale);
  SpeechRecognizer& recognizer = SpeechRecognizer::Current();
  char resolved[SpeechRecognizer::kLocaleSize] = {};
  const int resolvedResult = recognizer.ResolveLocale(this, language, resolved);
  if (resolvedResult == 1)
    return 1;
  // Result 2, or an empty answer, leaves the default: with no language set, "English (United
  // States)" is asked for and "en-US" is used if it cannot be resolved.
  if (resolvedResult == 0 && resolved[0])
    CopyBounded(locale, resolved, sizeof locale);
  request.locale = locale;

  Post(kSpeechMsgStarted, datPath, "");
  LArray<char> text;
  if (!text.Allocate(kTextSize))
    return 2;
  const int result = recognizer.Run(this, request, job.wavFilePath, text.data, kTextSize);
  text[kTextSize - 1] = '\0';
  // Posted whatever the result, so a start is followed by a text even when the recogniser fails;
  // the default recogniser gives an empty one.
  Post(kSpeechMsgText, datPath, text.data);
  return result;
}

void SpeechQueue::Run() {
  SetCurrentThreadTag("ProcessListEx");
  do {
    // Reset before the folder is drained: a job added during the draining raises the signal again
    // and ends the wait below, whereas a reset afterwards could lose it.
    folder_.AddedSignal().Reset();
    for (;;) {
      SpeechJob job;
      // Cancellation is tested before popping, so a stop leaves the jobs not yet begun in the
      // queue.
      if (IsCancelled() || !PopNext(job))
        break;
      (void)RunSpeechToTextJob(job);
    }
  } while (folder_.WaitForWork(*this, kRescanMs) != kWaitCancelled);
}
