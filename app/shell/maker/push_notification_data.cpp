/*
 * Turns the lines of a notification file into records and decides whether a record may be offered
 * now. Next cuts off one line, splits it into pairs and applies them to the record; unknown keys
 * are ignored unless the line's own `vital` list names one, which marks the record as dropped.
 * PushNotificationPasses then weighs a record against the saved answer, the system, the program's
 * version and build, and the date. It finds the answer under the group that PushNotificationGroup
 * makes from the id, the same group the client writes to.
 */
#include "app/shell/maker/push_notification_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "app/shell/program_arguments.h"
#include "core/settings/settings_registry.h"
#include "core/system/os_version.h"
#include "core/time/date_time.h"

namespace {

using Pairs = std::map<std::string, std::string>;

// A name's position is the value stored in the record, so the order of both tables must match the
// kPushOs and kPushAction constants.
constexpr const char* kOsNames[] = {"", "mac", "win"};
constexpr const char* kActionNames[] = {"", "webpage", "install", "later"};
// Twelve hours.
constexpr int64_t kRemindLaterSeconds = 43200;

// Compares exactly, including case; -1 stands for a name that is not in the table.
template <size_t N>
int32_t IndexOf(const char* const (&table)[N], const std::string& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == table[i])
      return int32_t(i);
  return -1;
}

// Longer text is cut to kPushTextSize - 1 characters and is still terminated.
void CopyText(char (&out)[kPushTextSize], const std::string& text) {
  std::snprintf(out, sizeof out, "%s", text.c_str());
}

// Reads the leading digits and gives 0 when there are none, so "appmin=abc" sets no lower bound.
int32_t Number(const std::string& text) {
  return int32_t(strtol(text.c_str(), nullptr, 10));
}

// "key=value&key&..." into `pairs`: a key runs to the first '=' or '&', its value to the next '&'.
void SplitPairs(const std::string& text, Pairs& pairs) {
  // "id=n1&vital&body=a=b" gives id "n1", vital with an empty value and body "a=b": only the first
  // '=' of a pair divides it. Values are taken as they stand, without any decoding.
  size_t i = 0;
  while (i < text.size()) {
    const size_t keyEnd = text.find_first_of("=&", i);
    std::string key = text.substr(i, keyEnd == std::string::npos ? std::string::npos : keyEnd - i);
    std::string value;
    i = keyEnd;
    if (i != std::string::npos && text[i] == '=') {
      const size_t valueEnd = text.find('&', i + 1);
      value =
          text.substr(i + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - i - 1);
      i = valueEnd;
    }
    // When a key is repeated, its last value wins.
    pairs[key] = value;
    if (i == std::string::npos)
      break;
    ++i;  // past the '&'
  }
}

// Fills one field of a button from the key's last part ("act", "label", "data").
bool SetButtonField(LPushNotificationButton& button, const char* part, const std::string& value) {
  if (strcmp(part, "act") == 0) {
    button.action = IndexOf(kActionNames, value);
  } else if (strcmp(part, "label") == 0) {
    CopyText(button.label, value);
  } else if (strcmp(part, "data") == 0) {
    button.data.AssignCString(value.c_str());
    // Needs the action to be set already. That holds whatever the order in the file, because the
    // pairs come from a sorted map and "btn1act" sorts before "btn1data".
    if (button.action == kPushActionInstall) {
      Pairs nested;
      SplitPairs(value, nested);
      CopyText(button.programKey, nested["key"]);
    }
  } else {
    return false;
  }
  return true;
}

// Applies one pair; false for a key this reader does not know.
bool ApplyPair(LPushNotificationData& record, const std::string& key, const std::string& value) {
  const char* k = key.c_str();
  if (key == "id")
    CopyText(record.id, value);
  else if (key == "os")
    record.os = IndexOf(kOsNames, value);
  else if (key == "osmin")
    record.osMin = Number(value);
  else if (key == "osmax")
    record.osMax = Number(value);
  else if (key == "appmin")
    record.appMin = Number(value);
  else if (key == "appmax")
    record.appMax = Number(value);
  else if (key == "svnmin")
    record.buildMin = Number(value);
  else if (key == "svnmax")
    record.buildMax = Number(value);
  else if (key == "datemin")
    CopyText(record.dateMin, value);
  else if (key == "datemax")
    CopyText(record.dateMax, value);
  else if (key == "body")
    CopyText(record.body, value);
  else if (key == "vital")
    return true;
  else if (strncmp(k, "btn1", 4) == 0)
    return SetButtonField(record.button1, k + 4, value);
  else if (strncmp(k, "btn2", 4) == 0)
    return SetButtonField(record.button2, k + 4, value);
  else
    return false;
  return true;
}

// Whether a name of the comma-separated `vital` list is one of the unknown keys; an empty name
// ends the list.
bool NamesUnknownKey(const std::string& vital, const std::set<std::string>& unknown) {
  size_t i = 0;
  while (i <= vital.size()) {
    size_t end = vital.find(',', i);
    if (end == std::string::npos)
      end = vital.size();
    const std::string name = vital.substr(i, std::min<size_t>(end - i, kPushTextSize - 1));
    if (name.empty())
      return false;
    if (unknown.count(name))
      return true;
    // For "a,b" `i` goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
    i = end + 1;
  }
  return false;
}

