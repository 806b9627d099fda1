/*
 * Finds out whether a newer program version is online and offers it to the user.
 * DownloadVersionInfo fetches a small text and ParseVersionInfo reads the version and two
 * addresses from it. The background check first decides from build date, system version and crash
 * flag whether to ask at all, then goes through CheckNewerVersion, which can answer from a stored
 * number without the network. The interactive check downloads each time, in a progress window. The
 * background path keeps its state in the "Settings" group, so the order in which those values are
 * read, deleted and written matters.
 */
#include "app/shell/maker/update_check.h"

#include <cinttypes>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/maker_links.h"
#include "app/shell/program_arguments.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "core/system/open_url.h"
#include "core/system/os_version.h"
#include "core/threads/default_wait.h"
#include "core/threads/progress_task.h"
#include "core/threads/wait_interface.h"
#include "core/time/date_time.h"
#include "gui/messages/choice_dialog.h"
#include "gui/messages/message_box.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/result/operation_result.h"

namespace {

constexpr int kVersionTimeoutMs = 17048;
// 28 days.
constexpr int64_t kCrashCheckSeconds = 2419200;
// Goes with the release table in GetOsReleaseDate and with the text in kLastSupportedSystem. A new
// system needs all three changed, because a higher major is turned away before the table is
// searched.
constexpr int kLastSupportedMajor = 15;
constexpr char kLastSupportedSystem[] = "15.1";
constexpr char kProductPage[] = "tarvel/index";
constexpr char kCheckingTitle[] = "Checking for Updates";
constexpr char kAvailableCaption[] = "Updated Version Available";
// Stands for a system newer than the release table. It is the largest 64-bit value, so it must be
// tested for before months are added to it.
constexpr time_t kNever = time_t(INT64_MAX);

// Copies the value after `key` (up to '&' or the end, at most 259 characters) into `out` and
// answers where the search for the next key goes on; null when the key is missing or its value
// empty.
const char* FindValue(const char* from, const char* key, char (&out)[260]) {
  // A plain substring search, which is why callers pass the key with its '='. For
  // "version=2.5&info=x" the value is "2.5", and the next search starts at that value.
  const char* at = strstr(from, key);
  if (!at)
    return nullptr;
  at += strlen(key);
  size_t n = 0;
  while (at[n] && at[n] != '&' && n < sizeof out - 1)
    ++n;
  memcpy(out, at, n);
  out[n] = '\0';
  return n ? at : nullptr;
}

// Any text other than empty or exactly "0" counts as on.
bool SettingIsOn(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", name, "", value);
  return value[0] && strcmp(value, "0") != 0;
}

time_t LocalMidnight(int year, int month, int day) {
  struct tm parts = {};
  // mktime counts years from 1900 and months from 0. The -1 below lets it work out daylight saving
  // for the date; a 0 would shift summer dates by an hour.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_isdst = -1;
  return mktime(&parts);
}

double ProgramVersionNumber() {
  return ReadVersionNumber(ProgramVersion());
}

// The checking window: a progress task whose work is the download.
class VersionDownloadTask : public LProgressTask {
 public:
  explicit VersionDownloadTask(VersionInfo& info) : LProgressTask(kCheckingTitle), info_(info) {}
  // The task hands itself over as the wait interface, so status texts, progress and cancelling go
  // through its window.
  int Operation() override { return DownloadVersionInfo(this, info_); }

