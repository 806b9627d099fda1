/*
 * Lays a tree of keys and values over a flat list of preference entries by joining key path and
 * name into one entry key. Single values are read, stored and deleted under that exact entry key;
 * the tree operations instead scan the whole key list and compare prefixes without regard to case.
 * Changes go to the preferences first and are followed by a synchronize request, one for a whole
 * batch where several entries change. The typed and current-user forms pass through the plain
 * string calls, and secrets do too, after scrambling and under a twin name. Nothing is kept here
 * between calls.
 */
#include "core/settings/settings_registry.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/settings_registry_secret.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"

namespace {

// Part of the stored format: with another prefix, secrets saved earlier would no longer be found.
constexpr char kSecretTwinFormat[] = "__%s";
constexpr char kMigratedValue[] = "1";
constexpr int kRegistryDecimalBase = 10;

const char* AppDomain() {
  return prefs::kApplicationDomain;
}

// An empty text counts as not ending with "/", and the length test keeps the index from going
// below zero.
bool EndsWithSlash(const char* text) {
  size_t length = strlen(text);
  return length > 0 && text[length - 1] == '/';
}

// `path` with a "/" appended unless it already ends with one.
std::string WithTrailingSlash(const char* path) {
  std::string text(path ? path : "");
  if (text.empty() || text.back() != '/')
    text.push_back('/');
  return text;
}

// Callers cut the prefix off with substr or search from its end. A true result guarantees that the
// text is at least that long, so those positions are valid.
bool BeginsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// A null `value` removes the entry; DeleteValue relies on this, and SetString must therefore never
// pass null.
void Store(SettingsRoot root, const char* entryKey, const char* value) {
  prefs::SetValue(entryKey, value, AppDomain(), root);
  prefs::SynchronizeSoon(AppDomain(), root);
}

void SecretTwinName(const char* name, LShortString& out) {
  out.Format(kSecretTwinFormat, name);
}

}  // namespace

// Joins the two parts with one "/": "A" and "b" give "A/b", and so do "A/" and "b". An empty name
// gives "A/", which is the form of a level's marker. A null or empty key gives "/b", since the
// empty text does not end with a slash.
void SettingsRegistry::BuildEntryKey(const char* key, const char* name, char* out) {
  if (!key)
    key = "";
  if (!name)
    name = "";
  size_t length = CopyBounded(out, key, kEntryKeySize);
  if (length >= kEntryKeySize)
    return;
  if (!EndsWithSlash(key))
    out[length++] = '/';
  CopyBounded(out + length, name, kEntryKeySize - length);
}

bool SettingsRegistry::GetString(SettingsRoot root,
                                 const char* key,
                                 const char* name,
                                 const char* defaultValue,
                                 char* out) {
  char entryKey[kEntryKeySize];
  BuildEntryKey(key, name, entryKey);
  std::string value;
  // The lookup uses the entry key in the caller's spelling, while the scans further down ignore
  // case.
  if (prefs::CopyValue(entryKey, AppDomain(), root, &value)) {
    CopyBounded(out, value.c_str(), kValueSize);
    return true;
  }
  CopyBounded(out, defaultValue, kValueSize);
  return false;
}

bool SettingsRegistry::GetStringLong(SettingsRoot root,
                                     const char* key,
                                     const char* name,
                                     const char* defaultValue,
                                     LLongString& out) {
  char entryKey[kEntryKeySize];
  BuildEntryKey(key, name, entryKey);
  std::string value;
  if (prefs::CopyValue(entryKey, AppDomain(), root, &value)) {
    // The output may hold an earlier text and AppendBytes adds to what is there, so it is emptied
    // first. Passing the size takes the value whole instead of stopping at a zero byte.
    out.Empty();
    out.AppendBytes(value.data(), value.size());
    return true;
  }
  out.AssignCString(defaultValue ? defaultValue : "");
  return false;
}

void SettingsRegistry::SetString(SettingsRoot root,
                                 const char* key,
                                 const char* name,
                                 const char* value) {
  char entryKey[kEntryKeySize];
  BuildEntryKey(key, name, entryKey);
  // Null becomes an empty text here, because a null passed on to Store would delete the entry
  // instead of setting it.
  Store(root, entryKey, value ? value : "");
}

void SettingsRegistry::DeleteValue(SettingsRoot root, const char* key, const char* name) {
  char entryKey[kEntryKeySize];
  BuildEntryKey(key, name, entryKey);
  Store(root, entryKey, nullptr);
}

