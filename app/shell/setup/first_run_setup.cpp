/*
 * Runs the first-start installation. RunFirstRunSetup first settles which copy is the installed
 * one, then decides whether set-up is due, and starts the bookkeeping on an InstallInfoThread
 * while the wizard's pages are shown on the calling thread. The two sides meet at WaitUntilEnded,
 * after which the wizard's outcome decides whether another installer starts and whether this
 * process goes on. NeedsFirstRunSetup compares the values that RecordVersionInstall wrote on an
 * earlier run, so those two functions have to agree on names and formats.
 */
#include "app/shell/setup/first_run_setup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/install_id.h"
#include "app/shell/setup/language_selection_page.h"
#include "app/shell/setup/referral_data.h"
#include "app/shell/setup/related_programs.h"
#include "app/shell/setup/related_programs_page.h"
#include "app/shell/setup/self_install.h"
#include "app/shell/usage_counts.h"
#include "core/files/app_data_folders.h"
#include "core/files/file_read.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/settings/settings_registry.h"
#include "core/settings/shared_settings.h"
#include "core/system/main_bundle.h"
#include "core/text/text_routines.h"
#include "gui/messages/message_box.h"
#include "gui/wizard/wizard.h"
#include "platform/system/bundle.h"

namespace {

// The shipped data copied into the shared folder (the welcome dictation, the word template) is the
// user's data like any other: private, as the load's copies and the records are, never executable.
constexpr mode_t kSharedDataFileMode = 0600;
// Renaming this or "InstallDate" would make existing installations read as new, because an absent
// value counts as a set-up that never ran.
constexpr char kCurrentVersionName[] = "CurrentVersion";
constexpr char kInstallDateName[] = "InstallDate";
constexpr char kInstallDateFirstName[] = "InstallDateFirst";
// RecordVersionInstall deletes these on every install, so that nothing stored under them by a
// former version outlives it.
constexpr const char* kCheckNames[] = {"VersionCheckAfterCrash", "LastCrashCheck", "OSCheck",
                                       "NewerVersion", "Thanks"};
constexpr int kReferralLineBytes = 260;
constexpr int kSetupThreadPriority = 4;
constexpr char kCancelSetupText[] = "This will cancel your Tarvel installation.";
constexpr char kCancelSetupCaption[] = "Exit Setup";

char g_installedPath[kPathSize];

// The executable's birth time where the file system keeps one, else its modification time.
int64_t ExecutableMadeTime() {
  // Every failure gives 0, which is never later than a recorded installation date, so an
  // unreadable executable does not by itself call for a set-up.
  char executable[kPathSize];
  if (!sys::GetExecutablePath(executable, sizeof executable))
    return 0;
  struct statx info = {};
  if (statx(AT_FDCWD, executable, 0, STATX_BTIME | STATX_MTIME, &info) != 0)
    return 0;
  // statx can succeed without a birth time; only the returned mask tells whether the field was
  // filled in.
  if (info.stx_mask & STATX_BTIME)
    return info.stx_btime.tv_sec;
  return info.stx_mtime.tv_sec;
}

// The set-up wizard: cancelling it asks first, with going on as the safe answer (the one Return
// and Escape give).
class SetupWizard : public LWizard {
 public:
  bool CanCancel(uint32_t command) override {
    // The base class is asked only after the user has confirmed, since && stops at a refusal.
    return LMessageBox::ConfirmIrreversible(nullptr, kCancelSetupText, kCancelSetupCaption,
                                            "Don't Install", "Continue Install") &&
           LWizard::CanCancel(command);
  }
};

}  // namespace

const char* InstalledApplicationPath() {
  return g_installedPath;
}

void SetInstalledApplicationPath(const char* path) {
  // A null path is stored as an empty string, and a longer path than the buffer holds is cut.
  CopyBounded(g_installedPath, path ? path : "", sizeof g_installedPath);
}