// (major, minor) against (bound / 100, bound % 100): below -1, equal 0, above 1.
int CompareVersion(int major, int minor, int32_t bound) {
  // A bound of 1015 means 10.15, so system 10.14 compares as -1 and 11.0 as 1.
  const int boundMajor = bound / 100, boundMinor = bound % 100;
  if (major != boundMajor)
    return major < boundMajor ? -1 : 1;
  return minor < boundMinor ? -1 : (minor > boundMinor ? 1 : 0);
}

// The day and time of a "datemin" or "datemax" value: "year-month-day[ hour:minute:second]".
time_t DateOf(const char* text, const char* defaultTime) {
  // Works on a copy, because the blank is overwritten to split the day from the time.
  char date[kPushTextSize];
  std::snprintf(date, sizeof date, "%s", text);
  const char* time = defaultTime;
  if (char* blank = strchr(date, ' ')) {
    *blank = '\0';
    time = blank + 1;
  }
  time_t value = 0;
  ParseDate(value, date, time);
  return value;
}

}  // namespace

void LPushNotificationData::CopyFrom(const LPushNotificationData& other) {
  *this = other;
  // The copy stands alone and does not point to whatever the source was linked to.
  next = nullptr;
}

bool PushNotificationReader::Next(LPushNotificationData& record, bool& dropped) {
  dropped = false;
  if (ended_ || at_ >= end_)
    return false;
  const char* start = at_;
  while (at_ < end_ && *at_ != '\r' && *at_ != '\n')
    ++at_;
  const std::string line(start, at_);
  if (at_ < end_) {
    const char first = *at_++;
    // "\r\n" or "\n\r" ends one line, while "\n\n" ends two, the second of them empty.
    if (at_ < end_ && (*at_ == '\r' || *at_ == '\n') && *at_ != first)
      ++at_;
  }
  if (line.empty()) {
    // An empty line ends the reading for good: later calls return false even when more text
    // follows.
    ended_ = true;
    return false;
  }
  Pairs pairs;
  SplitPairs(line, pairs);
  // The caller may pass a used record; nothing of an earlier line may remain in it.
  record.Clear();
  std::set<std::string> unknown;
  for (const auto& [key, value] : pairs) {
    if (!ApplyPair(record, key, value))
      unknown.insert(key);
  }
  const auto vital = pairs.find("vital");
  // "id=n1&color=red" is kept, but with "&vital=color" added it is dropped. The result is true
  // either way, so the caller goes on to the next line.
  dropped = !unknown.empty() && vital != pairs.end() && NamesUnknownKey(vital->second, unknown);
  return true;
}

void PushNotificationGroup(const char* id, char (&out)[kPushTextSize + 32]) {
  // Id "n1" gives "PushNotifications/n1/". The 19 fixed characters and the terminator fit into the
  // 32 extra bytes, so an id from a record is not cut.
  std::snprintf(out, sizeof out, "PushNotifications/%s/", id);
}

bool PushNotificationPasses(const LPushNotificationData& record, time_t now) {
  char group[kPushTextSize + 32];
  PushNotificationGroup(record.id, group);
  if (SettingsRegistry::KeyExists(kSettingsCurrentUser, group)) {
    if (SettingsRegistry::GetUserInt64(group, "Viewed", 0) > 0)
      return false;
    const int64_t later = SettingsRegistry::GetUserInt64(group, "RemindLater", 0);
    // The comparison is strict, so the record passes again exactly 43200 seconds after the answer.
    if (later > 0 && later + kRemindLaterSeconds > int64_t(now))
      return false;
  }
  // "win" lies above kPushOsMac, and the -1 of an unknown system becomes the largest uint32_t, so
  // both fail.
  if (uint32_t(record.os) > kPushOsMac)
    return false;
  uint8_t major = 0, minor = 0, patch = 0;
  GetMacOSVersion(&major, &minor, &patch);
  if (record.osMin > 0 && CompareVersion(major, minor, record.osMin) < 0)
    return false;
  if (record.osMax != kNoUpperBound && CompareVersion(major, minor, record.osMax) > 0)
    return false;
  int appMajor = 0, appMinor = 0;
  // Version "6.2" becomes 602 below, and "6" becomes 600 because the minor part stays 0. Text that
  // does not start with a number counts as 0.
  if (std::sscanf(ProgramVersion(), "%d.%d", &appMajor, &appMinor) < 1)
    appMajor = 0;
  const int64_t app = int64_t(appMajor) * 100 + appMinor;
  if (record.appMin > 0 && app < record.appMin)
    return false;
  if (record.appMax != kNoUpperBound && app > record.appMax)
    return false;
  // Both build bounds are inclusive: a record with equal bounds fits exactly that build.
  if (record.buildMin > 0 && record.buildMin > kProgramBuildNumber)
    return false;
  if (record.buildMax != kNoUpperBound && record.buildMax < kProgramBuildNumber)
    return false;
  // Without a time of its own, the first day counts from its start and the last day, below, to its
  // final second.
  if (record.dateMin[0] && now < DateOf(record.dateMin, "00:00:00"))
    return false;
  if (record.dateMax[0] && now > DateOf(record.dateMax, "23:59:59"))
    return false;
  return true;
}
