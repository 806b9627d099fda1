/*
 * Runs the background intake loop: settings decide which receive sources are due, each due source
 * goes to the folder, FTP or server fetcher, and the outcome is posted to the main window. Between
 * passes the thread waits for a timeout, the wake signal, a settled arrival or a change of
 * sources, and the folders that had arrivals are handed to the next pass. Fault texts are
 * collected per source run and compared with that source's previous run, so a lasting fault is
 * shown once. For server sources, a pass first lists the local records, lets the fetcher mark
 * those the server still has, and then reports the unmarked ones. The signals must be reset before
 * the state they announce is read, or a request could be lost.
 */
#include "transfer/intake/intake_thread.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/server_id.h"
#include "core/threads/queued_notify_data_handler.h"
#include "dictation/list/dictation_list.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "transfer/intake/folder_intake.h"
#include "transfer/intake/ftp_intake.h"
#include "transfer/intake/incoming_sections.h"
#include "transfer/intake/intake_failure_log.h"
#include "transfer/intake/server_intake.h"
#include "transfer/net/net_socket.h"

namespace {

constexpr char kOldFileTypesName[] = "FileTypes";
constexpr char kFileTypeEnabledName[] = "Enabled";
constexpr char kServerSection[] = "Velmora";
constexpr int kLoadModeOne = 0;
constexpr int kLoadModeAll = 1;
constexpr int kLoadModeAutomatic = 2;
constexpr int kLoadModeUnset = -1;
// Stands in for a missing last check. It is 1 rather than 0 because DecideBudget treats a stored 0
// as due at once, even with an interval below one minute.
constexpr int64_t kDefaultLastCheck = 1;
constexpr int64_t kSecondsPerMinute = 60;

// The bits of the older "FileTypes" value and the extensions each stands for.
struct OldFileTypeBit {
  unsigned bit;
  const char* extension;
};
constexpr OldFileTypeBit kOldFileTypeBits[] = {
    {1, ".dct"}, {2, ".wav"}, {4, ".mp3"}, {8, ".aif"}, {8, ".aiff"},
};

// A file type's "Enabled" flag; none when the source stores no flag for the type.
std::optional<bool> ReadEnabledFlag(const char* key) {
  char value[SettingsRegistry::kValueSize];
  if (!SettingsRegistry::GetUserString(key, kFileTypeEnabledName, "", value))
    return std::nullopt;
  // An empty value and exactly "0" mean off; anything else, even "00", means on. Off still counts
  // as a stored flag, which matters to BuildFileTypeFilter.
  return value[0] && !(value[0] == '0' && value[1] == '\0');
}

// Whether one of the first `count` receive sources is a dictation server.
bool HasServerSource(int count) {
  for (int i = 0; i < count; ++i) {
    if (IncomingSourceType(IncomingSectionName(i).c_str()) == kIncomingTypeServer)
      return true;
  }
  return false;
}

}  // namespace

// The instance is never deleted, so its destructor does not run at process exit; the thread has to
// be stopped explicitly.
IntakeThread& IntakeThread::Instance() {
  static IntakeThread* instance = new IntakeThread();  // lives as long as the process
  return *instance;
}

IntakeThread::~IntakeThread() {
  // The thread must have ended before the members are destroyed, because Run uses the signals, the
  // fault sets and the arrivals until it returns.
  StopAndWait();
}

void IntakeThread::SetNotifyTarget(LWaitInterface* target) {
  // The callbacks below hold the same mutex while they call the target. Once this returns, no call
  // to the old target is still running, so its owner may destroy it. A target must not call back
  // into this method from a callback, since the mutex is not recursive.
  std::lock_guard<std::mutex> hold(targetMutex_);
  target_ = target;
}

void IntakeThread::SourcesChanged() {
  // Set before the signal, so that a thread woken by the signal already finds the request. The
  // fault sets belong to the intake thread, so RunPass does the clearing.
  forgetShownFaults_.store(true);
  sourcesChanged_.Set();
}

void IntakeThread::ReportMessage(const char* text) {
  IntakeFailureLog::WriteUnlessLogged(text);
  if (!reportingSource_.empty()) {
    // The comparison is with the source's previous run, not with this one: a text reported twice
    // in its first failing run is passed on both times. It is added to faultsNow_ even when it is
    // not shown, otherwise the fault would reappear every second run.
    const bool shownBefore = shownFaults_[reportingSource_].count(text) != 0;
    faultsNow_.insert(text);
    if (shownBefore)
      return;
  }
  std::lock_guard<std::mutex> hold(targetMutex_);
  if (target_)
    target_->ReportMessage(text);
}

void IntakeThread::SetStatusText(const char* text, int line) {
  std::lock_guard<std::mutex> hold(targetMutex_);
  if (target_)
    target_->SetStatusText(text, line);
}

void IntakeThread::SetProgress(double fraction) {
  std::lock_guard<std::mutex> hold(targetMutex_);
  if (target_)
    target_->SetProgress(fraction);
}

