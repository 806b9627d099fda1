/*
 * Builds the query parameters that tell the maker's site about the program, its installation and
 * its use. The Append methods gather values, mostly from the settings registry, and pass them to
 * AppendFormat, which writes into the caller's storage and moves the length on.
 * AppendStandardQuery writes the leading "?" and so has to come first; the others start their
 * pieces with "&". The caller ends the text with Terminate. Usage counts come from a table
 * installed through a global pointer, and random picks share one seeding of rand().
 */
#include "app/shell/maker/query_buffer.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/install_id.h"
#include "core/settings/settings_registry.h"
#include "core/text/format.h"
#include "core/text/text_routines.h"
#include "core/text/url_escape.h"
#include "platform/prefs/preferences.h"
#include "platform/system/system_release.h"
#include "transfer/net/host_queries.h"

namespace {

// Not owned. Whoever installs a table must install null before destroying it.
const LUsageCountTable* g_usageCounts = nullptr;

constexpr int kRefTextSize = 260;

// The result is ignored; callers judge by the length of the text they get.
void GetSetting(const char* key, const char* name, const char* fallback, LLongString& out) {
  (void)SettingsRegistry::GetStringLong(kSettingsCurrentUser, key, name, fallback, out);
}

// The install identifier, made now when the installation has none yet.
void InstallIdOrNew(char (&id)[SettingsRegistry::kValueSize]) {
  if (!GetInstallId(id)) {
    MakeInstallId();
    (void)GetInstallId(id);
  }
}

// "&<key>=<name>(<count>)" with the parentheses URL-encoded, from a random value of `group`.
void RandomStatistic(const char* key,
                     const char* group,
                     const char* const* excluded,
                     char (&out)[600]) {
  // Emptied first, so a group without a usable value adds nothing. A pick of "Open" with value 12
  // gives "&usagestats=Open%2812%29".
  out[0] = '\0';
  char name[260];
  int count = 0;
  if (PickRandomSettingsValue(name, count, group, excluded))
    std::snprintf(out, sizeof out, "&%s=%s%%28%d%%29", key, name, count);
}

}  // namespace

uint64_t QueryBuffer::AppendFormat(const char* format, ...) {
  // The formatter works on a copy of the three fields. The new length must be taken back below, or
  // the next append would overwrite this one.
  BoundedText target{data, length, capacity};
  va_list args;
  va_start(args, format);
  const uint64_t result = FormatQueryV(&target, format, args);
  va_end(args);
  length = size_t(target.length);
  return result;
}