 private:
  VersionInfo& info_;
};

int DownloadInWindow(LWindow* owner, VersionInfo& info) {
  VersionDownloadTask task(info);
  return task.RunModal(owner);
}

appkit::View* ViewOf(LWindow* owner) {
  return owner ? owner->GetView() : nullptr;
}

// 5001 selects the first page and any other number the second; callers pass only 5001 or 5002.
void OpenSocialPage(int choice) {
  const MakerHosts hosts = GetMakerHosts();
  char url[kMakerPageUrlSize];
  MakerUrl(url, sizeof url, choice == 5001 ? hosts.socialOne : hosts.socialTwo, "/orvanto");
  (void)OpenUrlOrPath(url);
}

void OfferFollowing(LWindow* owner) {
  // With the test on, all three offers share one dialog and the function ends there. Otherwise the
  // newsletter question comes first, and the follow dialog appears whatever the answer was.
  if (SplitTest::IsOn("YZwa")) {
    const LChoiceRecord choices[] = {{5000, "Select to be notified of future releases", nullptr},
                                     {5001, "Follow version updates on Facebook", nullptr},
                                     {5002, "Follow version updates on Twitter", nullptr},
                                     {0, nullptr, nullptr}};
    LChoiceDialog dialog(
        owner, "Version Current", "Excellent, you are using the most up-to-date version.",
        "For automatic and instant notifications of new version, sign up or follow "
        "us using the options below.",
        choices, 5000, true);
    const int chosen = dialog.Run();
    if (chosen == 5000)
      OpenNewsletterPage();
    else if (chosen == 5001 || chosen == 5002)
      OpenSocialPage(chosen);
    return;
  }
  if (LMessageBox::ShowWithButtons(ViewOf(owner),
                                   "You are using the current version.\r\n\r\nSign up to the "
                                   "Orvanto Version Update Newsletter today to be notified of "
                                   "future releases.",
                                   "Version Current", "Sign Up", "Maybe Later"))
    OpenNewsletterPage();
  const LChoiceRecord choices[] = {
      {5001, "Follow version updates on Facebook", "Select if you have a Facebook account"},
      {5002, "Follow version updates on Twitter", "Select if you have a Twitter account"},
      {0, nullptr, nullptr}};
  LChoiceDialog dialog(owner, "Follow Orvanto Releases", "Follow Orvanto Releases", nullptr,
                       choices, 5001, true);
  const int chosen = dialog.Run();
  // Any other result means neither page was chosen, and nothing opens.
  if (chosen == 5001 || chosen == 5002)
    OpenSocialPage(chosen);
}

}  // namespace

double ReadVersionNumber(const char* text) {
  // strtod follows the locale's decimal separator, which may be a comma.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  if (!c)
    return atof(text);
  // Changes the locale of this thread only. The old one must be back before `c` is freed, since a
  // locale in use may not be freed. Under a comma locale, "2.5" would otherwise be read as 2.
  const locale_t old = uselocale(c);
  const double value = strtod(text, nullptr);
  uselocale(old);
  freelocale(c);
  return value;
}

int ParseVersionInfo(const char* text, VersionInfo& info) {
  // The answer's head, when it holds one, is not part of the file.
  if (const char* body = strstr(text, "\r\n\r\n"))
    text = body + 4;
  char version[260];
  // The keys must come in the order version, info, download, because each search starts where the
  // last value was found. On a failure the fields read so far stay changed, so `info` counts only
  // with kResultDone.
  const char* at = FindValue(text, "version=", version);
  if (!at)
    return kResultFailed;
  info.version = ReadVersionNumber(version);
  at = FindValue(at, "info=", info.info);
  if (!at)
    return kResultFailed;
  return FindValue(at, "download=", info.download) ? kResultDone : kResultFailed;
}

int DownloadVersionInfo(LWaitInterface* progress, VersionInfo& info) {
  progress->SetStatusText("Checking for updated version...", 0);
  progress->SetStatusText("This should be quick. Please wait a moment...", 1);
  progress->SetProgress(0);
  // A cancel made before the start sends no request.
  if (progress->IsCancelled())
    return kResultCancelled;
  char url[kMakerPageUrlSize];
  MakerUrl(url, sizeof url, GetMakerHosts().version, kVersionFilePath);
  char buffer[kVersionFileBytes];
  const int result = NetworkServices::Get().HttpGetToBuffer(progress, url, buffer, sizeof buffer,
                                                            kVersionTimeoutMs);
  // Every failure other than a cancel becomes kResultFailed, so callers have just three results to
  // handle.
  if (result != kResultDone)
    return result == kResultCancelled ? kResultCancelled : kResultFailed;
  if (ParseVersionInfo(buffer, info) != kResultDone)
    return kResultFailed;
  progress->SetProgress(1);
  return kResultDone;
}