bool NeedsFirstRunSetup() {
  char date[SettingsRegistry::kValueSize] = {};
  char version[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSetupSettingsKey, kInstallDateName, "", date);
  SettingsRegistry::GetUserString(kSetupSettingsKey, kCurrentVersionName, "", version);
  // Absent values read as empty strings, so a machine with no record stops here and the date
  // comparison below always has a recorded date.
  if (date[0] == 0 || strcmp(version, ProgramVersion()) != 0)
    return true;
  // Both sides are seconds since the epoch and the comparison is strict: with "InstallDate" 1000,
  // an executable made at 1001 needs a set-up and one made at 1000 does not.
  return ExecutableMadeTime() >
         SettingsRegistry::GetUserInt64(kSetupSettingsKey, kInstallDateName, 0);
}

bool IsSetupWizardWanted() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSetupSettingsKey, kShowSetupWizardName, "", value);
  // An absent value reads as "", which differs from "0", so the wizard is wanted by default.
  return strcmp(value, "0") != 0;
}

void RecordVersionInstall() {
  char previous[SettingsRegistry::kValueSize] = {};
  // Read before anything is written: the last line of this function overwrites the value, and the
  // steps between tell a first install (empty) from an upgrade by it.
  SettingsRegistry::GetUserString(kSetupSettingsKey, kCurrentVersionName, "", previous);
  for (const char* name : kCheckNames)
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, kSetupSettingsKey, name);
  MainDialog::SetUpFileTypesAndDefaultHotKeys();
  // Set on a first install only; an upgrade leaves the value as it is.
  if (previous[0] == 0)
    SettingsRegistry::SetUserString(kSetupSettingsKey, "OSCheckRequired", "1");
  char now[16];
  snprintf(now, sizeof now, "%d", int32_t(time(nullptr)));
  SettingsRegistry::SetUserString(kSetupSettingsKey, kInstallDateName, now);
  // An absent date reads as 0, so the first installation writes it and later ones keep it.
  if (SettingsRegistry::GetUserInt(kSetupSettingsKey, kInstallDateFirstName, 0) == 0)
    SettingsRegistry::SetUserString(kSetupSettingsKey, kInstallDateFirstName, now);
  SettingsRegistry::SetUserString(kSetupSettingsKey, "RunsSinceLastInstall", "0");
  // Repeating the set-up of one version must not lose the upgrade history: going from 1.2 to 1.3
  // stores "1.2", and a second run of 1.3 finds equal versions and leaves it.
  if (previous[0] != 0 && strcmp(previous, ProgramVersion()) != 0)
    SettingsRegistry::SetUserString(kSetupSettingsKey, "PreviousVersion", previous);
  // Written last, so that a first install or upgrade cut short before this point still has a
  // differing version and NeedsFirstRunSetup asks for it again.
  SettingsRegistry::SetUserString(kSetupSettingsKey, kCurrentVersionName, ProgramVersion());
}

void StoreReferral() {
  char resources[kPathSize] = {};
  char path[kPathSize];
  // Starts empty and is stored whatever happens below, so a bundle without a referral file gives
  // an empty "Ref" and replaces an older one.
  char line[kReferralLineBytes] = {};
  GetResourcesFolderPath(resources, sizeof resources);
  if (resources[0] && PathJoin(path, resources, kReferralFileName, "")) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      // The shared lock waits for a writer that holds an exclusive one; if locking fails the file
      // is not read. Closing the descriptor releases the lock.
      if (flock(fd, LOCK_SH) == 0)
        (void)FileReadLine(fd, line, sizeof line);  // a short or empty file stores what it has
      close(fd);
    }
  }
  SettingsRegistry::SetUserString(kSetupSoftwareKey, "Ref", line);
  (void)SharedSettings::SetValue(kSetupSoftwareKey, "Ref", line);  // best effort
}

void ShareFolderWithAllUsers(const char* sharedFolder) {
  char resources[kPathSize] = {};
  char install[kPathSize];
  GetResourcesFolderPath(resources, sizeof resources);
  if (resources[0] && PathJoin(install, resources, kInstallFolderName, "") && FileExists(install))
    CopyFolderTree(install, install, sharedFolder, kSharedDataFileMode);
}