void IntakeThread::PostMessage(int code, const void* bytes, uint64_t length) {
  if (!messageSlot_)
    return;
  if (bytes)
    LQueuedNotifyDataHandler::PostData(messageSlot_, code, bytes, length);
  else
    LQueuedNotifyDataHandler::PostCode(messageSlot_, code);
}

std::vector<std::string> IntakeThread::BuildFileTypeFilter(const StoreSettings& store,
                                                           const char* section) {
  std::vector<std::string> extensions;
  char bits[SettingsRegistry::kValueSize];
  // An existing bit value settles the matter alone: 5 gives ".dct" and ".mp3", and 0 gives an
  // empty list instead of falling through to the newer settings.
  if (SettingsRegistry::GetUserString(section, kOldFileTypesName, "", bits)) {
    const unsigned value = static_cast<unsigned>(std::strtoul(bits, nullptr, 10));
    for (const OldFileTypeBit& type : kOldFileTypeBits)
      if (value & type.bit)
        extensions.emplace_back(type.extension);
    return extensions;
  }
  const std::string listKey = std::string(section) + "\\FileTypeList";
  // Becomes true as soon as one type has a flag, whether on or off. A source with every type
  // switched off therefore gets an empty list, not the full one, and a type without a flag counts
  // as off once another type has one.
  bool stored = false;
  for (const StoreFileType& type : store.fileTypes) {
    const std::string key = listKey + "/" + type.name;
    const std::optional<bool> enabled = ReadEnabledFlag(key.c_str());
    stored = stored || enabled.has_value();
    if (enabled.value_or(false))
      extensions.emplace_back(type.extension);
  }
  // A source whose types were never chosen takes every type the program opens, as its page
  // shows it.
  if (!stored)
    for (const StoreFileType& type : store.fileTypes)
      extensions.emplace_back(type.extension);
  return extensions;
}

// Returns 0, kFetchOne or kFetchAll. Only a due automatic check writes to the settings; a check
// caused by a sync leaves the last check time as it was, so the interval keeps its rhythm.
uint16_t IntakeThread::DecideBudget(const char* section, bool syncRequested, time_t now) {
  switch (SettingsRegistry::GetUserInt(section, kIncomingLoadModeName, -1)) {
    case kLoadModeOne:
      return syncRequested ? kFetchOne : 0;
    case kLoadModeAll:
      return syncRequested ? kFetchAll : 0;
    case kLoadModeAutomatic:
    case kLoadModeUnset:
      // A source whose loading mode was never chosen loads as its page shows it: automatically.
      break;
    default:
      return 0;
  }
  if (syncRequested)
    return kFetchAll;
  const int64_t lastCheck =
      SettingsRegistry::GetUserInt64(section, kIncomingLastCheckName, kDefaultLastCheck);
  const int64_t interval = SettingsRegistry::GetUserInt(section, kIncomingCheckIntervalName,
                                                        kIncomingDefaultCheckInterval);
  const int64_t at = static_cast<int64_t>(now);
  // Skips the source while the interval runs. With a last check at 1000 and an interval of 5
  // minutes, 1300 is still skipped and 1301 is due. A last check later than now, as after the
  // clock was set back, counts as due, so the source is not blocked until the clock catches up.
  if (lastCheck != 0 &&
      (interval < 1 || (at >= lastCheck && at <= lastCheck + interval * kSecondsPerMinute)))
    return 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(at));
  // Stored before the fetch runs, so a failing source also waits a full interval before its next
  // automatic check.
  SettingsRegistry::SetUserString(section, kIncomingLastCheckName, text);
  return kFetchAll;
}

bool IntakeThread::ChecksAutomatically(const char* section) {
  const int mode = SettingsRegistry::GetUserInt(section, kIncomingLoadModeName, kLoadModeUnset);
  return (mode == kLoadModeAutomatic || mode == kLoadModeUnset) &&
         SettingsRegistry::GetUserInt(section, kIncomingCheckIntervalName,
                                      kIncomingDefaultCheckInterval) >= 1;
}

ArrivalFolders IntakeThread::AutomaticFolders() {
  ArrivalFolders folders;
  const int count = IncomingSourceCount();
  for (int i = 0; i < count; ++i) {
    const std::string section = IncomingSectionName(i);
    if (IncomingSourceType(section.c_str()) != kIncomingTypeFolder ||
        !ChecksAutomatically(section.c_str()))
      continue;
    // Two sources may name the same folder. Their extensions are gathered in one entry, so the
    // folder is watched for the types of both.
    std::vector<std::string>& extensions = folders[ReadIncomingFolder(section.c_str())];
    for (const std::string& extension :
         BuildFileTypeFilter(StoreSettings::Instance(), section.c_str()))
      extensions.push_back(extension);
  }
  return folders;
}

