/*
 * Decides which of the maker's other programs to offer and installs the ones chosen. A row is
 * known by its index in the table, which is also its bit in the mask. LaunchRelatedInstaller hands
 * the mask to a detached thread that runs this executable again with "-installrelated", and
 * InstallMaskedRelatedPrograms takes a mask and installs its rows one after another, with dialogs
 * for failures. The table must therefore have the same order in both processes.
 */
#include "app/shell/setup/related_programs.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/shell/process_setup.h"
#include "core/components/maker_hosts.h"
#include "core/components/sibling_apps.h"
#include "core/files/path.h"
#include "core/settings/shared_settings.h"
#include "core/system/main_bundle.h"
#include "core/system/open_url.h"
#include "core/threads/progress_task.h"
#include "gui/messages/message_box.h"
#include "platform/result/operation_result.h"
#include "platform/system/bundle.h"
#include "platform/system/spawn.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr char kSharedSettingsSection[] = "Settings";
constexpr char kFailureTitle[] = "Component Download Failure";
constexpr char kFailureFormat[] =
    "Automatic download of the install-on-demand component \"%s\" failed.\r\nThis might be caused "
    "by your firewall being set to block automatic connections.";
constexpr char kOpenWebsiteText[] =
    "\n\nThe website will now be opened where you can download it manually.";

// A row's position is its mask bit: the first row is 1, the second 2, both together 3. The loops
// stop at the empty title, so that row has to stay last.
RelatedProgramRow g_rows[] = {
    {"AudioEditor Sound Editor", "audioeditor", kAudioEditorSibling, "Settings", "audioeditor",
     kRelatedRowShown,
     "Record, edit and clean up recordings: cut, level and convert dictations before they are "
     "typed.",
     false},
    {"DiscScribe CD Writer", "discscribe", "DiscScribe", "Settings", "+discscribe",
     kRelatedRowShown,
     "Write dictations and transcripts to audio and data CDs for clients who ask for them.", true},
    {"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false},
};
RelatedProgramRow* g_table = g_rows;

// A progress task whose waits and reports go to another wait interface (the install page's).
class ForwardingTask : public LProgressTask {
 public:
  explicit ForwardingTask(LWaitInterface* wait) : LProgressTask("") { AttachSession(wait); }
  ~ForwardingTask() override { AttachSession(nullptr); }
  // Does no work, because the task serves only to carry the wait into the download calls.
  [[nodiscard]] int Operation() override { return kResultDone; }
};

void* RunDetachedInstaller(void* argument) {
  // Takes over the text that LaunchRelatedInstaller allocated with new[], so it is freed on every
  // way out of the thread.
  std::unique_ptr<char[]> mask(static_cast<char*>(argument));
  char executable[kPathSize];
  if (sys::GetExecutablePath(executable, sizeof executable)) {
    const char* argv[] = {executable, "-installrelated", mask.get(), nullptr};
    pid_t pid = -1;
    // Waiting keeps this thread alive until the installer ends, so that the finished child process
    // is collected.
    if (sys::SpawnProcess(argv, &pid))
      (void)sys::WaitForProcessExit(pid);
  }
  return nullptr;
}

}  // namespace

RelatedProgramRow* RelatedProgramsTable() {
  return g_table;
}

// The restorer goes back to the built-in rows, not to the table set before, so replacements do not
// nest.
ScopedRestore SetRelatedProgramsTableForTesting(RelatedProgramRow* table) {
  g_table = table;
  return ScopedRestore([] { g_table = g_rows; });
}

bool IsRelatedProgramInstalled(const char* shortName, bool adminOnly, bool isAdmin) {
  if (adminOnly && !isAdmin)
    return true;
  char path[kPathSize];
  return GetApplicationsFolderPath(path, FindProductAppName(shortName));
}

// The results are table indexes, not a running count: if only the second row qualifies, rows[0] is
// 1 and the return value is 1. Elements beyond the returned number are left untouched.
int RelatedRowsToOffer(bool isAdmin, int (&rows)[kMaxRelatedRows]) {
  int count = 0;
  const RelatedProgramRow* table = RelatedProgramsTable();
  for (int i = 0; table[i].title[0] && count < kMaxRelatedRows; ++i) {
    // A program whose archive has no pinned digest could never be installed: it is not offered.
    if (!(table[i].flags & kRelatedRowShown) || !IsSiblingImagePinned(table[i].shortName))
      continue;
    if (!IsRelatedProgramInstalled(table[i].shortName, table[i].adminOnly, isAdmin))
      rows[count++] = i;
  }
  return count;
}