bool SettingsRegistry::ValueExists(SettingsRoot root, const char* fullPath) {
  std::string ignored;
  return fullPath && prefs::CopyValue(fullPath, AppDomain(), root, &ignored);
}

bool SettingsRegistry::UserValueExists(const char* key, const char* name) {
  char entryKey[kEntryKeySize];
  BuildEntryKey(key, name, entryKey);
  return ValueExists(kSettingsCurrentUser, entryKey);
}

bool SettingsRegistry::KeyExists(SettingsRoot root, const char* path) {
  if (!path || !path[0])
    return false;
  // The "/" at the end keeps siblings apart: "Foo" becomes "Foo/", which does not match
  // "Foobar/x".
  std::string marker = WithTrailingSlash(path);
  if (ValueExists(root, path) || ValueExists(root, marker.c_str()))
    return true;
  // Reached when neither exact lookup succeeds: a level can exist through the entries below it
  // without having a marker of its own, or be stored in another case.
  for (const std::string& entry : prefs::CopyKeyList(AppDomain(), root)) {
    if (BeginsWithNoCase(entry, marker))
      return true;
  }
  return false;
}

bool SettingsRegistry::CreateKeyPath(SettingsRoot root, const char* path) {
  if (!path)
    return true;
  // Besides dropping empty levels, this makes sure that the first character is not "/", so the
  // look back at path[i - 1] below never happens with i at 0.
  while (*path == '/')
    ++path;
  bool created = false;
  size_t componentStart = 0;
  // For "A//B/c", the "/" at 1 makes level "A/" with value "A", the "/" at 2 is skipped, and the
  // "/" at 4 makes "A//B/" with value "B". "c" has no "/" after it and makes nothing. The bound
  // keeps a level's text within 519 characters, the most an entry key holds.
  for (size_t i = 0; path[i] && i < kEntryKeySize - 1; ++i) {
    if (path[i] != '/') {
      if (i > 0 && path[i - 1] == '/')
        componentStart = i;
      continue;
    }
    if (path[i - 1] == '/')
      continue;  // a run of "/" ends one level only
    std::string level(path, i + 1);
    std::string component(path + componentStart, i - componentStart);
    // A level that already has an entry is left alone, so its stored value survives and repeated
    // calls for the same path write nothing.
    if (!ValueExists(root, level.c_str())) {
      prefs::SetValue(level.c_str(), component.c_str(), AppDomain(), root);
      created = true;
    }
  }
  if (created)
    prefs::SynchronizeSoon(AppDomain(), root);
  return true;
}

void SettingsRegistry::DeleteKeyTree(SettingsRoot root, const char* path) {
  // An empty path has to stop here: it would become the prefix "/" and remove the entries stored
  // under an empty key.
  if (!path || !path[0])
    return;
  std::string prefix = WithTrailingSlash(path);
  bool removed = false;
  // Entries are removed while the list is being walked, so this needs a list that the removals do
  // not change.
  for (const std::string& entry : prefs::CopyKeyList(AppDomain(), root)) {
    if (BeginsWithNoCase(entry, prefix)) {
      prefs::SetValue(entry.c_str(), nullptr, AppDomain(), root);
      removed = true;
    }
  }
  if (removed)
    prefs::SynchronizeSoon(AppDomain(), root);
}

// Searches for the smallest name greater than `after` in one pass, without relying on the order of
// the list. With "A/b/x", "A/C/" and "A/d" under the prefix "A/", an empty `after` gives "b", "b"
// gives "C" and "C" gives "d"; names of plain values count as well as names of keys. The prefix is
// taken as it stands, with no "/" added.
bool SettingsRegistry::NextSubName(SettingsRoot root,
                                   const char* prefix,
                                   const char* after,
                                   char* out) {
  const std::string start(prefix ? prefix : "");
  if (!after)
    after = "";
  std::string best;
  bool found = false;
  for (const std::string& entry : prefs::CopyKeyList(AppDomain(), root)) {
    if (!BeginsWithNoCase(entry, start))
      continue;
    size_t end = entry.find('/', start.size());
    std::string name = entry.substr(
        start.size(), end == std::string::npos ? std::string::npos : end - start.size());
    // Skipping names equal to `after` without regard to case is what moves a walk forward: several
    // entries below one key repeat its name, perhaps in another case.
    if (name.empty() || name.size() >= kValueSize || strcasecmp(name.c_str(), after) == 0)
      continue;
    if (after[0] && strcasecmp(name.c_str(), after) < 0)
      continue;
    if (!found || strcasecmp(name.c_str(), best.c_str()) < 0) {
      best = name;
      found = true;
    }
  }
  // `out` is written after the last use of `after`, so a caller may pass the same buffer for both
  // and walk on in place.
  CopyBounded(out, found ? best.c_str() : "", kValueSize);
  return found;
}