KnownServerDictations IntakeThread::BuildKnownServerDictations() {
  KnownServerDictations known;
  DictationList list;
  list.LoadFromFolder(kCurrentFolderMode);
  for (Dictation* record = list.head; record; record = record->next) {
    char text[IniFile::kValueSize];
    IniFile::GetString(record->path, kServerSection, "RecordingID", "", text);
    ServerId id;
    id.Assign(text);
    // Records without a well-formed recording id did not come from the server and are left out, so
    // they can't be reported as withdrawn. If two records carry the same id, the later one in the
    // list replaces the earlier.
    if (std::strlen(text) == ServerId::kLength && id.IsValid())
      known[text] = KnownServerDictation{record->path, false};
  }
  return known;
}

void IntakeThread::PostWithdrawn(const KnownServerDictations& known,
                                 const CompletedServers& completed) {
  for (const auto& [recordingId, dictation] : known) {
    // A record whose file disappeared during the pass, for example because the user deleted it,
    // needs no message.
    if (dictation.seen || access(dictation.recordPath.c_str(), F_OK) != 0)
      continue;
    char databaseId[IniFile::kValueSize];
    IniFile::GetString(dictation.recordPath.c_str(), kServerSection, "DatabaseID", "", databaseId);
    // An unmarked record means a withdrawal only if its own server's list was walked to the end.
    // Without this test, a failed logon would make every dictation of that server look withdrawn.
    if (completed.count(databaseId))
      PostMessage(kMsgDeletedOnServer, dictation.recordPath.c_str(),
                  dictation.recordPath.size() + 1);
  }
}

void IntakeThread::RunPass(time_t now, const std::set<std::string>& arrivedIn) {
  // Reset before the sync flag is taken. In the reverse order, a sync arriving between the two
  // steps would leave its flag set but lose its wake-up, and would wait for the next pass.
  wakeSignal_.Reset();
  const int count = IncomingSourceCount();
  // Only server sources use the known dictations: a pass without one lists no records.
  KnownServerDictations known;
  if (HasServerSource(count))
    known = BuildKnownServerDictations();
  CompletedServers completed;
  // Taken now: a Sync pressed during the pass sets it again (and wakes the thread) for one more.
  const bool sync = syncFlag_.exchange(0) != 0;
  if (forgetShownFaults_.exchange(false))
    shownFaults_.clear();
  // One socket is shared by the FTP sources of this pass and closed after the last of them.
  NetSocket ftpSocket;
  for (int i = 0; i < count && !IsCancelled(); ++i) {
    const std::string section = IncomingSectionName(i);
    const int type = IncomingSourceType(section.c_str());
    // Tested before DecideBudget, so that a source of another type does not get a last check time
    // stored.
    if (type != kIncomingTypeFolder && type != kIncomingTypeFtp && type != kIncomingTypeServer)
      continue;
    const std::vector<std::string> filter =
        BuildFileTypeFilter(StoreSettings::Instance(), section.c_str());
    const std::string folder =
        type == kIncomingTypeFolder ? ReadIncomingFolder(section.c_str()) : std::string();
    // An arrival overrides the interval but not the loading mode: a source that loads only on sync
    // stays idle. As DecideBudget is then not called, the last check time is unchanged.
    const bool arrival = arrivedIn.count(folder) && ChecksAutomatically(section.c_str());
    const uint16_t budget = arrival ? kFetchAll : DecideBudget(section.c_str(), sync, now);
    if (budget == 0)
      continue;
    // From here until it is cleared, ReportMessage files each fault under this source.
    reportingSource_ = section;
    faultsNow_.clear();
    int result = 0;
    if (type == kIncomingTypeFolder) {
      result = FolderIntake::Run(this, folder.c_str(), budget, filter, arrivals_.Settling());
    } else if (type == kIncomingTypeFtp) {
      const FtpSettings ftp = ReadIncomingFtpSettings(section.c_str());
      result = FtpIntake::Run(this, &ftpSocket, ftp, budget, filter);
    } else {
      result = ServerIntake::Run(this, &known, section.c_str(), budget, &completed);
    }
    (void)result;  // a failing source reported itself; the pass goes on with the next
    // Replaces the earlier set even when this run had no faults, so a source that worked once
    // shows its next fault again. Skipped sources don't get here and keep their set.
    shownFaults_[section] = std::move(faultsNow_);
    faultsNow_.clear();
    reportingSource_.clear();
  }
  ftpSocket.Close();
  // Also reached after a cancel. Only servers that finished before it are in `completed`, so no
  // false withdrawals are posted.
  PostWithdrawn(known, completed);
  PostMessage(kMsgPassFinished, nullptr, 0);
}

void IntakeThread::Run() {
  SetCurrentThreadTag(kThreadName);
  // Empty for the first pass, so that one goes by modes and intervals alone; afterwards the wait
  // supplies the folders for the next pass.
  std::set<std::string> arrived;
  while (!IsCancelled()) {
    // Watched from before the pass: a file that arrives while it runs is not missed.
    sourcesChanged_.Reset();
    arrivals_.WatchFolders(AutomaticFolders());
    RunPass(time(nullptr), arrived);
    // A source saved meanwhile has its folder watched from then on.
    if (arrivals_.Wait(*this, wakeSignal_, kPassIntervalMs, &arrived, &sourcesChanged_,
                       &AutomaticFolders) == kWaitCancelled)
      break;
  }
}