int CountRelatedProgramsNotInstalled() {
  int rows[kMaxRelatedRows];
  return RelatedRowsToOffer(IsAdminUser(), rows);
}

int CountRelatedProgramsToOffer() {
  return CountRelatedProgramsNotInstalled();
}

void SetRelatedRuns(int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  (void)SharedSettings::SetValue(kSharedSettingsSection, kRelatedRunsName, text);  // best effort
}

int GetRelatedRuns() {
  char text[kPathSize] = {};
  SharedSettings::GetValue(kSharedSettingsSection, kRelatedRunsName, "0", text);
  // Text that does not begin with a number reads as 0, the same as a missing value.
  return atoi(text);
}

void RelatedRowPageUrl(char* out, const RelatedProgramRow& row) {
  const MakerHosts hosts = GetMakerHosts();
  // "+discscribe" gives the path "/discscribe/" on the second site; "audioeditor" gives
  // "/audioeditor/" on the first.
  const bool second = row.webPage[0] == '+';
  char path[kPathSize];
  snprintf(path, sizeof path, "/%s/", row.webPage + (second ? 1 : 0));
  MakerUrl(out, kPathSize, second ? hosts.secondWeb : hosts.web, path);
}

int InstallRelatedRow(LProgressTask* task, const RelatedProgramRow& row) {
  char path[kPathSize];
  if (GetApplicationsFolderPath(path, FindProductAppName(row.shortName)))
    return kResultDone;
  LaunchDescriptor descriptor;
  descriptor.Init(row.shortName, "", kRelatedInstallTag);
  const MakerHosts hosts = GetMakerHosts();
  // Only a failure leads on to the web host. A cancelled download is returned at once, so it does
  // not start a second one.
  const int result = DownloadSiblingImage(task, hosts.download, descriptor);
  if (result != kResultFailed)
    return result;
  return DownloadSiblingImage(task, hosts.web, descriptor);
}

bool InstallMaskedRelatedPrograms(LWaitInterface* wait, uint32_t mask) {
  ForwardingTask task(wait);
  const RelatedProgramRow* table = RelatedProgramsTable();
  bool installedAny = false;
  bool askedToRetry = false;
  bool sentToWebsite = false;
  // The mask has 32 bits, and shifting by 32 or more would be undefined.
  for (int i = 0; table[i].title[0] && i < 32; ++i) {
    if (!(mask & (1u << i)))
      continue;
    wait->SetStatusText(table[i].title, 0);
    int result = InstallRelatedRow(&task, table[i]);
    char text[LMessageBox::kTextSize * 2];
    snprintf(text, sizeof text, kFailureFormat, table[i].component);
    // The question is asked for the first failing row only. "Try Again" makes one more attempt,
    // and the break keeps a second failure from asking again. After that failure, or after "Skip",
    // the result is still failed and goes on to the website step below.
    if (result == kResultFailed && !askedToRetry) {
      askedToRetry = true;
      while (result == kResultFailed &&
             LMessageBox::ShowWithButtons(nullptr, text, kFailureTitle, "Try Again", "Skip")) {
        result = InstallRelatedRow(&task, table[i]);
        if (result == kResultFailed)
          break;
      }
    }
    if (result == kResultFailed && !sentToWebsite) {
      sentToWebsite = true;
      // Both sizes count a terminating null, so the joined text always fits.
      char withWebsite[sizeof text + sizeof kOpenWebsiteText];
      snprintf(withWebsite, sizeof withWebsite, "%s%s", text, kOpenWebsiteText);
      LMessageBox box(nullptr, withWebsite, kFailureTitle);
      CopyMessageBoxText(box.button1, "Open Website");
      (void)box.Run();
      char url[kPathSize];
      RelatedRowPageUrl(url, table[i]);
      (void)OpenUrlOrPath(url);  // a page that cannot be opened is not reported
    }
    // Cancelling ends the whole run, not just this row; programs installed before it still make
    // the result true.
    if (result == kResultCancelled)
      break;
    installedAny = installedAny || result == kResultDone;
  }
  return installedAny;
}

bool LaunchRelatedInstaller(uint32_t mask) {
  // Allocated on the heap because the thread may read it after this function has returned. A
  // 32-bit mask needs at most 8 hexadecimal digits and the null.
  char* text = new char[16];
  snprintf(text, 16, "%x", mask);
  pthread_t thread;
  // When no thread starts, nobody takes over the text, so it is freed here.
  if (pthread_create(&thread, nullptr, RunDetachedInstaller, text) != 0) {
    delete[] text;
    return false;
  }
  // Nobody joins the thread, so it has to release its own resources. The true that follows says
  // only that the thread started, not that the installer did.
  pthread_detach(thread);
  return true;
}