void InstallSharedForUser() {
  char shared[kPathSize];
  // A shared folder that cannot be made skips only the copy; the referral and the version are
  // recorded all the same.
  const bool haveShared = MakeAppDataSubfolder(kSharedFolderName, shared);
  StoreReferral();
  if (haveShared)
    ShareFolderWithAllUsers(shared);
  RecordVersionInstall();
}

InstallInfoThread::~InstallInfoThread() {
  // Run reads a member of this object, so the thread has to end before the object's members are
  // destroyed.
  StopAndWait();
}

void InstallInfoThread::Run() {
  InstallSharedForUser();
  // An existing identifier is kept, so upgrades and repeated set-ups do not change it.
  char id[SettingsRegistry::kValueSize];
  if (!GetInstallId(id))
    MakeInstallId();
  char refData[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSetupSoftwareKey, "RefData", "", refData);
  if (askReferralService_ && refData[0] == 0)
    (void)FetchReferralData(this);  // a failure leaves it empty for the next set-up
}

void InstallInfoThread::WaitUntilEnded() {
  // Without a run in progress there is nothing to wait for and the call returns at once.
  if (RunInProgress())
    endedSignal.Wait(-1);
}

bool RunFirstRunSetup() {
  char bundle[kPathSize] = {};
  GetBundleFolderPath(bundle);
  SetInstalledApplicationPath(bundle);
  bool copied = false;
  // Only an "-installer" start outside the applications folder copies itself. The relaunch is put
  // off to the end of this function, so that this process finishes the set-up first.
  if (InstallerFlag() && !IsInApplicationsFolder()) {
    if (!SelfInstallToApplications())
      return false;
    copied = true;
  }
  // The installer flag forces the set-up even for a version already recorded. As a copy is made
  // only with that flag, this return cannot skip the relaunch of a fresh copy.
  if (!NeedsFirstRunSetup() && !InstallerFlag())
    return true;

  const bool showWizard = IsSetupWizardWanted();
  auto thread = std::make_unique<InstallInfoThread>(showWizard);
  // Started before the wizard so that the recording goes on while the user reads the pages.
  thread->Start(kSetupThreadPriority);
  SettingsRegistry::SetUserString(kSetupSettingsKey, "ContinueInstallAtExit", "1");
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, kSetupSoftwareKey, "SVar");
  UsageCounts::DeleteFile();

  bool finished = false;
  bool languageDownloaded = false;
  if (showWizard) {
    SetupWizard wizard;
    LanguageSelectionPage languagePage;
    RelatedProgramsPage relatedPage;
    bool pageAdded = false;
    if (languagePage.HasLanguage()) {
      wizard.AddPage(&languagePage, kLanguagePageTitle, "", kLanguagePageWidthUnits,
                     kLanguagePageHeightUnits, false);
      pageAdded = true;
    }
    const int rows = CountRelatedProgramsNotInstalled();
    if (rows > 0) {
      AddRelatedProgramsPage(&wizard, &relatedPage, rows);
      pageAdded = true;
    }
    // With no language to offer and no related program left to install, no window is created and
    // `finished` stays false.
    if (pageAdded) {
      char title[64];
      snprintf(title, sizeof title, "%s%s", kSetupWizardTitle, ProgramVersion());
      finished = wizard.Create(nullptr, title);
    }
    // Copied out here because the page is destroyed at the end of this block.
    languageDownloaded = languagePage.downloadStarted;
  }
  // The recording has to be complete before any return below lets the process quit or another
  // installer starts.
  thread->WaitUntilEnded();
  thread.reset();

  // The other language's installer replaces this one, so neither the related programs nor the
  // relaunch follow, even after a copy was made.
  if (languageDownloaded)
    return false;
  if (finished && RelatedProgramsMask() != 0)
    (void)LaunchRelatedInstaller(RelatedProgramsMask());
  if (copied) {
    (void)RelaunchApplication();
    return false;
  }
  return true;
}