std::vector<std::string> SettingsRegistry::SubKeyNames(SettingsRoot root, const char* prefix) {
  const std::string start(prefix ? prefix : "");
  std::vector<std::string> names;
  for (const std::string& entry : prefs::CopyKeyList(AppDomain(), root)) {
    if (!BeginsWithNoCase(entry, start))
      continue;
    // No "/" after the prefix means a plain value, and one right at its end means the marker of
    // the prefix itself or an empty level; neither names a sub-key.
    const size_t end = entry.find('/', start.size());
    if (end == std::string::npos || end == start.size())
      continue;
    std::string name = entry.substr(start.size(), end - start.size());
    // The key list is sorted, so the entries of one key mostly follow each other.
    bool known = false;
    // Searching from the back finds a repeated name at the first step when its entries lie
    // together. The spelling met first is the one kept: "A/b/x" followed by "A/B/y" gives "b".
    for (auto it = names.rbegin(); it != names.rend() && !known; ++it)
      known = strcasecmp(it->c_str(), name.c_str()) == 0;
    if (!known)
      names.push_back(std::move(name));
  }
  return names;
}

// `index` counts positions in the whole key list, not matches, and the list is fetched anew by
// each call, so entries added or removed between two calls can shift what a position means. For
// the key "H" and the entries "H/", "H/a", "H/b/" and "H/b/c", a start at 0 finds "a" at 1, a
// start at 2 finds "b", and a start at 3 finds nothing.
bool SettingsRegistry::EnumValueNames(SettingsRoot root,
                                      char* outName,
                                      int& index,
                                      const char* key,
                                      const char* name) {
  char base[kEntryKeySize];
  if (name && name[0])
    BuildEntryKey(key, name, base);
  else
    CopyBounded(base, key, sizeof base);
  const std::string prefix = WithTrailingSlash(base);
  const std::vector<std::string> entries = prefs::CopyKeyList(AppDomain(), root);
  if (index < 0)
    index = 0;
  for (; static_cast<size_t>(index) < entries.size(); ++index) {
    const std::string& entry = entries[static_cast<size_t>(index)];
    if (!BeginsWithNoCase(entry, prefix))
      continue;
    std::string rest = entry.substr(prefix.size());
    // The marker of a sub-key ends with "/". Without that "/" it passes the test below and is
    // reported by name, like a value.
    if (!rest.empty() && rest.back() == '/')
      rest.pop_back();
    if (rest.empty() || rest.find('/') != std::string::npos)
      continue;
    CopyBounded(outName, rest.c_str(), kValueSize);
    return true;
  }
  return false;
}

void SettingsRegistry::LastKeyComponent(const char* path, char* out) {
  char trimmed[kEntryKeySize];
  CopyBounded(trimmed, path, sizeof trimmed);
  size_t length = strlen(trimmed);
  // One "/" is removed, no more: "A/B/" gives "B", but "A/B//" gives an empty text. A path without
  // "/" is returned whole.
  if (length > 0 && trimmed[length - 1] == '/')
    trimmed[length - 1] = 0;
  const char* slash = strrchr(trimmed, '/');
  CopyBounded(out, slash ? slash + 1 : trimmed, kValueSize);
}

bool SettingsRegistry::GetUserString(const char* key,
                                     const char* name,
                                     const char* defaultValue,
                                     char* out) {
  return GetString(kSettingsCurrentUser, key, name, defaultValue, out);
}

void SettingsRegistry::SetUserString(const char* key, const char* name, const char* value) {
  SetString(kSettingsCurrentUser, key, name, value);
}

void SettingsRegistry::SetUserInt(const char* key, const char* name, int value) {
  // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes are enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetUserString(key, name, text);
}

int SettingsRegistry::GetUserInt(const char* key, const char* name, int defaultValue) {
  char text[kValueSize];
  // The empty default makes a missing value look like an empty one, and both give `defaultValue`.
  // A text that does not begin with a number gives 0, not the default.
  GetUserString(key, name, "", text);
  if (!text[0])
    return defaultValue;
  return static_cast<int>(strtol(text, nullptr, kRegistryDecimalBase));
}