// `version` counts only with kResultDone. After a failed download it holds 0 or the older stored
// number.
int CheckNewerVersion(double& version, bool quiet, LWindow* owner) {
  version = 0;
  const int seen = SettingsRegistry::GetUserInt("Settings", "NewerVersion", 0);
  if (seen != 0) {
    // The setting holds hundredths: 250 means 2.5. If that is above the running version, the
    // answer needs no download. Once the program has caught up, the stored number no longer helps
    // and the server is asked again.
    version = seen / 100.0;
    if (version > ProgramVersionNumber())
      return kResultDone;
  }
  VersionInfo info;
  int result;
  if (quiet) {
    // Gives the download a wait interface without a checking window; `owner` is not used on this
    // path.
    LDefaultWait wait;
    result = DownloadVersionInfo(&wait, info);
  } else {
    result = DownloadInWindow(owner, info);
  }
  if (result != kResultDone)
    return result;
  // Stored even when it is not newer than the program; the comparison above then fails next time
  // and leads to a fresh download.
  SettingsRegistry::SetUserInt("Settings", "NewerVersion", int(info.version * 100));
  version = info.version;
  return kResultDone;
}

bool BackgroundVersionCheck(bool checkRequired) {
  int major = 0, minor = 0;
  GetOsVersionMajorMinor(major, minor);
  // One number for the system, such as 1402 for 14.2, so that "OSCheck" can be compared in one
  // step.
  const int os = major * 100 + minor;
  const time_t now = MakerNow();
  const time_t built = GetBuildDate();
  char crashFlag[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "VersionCheckAfterCrash", "", crashFlag);
  // Deleted as soon as it is read, so one crash leads to one extra check at most, whichever way
  // this call ends.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "VersionCheckAfterCrash");
  const int64_t lastCrashCheck = SettingsRegistry::GetUserInt64("Settings", "LastCrashCheck", 0);
  // Holds back a repeated crash check for 28 days, but only in the first 6 months after the build.
  // With an older build, a set crash flag always gets past this test.
  const bool recentCrashCheck =
      now <= AddMonths(built, 6) && lastCrashCheck > int64_t(now) - kCrashCheckSeconds;
  if (crashFlag[0] && strcmp(crashFlag, "0") != 0 && !recentCrashCheck) {
    char text[32];
    // Written as text because the time is read back as a 64-bit number.
    std::snprintf(text, sizeof text, "%lld", (long long)now);
    SettingsRegistry::SetUserString("Settings", "LastCrashCheck", text);
  } else {
    // Without a crash to look into, a build younger than 18 months does not ask.
    if (now < AddMonths(built, 18))
      return true;
    // This system version has been dealt with already; a system update changes the number and
    // opens the check again.
    if (SettingsRegistry::GetUserInt("Settings", "OSCheck", 0) == os)
      return true;
  }
  bool systemTooNew = false;
  // A system above the last supported major counts as too new only when the caller requires the
  // check. Otherwise its release date is kNever and the ordinary check goes on. For known systems
  // the check ends 60 months after release: 10.15, of October 2019, is no longer asked for from
  // October 2024.
  if (checkRequired && major > kLastSupportedMajor)
    systemTooNew = true;
  else if (const time_t release = GetOsReleaseDate();
           release != kNever && AddMonths(release, 60) <= now)
    return true;

  double online = 0;
  const int result = CheckNewerVersion(online, true);
  if (result == kResultCancelled)
    return false;
  // "OSCheck" stays unwritten when the server gave no answer, so a later call can try again.
  if (result != kResultDone)
    return true;
  if (!(online > ProgramVersionNumber())) {
    SettingsRegistry::SetUserInt("Settings", "OSCheck", os);
    return true;
  }
  char web[kMakerPageUrlSize];
  std::snprintf(web, sizeof web, "%s", GetMakerHosts().web);
  // Answers false with either button, and "OSCheck" is not written, so the message can come back
  // at the next check.
  if (systemTooNew) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "This version of %s (v %s) will only work on system version %s or earlier. A newer "
        "version is available for download on %s.",
        "Tarvel Transcription", ProgramVersion(), kLastSupportedSystem, web);
    if (LMessageBox::ShowWithButtons(nullptr, text, "Updated Version Required", "Get New Version",
                                     "Cancel"))
      OpenMakerPage(kProductPage);
    return false;
  }
  // Written before the question, so a "Maybe later" also settles the matter for this system
  // version unless a crash flag reopens it.
  SettingsRegistry::SetUserInt("Settings", "OSCheck", os);
  if (SettingIsOn("PromptUpdateDisabled"))
    return true;
  char text[1024];
  std::snprintf(text, sizeof text,
                "New features and bug fixes have been added to Tarvel.\r\n\r\nDownload the new "
                "version from %s.",
                web);
  if (!LMessageBox::ShowWithButtons(nullptr, text, kAvailableCaption, "Get New Version",
                                    "Maybe later"))
    return true;
  // Reached only when the user asked for the new version; the false tells the caller this apart
  // from putting it off.
  OpenMakerPage(kProductPage);
  return false;
}

