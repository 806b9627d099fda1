/*
 * Asks the maker's referral service about this installation and keeps its answer in the settings.
 * FetchReferralData looks in the Downloads folder for an installer archive newer than the running
 * executable, has FormatReferralQuery build the query from its name and age and the install id,
 * and sends the request on the calling thread. The settings are written only after the answer has
 * been read successfully.
 */
#include "app/shell/setup/referral_data.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/shell/setup/install_id.h"
#include "core/components/maker_hosts.h"
#include "core/files/app_folders.h"
#include "core/net/network_services.h"
#include "core/net/referral_response.h"
#include "core/settings/settings_registry.h"
#include "core/text/long_string.h"
#include "core/text/url_escape.h"
#include "platform/result/operation_result.h"
#include "platform/system/bundle.h"
#include "platform/system/system_release.h"

namespace {

// The program's installer archives in the order they are looked for in the Downloads folder.
constexpr const char* kInstallerArchives[] = {"tarvelmaci.zip", "tarvelfmaci.zip", "tarvelmacu.zip",
                                              "tarvelfmacu.zip"};

// Returns -1 for a path that cannot be examined, which sorts before every archive time that the
// search accepts.
int64_t ModifiedTime(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? int64_t(info.st_mtime) : -1;
}

}  // namespace

void FormatReferralQuery(char* out,
                         size_t size,
                         const char* downloadName,
                         const char* installId,
                         long ageSeconds) {
  LLongString escaped;
  AppendFormEncoded(&escaped, downloadName);
  // Stays empty for a negative age, so the whole "&age=" part is left out; an age of 0 is still
  // sent.
  char age[32] = {};
  if (ageSeconds >= 0)
    snprintf(age, sizeof age, "&age=%ld", ageSeconds);
  snprintf(out, size, "software=Tarvel&lang=EN&platform=%s&download=%s&iid=%s%s", sys::kSystemName,
           escaped.c_str(), installId, age);
}

int FetchReferralData(LWaitInterface* wait) {
  char downloads[kPathSize];
  char executable[kPathSize];
  const char* downloadName = "";
  long age = -1;
  // With -1 here, when the executable cannot be found, any archive that exists counts as newer.
  const int64_t executableTime =
      sys::GetExecutablePath(executable, sizeof executable) ? ModifiedTime(executable) : -1;
  if (GetDownloadsFolderPath(downloads)) {
    for (const char* archive : kInstallerArchives) {
      char path[kPathSize];
      if (!PathJoin(path, downloads, archive, ""))
        continue;
      const int64_t made = ModifiedTime(path);
      // The first match in table order wins, even if a later archive is newer. An archive with the
      // same time as the executable is passed over.
      if (made >= 0 && made > executableTime) {
        downloadName = archive;
        age = long(time(nullptr) - made);
        break;
      }
    }
  }
  char installId[SettingsRegistry::kValueSize];
  (void)GetInstallId(installId);  // empty when it could not be made
  char query[1024];
  FormatReferralQuery(query, sizeof query, downloadName, installId, age);
  // The query takes at most 1023 characters and the path with its '?' 24, which leaves 352 for the
  // host; snprintf cuts anything beyond.
  char url[1400];
  snprintf(url, sizeof url, "%s%s?%s", GetMakerHosts().referral, kReferralServicePath, query);
  auto response = std::make_unique<char[]>(kReferralResponseBytes);
  response[0] = 0;
  const int result = NetworkServices::Get().HttpGetToBuffer(
      wait, url, response.get(), kReferralResponseBytes, kReferralTimeoutMs);
  if (result != kResultDone)
    return result;
  ReferralAnswer answer;
  if (ReadReferralResponse(response.get(), &answer) != kResultDone)
    return kResultFailed;
  SettingsRegistry::SetUserString("Software", "RefData", answer.refData);
  // An answer may lack the country; InstCountry then keeps whatever it held.
  if (answer.country[0])
    SettingsRegistry::SetUserString("Software", "InstCountry", answer.country);
  return kResultDone;
}