int64_t SettingsRegistry::GetUserInt64(const char* key, const char* name, int64_t defaultValue) {
  char text[kValueSize];
  GetUserString(key, name, "", text);
  return text[0] ? StrToInt64(text) : defaultValue;
}

float SettingsRegistry::GetUserFloat(const char* key, const char* name, float defaultValue) {
  char text[kValueSize];
  GetUserString(key, name, "", text);
  // strtod expects the decimal point of the current C locale, so "0.5" reads as 0.5 only where
  // that is a dot.
  return text[0] ? static_cast<float>(strtod(text, nullptr)) : defaultValue;
}

double SettingsRegistry::GetUserDouble(const char* key, const char* name, double defaultValue) {
  char text[kValueSize];
  GetUserString(key, name, "", text);
  return text[0] ? strtod(text, nullptr) : defaultValue;
}

void SettingsRegistry::SetSecureString(const char* key, const char* name, const char* value) {
  LShortString twin;
  SecretTwinName(name, twin);
  // An empty secret is stored as an empty text without scrambling, which GetSecureStringLong
  // recognizes and returns without unscrambling. In both cases just the twin is written; a plain
  // value under `name` stays as it is.
  if (!value || !value[0]) {
    SetUserString(key, twin, "");
    return;
  }
  LLongString scrambled;
  ScrambleSettingsValue(value, strlen(value), &scrambled);
  SetUserString(key, twin, scrambled.c_str());
}

void SettingsRegistry::SetSecureString(const char* key,
                                       const char* name,
                                       const LLongString& value) {
  // Goes through the C string, so a secret containing a zero byte is stored up to that byte.
  SetSecureString(key, name, value.c_str());
}

void SettingsRegistry::GetSecureString(const char* key, const char* name, char* out) {
  // The scrambled form is a third longer than the secret: read it whole and cut the plain text,
  // so a long secret gives its beginning rather than the deciphering of a cut-off text.
  LLongString plain;
  GetSecureStringLong(key, name, plain);
  CopyBounded(out, plain.c_str(), kValueSize);
}

void SettingsRegistry::GetSecureStringLong(const char* key, const char* name, LLongString& out) {
  LShortString twin;
  SecretTwinName(name, twin);
  LLongString scrambled;
  // Read through the growable form, because GetString would cut the scrambled text at 259 bytes.
  GetStringLong(kSettingsCurrentUser, key, twin, "", scrambled);
  if (scrambled.IsEmpty()) {
    out.Empty();
    return;
  }
  UnscrambleSettingsValue(scrambled.c_str(), &out);
}

void SettingsRegistry::DeleteUserValueAndSecure(const char* key, const char* name) {
  // Both entries have to go: setting a secret never touches the plain one, so a value once stored
  // there would otherwise stay readable.
  DeleteValue(kSettingsCurrentUser, key, name);
  LShortString twin;
  SecretTwinName(name, twin);
  DeleteValue(kSettingsCurrentUser, key, twin);
}

void SettingsRegistry::SetOtherAppString(SettingsRoot root,
                                         const char* appName,
                                         const char* key,
                                         const char* name,
                                         const char* value) {
  LShortString domain;
  domain.Format(kOtherAppDomainFormat, appName);
  // Lowers the whole domain, the fixed part included, so the app name "Editor" ends up as
  // ".editor" and differently cased names reach the same settings.
  ToLowerInPlace(domain.Data());
  char entryKey[kEntryKeySize];
  BuildEntryKey(key, name, entryKey);
  // Does not use Store, which is tied to this program's own domain; both calls here must name the
  // other one. Null is stored as an empty text, as in SetString.
  prefs::SetValue(entryKey, value ? value : "", domain, root);
  prefs::SynchronizeSoon(domain, root);
}

void SettingsRegistry::SetOtherAppUserString(const char* appName,
                                             const char* key,
                                             const char* name,
                                             const char* value) {
  SetOtherAppString(kSettingsCurrentUser, appName, key, name, value);
}

void SettingsRegistry::MigrateLegacyOnce() {
  char done[kValueSize];
  GetUserString(kMigrationKey, kMigrationName, "", done);
  // A missing, empty or "0" mark counts as not done, so setting it back to "0" makes the next call
  // write it again. After the "1" below, later calls return here without writing.
  if (done[0] && done[0] != '0')
    return;
  SetUserString(kMigrationKey, kMigrationName, kMigratedValue);
}