void CheckForUpdatesInteractive(LWindow* owner) {
  VersionInfo info;
  // Goes to the server directly and neither reads nor writes "NewerVersion".
  if (DownloadInWindow(owner, info) != kResultDone) {
    LMessageBox box(ViewOf(owner),
                    "Online version information for Tarvel is not currently available.",
                    "No Version Information");
    (void)box.Run();
    return;
  }
  // An equal version is not newer, so the user is told the program is current and offered ways to
  // follow releases.
  if (!(info.version > ProgramVersionNumber())) {
    OfferFollowing(owner);
    return;
  }
  if (SettingIsOn("PromptUpdateDisabled"))
    return;
  if (LMessageBox::ShowWithButtons(ViewOf(owner),
                                   "An updated version of Tarvel is now available for download "
                                   "online. Do you want to see more information about the new "
                                   "version?",
                                   kAvailableCaption, "View", "Cancel"))
    (void)OpenUrlOrPath(info.info);
}

void GetOsVersionMajorMinor(int& major, int& minor) {
  uint8_t osMajor = 0, osMinor = 0, patch = 0;
  GetMacOSVersion(&osMajor, &osMinor, &patch);
  major = osMajor;
  minor = osMinor;
}

time_t GetOsReleaseDate() {
  int major = 0, minor = 0;
  GetOsVersionMajorMinor(major, minor);
  struct Release {
    int major, minor, year, month, day;
  };
  static constexpr Release kReleases[] = {
      {10, 9, 2013, 10, 22}, {10, 10, 2014, 10, 16}, {10, 11, 2015, 9, 30}, {10, 12, 2016, 9, 20},
      {10, 13, 2017, 9, 25}, {10, 14, 2018, 9, 24},  {10, 15, 2019, 10, 7}, {11, 0, 2020, 11, 12},
      {12, 0, 2021, 10, 25}, {13, 0, 2022, 10, 24},  {14, 0, 2023, 9, 26},  {15, 0, 2024, 9, 16}};
  if (major > kLastSupportedMajor)
    return kNever;
  for (const Release& r : kReleases) {
    // From 11 on the major number alone decides, so 14.2 takes the date of 14.0. For 10 the minor
    // must match too, since each one was a release of its own.
    if (major == r.major && (major != 10 || minor == r.minor))
      return LocalMidnight(r.year, r.month, r.day);
  }
  // Minors above the last 10.x row share the date of 10.15.
  if (major == 10 && minor > 15)
    return LocalMidnight(2019, 10, 7);
  return LocalMidnight(2012, 7, 25);  // 10.8 and older
}
