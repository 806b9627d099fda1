/*
 * Prepares the process at start and answers questions about its user and its installation record.
 * InitProcess runs the setup steps in turn and ignores their failures. The locale is chosen once
 * and kept in a static string, whereas the user checks ask the system on each call.
 * UpdateInstallerKeys works on two values in the user's settings.
 */
#include "app/shell/process_setup.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "core/settings/settings_registry.h"
#include "core/threads/thread_tag_table.h"
#include "platform/prefs/preferences.h"

namespace {

constexpr char kMainThreadTag[] = "MAIN";
constexpr mode_t kFileCreationMask = 077;
constexpr rlim_t kOpenFilesLimit = 4096;
constexpr size_t kLocaleNameChars = 5;
constexpr char kAppleLocaleKey[] = "AppleLocale";
constexpr const char* kAdminGroups[] = {"sudo", "admin"};
constexpr char kSoftwareKey[] = "Software";
constexpr char kInstalledBy[] = "InstalledBy";
constexpr char kInstalledByVersion[] = "InstalledByVersion";

// The locale name of the environment, cut to 5 characters ("de_DE.UTF-8" gives "de_DE").
std::string EnvironmentLocaleName() {
  for (const char* variable : {"LC_ALL", "LANG"}) {
    // An empty variable counts as unset, so LANG is still asked when LC_ALL is "".
    const char* value = getenv(variable);
    if (value && *value)
      return std::string(value).substr(0, kLocaleNameChars);
  }
  return "";
}

void RaiseOpenFilesLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return;
  // The soft limit is only raised, and not past the hard one: soft 1024 with hard 2048 becomes
  // 2048, while a soft limit of 8192 stays.
  rlim_t wanted = kOpenFilesLimit;
  if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
    wanted = limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
    return;
  limit.rlim_cur = wanted;
  (void)setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

bool InitProcess(int argc, const char* const* argv) {
  (void)ThreadTagTable::Register(kMainThreadTag);  // a full table only costs the name
  // Files requested with 0666 are created as 0600 and folders requested with 0777 as 0700. An
  // explicit chmod is not subject to the mask.
  umask(kFileCreationMask);
  StoreArguments(argc, argv);
  SetProcessLocale(LC_ALL);
  RaiseOpenFilesLimit();
  return true;
}

const char* SetProcessLocale(int category) {
  // The first call settles the result; later ones return the same string whatever category they
  // pass.
  static std::string* chosen = nullptr;
  if (chosen)
    return chosen->c_str();
  std::string name = EnvironmentLocaleName();
  if (name.empty()) {
    std::string stored;
    if (prefs::CopyValue(kAppleLocaleKey, prefs::kApplicationDomain, prefs::User::kCurrent,
                         &stored))
      name = stored.substr(0, kLocaleNameChars);
  }
  (void)setlocale(LC_ALL, name.c_str());  // a name the system lacks leaves the locale as it is
  // A null name only queries the locale. The answer is copied because a later setlocale may
  // overwrite the storage it points to.
  const char* result = setlocale(category, nullptr);
  chosen = new std::string(result ? result : "");  // kept for the life of the process
  return chosen->c_str();
}

// Goes by the real user id, not the effective one.
bool IsRootUser() {
  return getuid() == 0;
}

bool IsAdminUser() {
  if (IsRootUser())
    return true;
  const long most = sysconf(_SC_NGROUPS_MAX);
  // One slot more than the supplementary maximum, because getgroups may also report the effective
  // group.
  std::vector<gid_t> groups(static_cast<size_t>(most > 0 ? most : 65536) + 1);
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  // On failure the count is -1, so the loop is skipped and the answer is false.
  for (int i = 0; i < count; ++i) {
    const group* entry = getgrgid(groups[i]);
    if (!entry || !entry->gr_name)
      continue;
    for (const char* admin : kAdminGroups)
      if (strcmp(entry->gr_name, admin) == 0)
        return true;
  }
  return false;
}

void UpdateInstallerKeys() {
  char version[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSoftwareKey, kInstalledByVersion, "", version);
  if (version[0] == 0) {
    char by[SettingsRegistry::kValueSize] = {};
    SettingsRegistry::GetUserString(kSoftwareKey, kInstalledBy, "", by);
    if (by[0] != 0)
      SettingsRegistry::SetUserString(kSoftwareKey, kInstalledByVersion, ProgramVersion());
    return;
  }
  if (strcmp(version, ProgramVersion()) != 0) {
    SettingsRegistry::DeleteUserValueAndSecure(kSoftwareKey, kInstalledBy);
    SettingsRegistry::DeleteUserValueAndSecure(kSoftwareKey, kInstalledByVersion);
  }
}
