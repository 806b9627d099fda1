#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "core/threads/thread.h"

// First-run set-up: on the first start of a version (or with "-installer") the program records
// its installation on a background thread and shows the set-up wizard (a language page when the
// system's language has an installer of its own, and the related-programs page) before the main
// window exists. Main thread unless a comment says otherwise.

inline constexpr char kSetupSettingsKey[] = "Settings";
inline constexpr char kSetupSoftwareKey[] = "Software";
// Settings/"ShowSetupWizard" "0": the set-up runs its thread but shows no page and does not ask
// the referral service (starts without a person in front of the screen: tests, scripts).
inline constexpr char kShowSetupWizardName[] = "ShowSetupWizard";
inline constexpr char kSetupWizardTitle[] = "Installing Tarvel v ";
inline constexpr char kReferralFileName[] = "ref.txt";
inline constexpr char kInstallFolderName[] = "install";
inline constexpr char kSharedFolderName[] = "Shared";

// The path of the running copy, replaced by the copy in the applications folder once
// self-installation chose or made one.
const char* InstalledApplicationPath();
void SetInstalledApplicationPath(const char* path);

// True when "InstallDate" is absent, "CurrentVersion" is not this version, or the executable was
// made (birth time, else modification time) after "InstallDate".
[[nodiscard]] bool NeedsFirstRunSetup();
// False only when Settings/"ShowSetupWizard" is "0".
[[nodiscard]] bool IsSetupWizardWanted();

// The installation's steps; any thread (the set-up thread runs them).
// Version bookkeeping, the file types and the default hot keys.
void RecordVersionInstall();
// The first line of the bundle's referral file as Software/"Ref" and in the shared settings file.
void StoreReferral();
// Copies the bundle's "install" tree into the shared folder, keeping the user's files but the
// refreshed templates. The copies are private data files (0600) and new folders private (0700);
// nothing there is opened to other accounts or made executable.
void ShareFolderWithAllUsers(const char* sharedFolder);
// The shared folder, the referral and the version bookkeeping.
void InstallSharedForUser();

// The set-up thread: InstallSharedForUser, then the install id when there is none, then the
// referral data when there is none (only when `askReferralService`).
class InstallInfoThread : public LThread {
 public:
  explicit InstallInfoThread(bool askReferralService) : askReferralService_(askReferralService) {}
  ~InstallInfoThread() override;
  void Run() override;
  // Waits without limit until a started run has ended.
  void WaitUntilEnded();

 private:
  bool askReferralService_;
};

// Runs the set-up when it is needed; false when this process is to quit (a relaunched copy or
// another language's installer takes over).
[[nodiscard]] bool RunFirstRunSetup();