void QueryBuffer::AppendStandardQuery() {
  LLongString appName;
  AppendFormEncoded(&appName, kProductName);
  AppendFormat(
      "?software=Tarvel&appname=%s&version=%s%s&appbits=64&base=tarvel&domain=orvanto"
      "&pclass=plus",
      appName.c_str(), ProgramVersion(), sys::kSystemVersionTag);
  char ref[kRefTextSize];
  SettingsRegistry::GetUserString("Software", "Ref", "", ref);
  if (ref[0])
    AppendFormat("&ref=%s", ref);
  char installedBy[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Software", "InstalledBy", "dl", installedBy);
  char id[SettingsRegistry::kValueSize];
  InstallIdOrNew(id);
  // The system's version sent is the kernel's release, in the field's three numbers.
  unsigned major = 0, minor = 0, patch = 0;
  sys::GetKernelVersion(&major, &minor, &patch);
  AppendFormat("&instby=%s&iid=%s&help=%d&osver=%u.%u.%u", installedBy, id,
               SettingsRegistry::GetUserInt("Software", "HelpOpens", 0), major, minor, patch);
  LLongString variant;
  GetSetting("Software", "SVar", "", variant);
  if (variant.Length())
    AppendFormat("&svar=%s", variant.c_str());
}

void QueryBuffer::AppendUsageParams() {
  // Needed before the rand() below, which runs ahead of the seeding in PickRandomSettingsValue.
  SeedRandomOnce();
  char usage[32] = {};
  if (const LUsageCountTable* table = g_usageCounts) {
    size_t used = 0;
    // Counts the entries before the first id 0; those behind it are never picked. A table that
    // starts with id 0 sends no usage, which also keeps the modulo below from dividing by zero.
    while (used < table->EntryCount() && table->Entry(used).id != 0)
      ++used;
    if (used > 0) {
      const UsageCountEntry entry = table->Entry(size_t(rand()) % used);
      // Four hex digits for the low 16 bits of the id and two for the count, capped at 255 to keep
      // the width: id 0x12345 with count 300 becomes "2345FF".
      std::snprintf(usage, sizeof usage, "&usage=%04X%02X", unsigned(entry.id & 0xFFFF),
                    unsigned(entry.count > 255 ? 255 : entry.count));
    }
  }
  static const char* const kNotStatistics[] = {"LastFailed", "LastFailedReason", nullptr};
  char stats[600], choice[600];
  RandomStatistic("usagestats", "UsageStats", kNotStatistics, stats);
  RandomStatistic("usechoice", "UsageStatsChoice", nullptr, choice);
  char days[40] = {};
  const int daysUsed = SettingsRegistry::GetUserInt("Settings", "DaysUsedProgram", 0);
  if (daysUsed > 0)
    std::snprintf(days, sizeof days, "&daysusedprogram=%d", daysUsed);
  // The pieces go in as arguments, not as the format, because they contain '%' themselves, as in
  // "%28".
  AppendFormat("%s%s%s%s", usage, stats, choice, days);
  LLongString usedKeys;
  GetSetting("Settings", "UsedKeys", "", usedKeys);
  if (usedKeys.Length()) {
    LLongString encoded;
    AppendFormEncoded(&encoded, usedKeys.c_str());
    AppendFormat("&usedkeys=%s", encoded.c_str());
  }
}

void QueryBuffer::AppendRefData() {
  LLongString encoded;
  if (GetRefDataEncoded(encoded))
    AppendFormat("&refdata=%s", encoded.c_str());
}

void QueryBuffer::AppendInstallerVariant() {
  LLongString variant;
  GetSetting("Software", "InstallerSVar", "", variant);
  if (variant.Length())
    AppendFormat("&instsvar=%s", variant.c_str());
}

void QueryBuffer::AppendNetworkClass() {
  uint32_t address = 0;
  // Without an address the class is empty, and "&ipprivclass=" is sent with no value.
  if (!GetLocalIPv4Address(&address))
    address = 0;
  // The address comes in network byte order, while PrivateNetworkClass takes the first octet from
  // the top byte.
  AppendFormat("&osclass=%d&ipprivclass=%s", 2, PrivateNetworkClass(ntohl(address)));
}

void LUsageCountTable::Install(const LUsageCountTable* table) {
  g_usageCounts = table;
}

const LUsageCountTable* LUsageCountTable::Installed() {
  return g_usageCounts;
}

bool GetRefDataEncoded(LLongString& out) {
  LLongString raw;
  GetSetting("Software", "RefData", "", raw);
  // AppendFormEncoded adds to its target, so whatever the caller left in `out` has to go first.
  out.Empty();
  AppendFormEncoded(&out, raw.c_str());
  return out.Length() > 0;
}

bool GetDaysSinceInstall(int& days) {
  days = 0;
  const int64_t first = SettingsRegistry::GetUserInt64("Settings", "InstallDateFirst", 0);
  if (first == 0)
    return false;
  // Adding 0.5 before the cast rounds to the nearest day: 3 days and 50000 seconds is about 3.58,
  // which gives 4.
  days = int(difftime(MakerNow(), time_t(first)) / 86400 + 0.5);
  return true;
}

bool PickRandomSettingsValue(char (&name)[260],
                             int& count,
                             const char* group,
                             const char* const* excluded) {
  name[0] = '\0';
  count = 0;
  const size_t groupLength = strlen(group);
  std::vector<std::string> candidates;
  for (const std::string& key :
       prefs::CopyKeyList(prefs::kApplicationDomain, kSettingsCurrentUser)) {
    // The key needs at least one character after the slash, and the length test also keeps the
    // index below in range. Checking for the slash keeps longer group names apart: for
    // "UsageStats", the key "UsageStatsChoice/Pedal" has 'C' at that place and is passed over.
    if (key.size() <= groupLength + 1 || key.compare(0, groupLength, group) != 0 ||
        key[groupLength] != '/')
      continue;
    const char* rest = key.c_str() + groupLength + 1;
    bool skip = false;
    // Only a whole name is excluded, so "LastFailed" does not rule out "LastFailedReason"; each
    // needs its own entry.
    for (const char* const* e = excluded; e && *e && !skip; ++e)
      skip = strcmp(rest, *e) == 0;
    if (!skip)
      candidates.push_back(key);
  }
  if (candidates.empty())
    return false;
  SeedRandomOnce();
  const std::string& chosen = candidates[size_t(rand()) % candidates.size()];
  std::snprintf(name, sizeof name, "%s", chosen.c_str() + groupLength + 1);
  std::string value;
  // A value that cannot be read leaves the count at 0, and the pick still succeeds.
  if (prefs::CopyValue(chosen.c_str(), prefs::kApplicationDomain, kSettingsCurrentUser, &value))
    count = int(strtol(value.c_str(), nullptr, 10));
  return true;
}

const char* PrivateNetworkClass(uint32_t address) {
  // The first octet alone decides: 0xAC100001 starts with 172 and gives "B". 0 and 127 fall
  // outside the ranges and give "".
  const uint32_t first = address >> 24;
  if (first >= 1 && first <= 126)
    return "A";
  if (first >= 128 && first <= 191)
    return "B";
  if (first >= 192 && first <= 223)
    return "C";
  return "";
}
