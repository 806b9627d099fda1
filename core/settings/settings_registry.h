#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/long_string.h"
#include "platform/prefs/preferences.h"

// Which user's settings an operation addresses. Only the current user's are reachable.
using SettingsRoot = prefs::User;
inline constexpr SettingsRoot kSettingsCurrentUser = prefs::User::kCurrent;

// The program's settings: one registry-like tree of text values in the program's preferences
// domain (platform/prefs), for the current host. A value is addressed by a key path and a name,
// stored under the entry key "<key>/<name>" (one "/" only, also when the key ends with one). A key
// exists as a tree level when a marker entry "<path>/" exists; its values and sub-keys are found
// by case-insensitive prefix scans of the domain's key list. Every set and delete is written to
// the file before the call returns. Secret values are kept scrambled under the twin name
// "__<name>" (settings_registry_secret.h).
//
// Stateless apart from the preferences' own cache; any thread may call these. Outputs named `out`
// without a size hold kValueSize (260) bytes and are cut silently.
class SettingsRegistry {
 public:
  static constexpr size_t kValueSize = 260;
  // Entry keys hold at most 519 characters.
  static constexpr size_t kEntryKeySize = 520;
  static constexpr char kMigrationKey[] = "Settings";
  static constexpr char kMigrationName[] = "MigratedFromLegacyAppSettingsID";
  // The maker's other programs keep their settings in the domain "com.orvanto.<lower-case name>".
  static constexpr char kOtherAppDomainFormat[] = "com.Orvanto.%s";

  // The entry key of (key, name) in `out` (kEntryKeySize bytes).
  static void BuildEntryKey(const char* key, const char* name, char* out);

  // Copies the stored value (at most 259 bytes) and returns true; when there is none copies
  // `defaultValue` and returns false.
  static bool GetString(SettingsRoot root,
                        const char* key,
                        const char* name,
                        const char* defaultValue,
                        char* out);
  // The same into a growable string.
  static bool GetStringLong(SettingsRoot root,
                            const char* key,
                            const char* name,
                            const char* defaultValue,
                            LLongString& out);
  // Stores `value` and writes the domain to its file.
  static void SetString(SettingsRoot root, const char* key, const char* name, const char* value);
  // Removes the value and writes the domain to its file.
  static void DeleteValue(SettingsRoot root, const char* key, const char* name);

  // Whether the entry `fullPath` has a value.
  [[nodiscard]] static bool ValueExists(SettingsRoot root, const char* fullPath);
  // ValueExists of the entry key of (key, name) for the current user.
  [[nodiscard]] static bool UserValueExists(const char* key, const char* name);
  // Whether a value exists at `path` or at its marker "<path>/", or any entry lies below
  // "<path>/" (case-insensitively).
  static bool KeyExists(SettingsRoot root, const char* path);
  // Makes every level of `path` that ends with "/" exist (leading "/" skipped, runs of "/" count
  // once): a level without an entry gets one, named by the text up to and including its "/", whose
  // value is the level's last component. A last component without "/" is not made. Always true.
  [[nodiscard]] static bool CreateKeyPath(SettingsRoot root, const char* path);
  // Removes every entry whose key begins case-insensitively with `path` and "/" (the marker and
  // everything below, but not the entries of a sibling key whose name merely begins the same);
  // writes the file only when something was removed.
  static void DeleteKeyTree(SettingsRoot root, const char* path);
  // Over the entries beginning case-insensitively with `prefix`, the texts after it up to the next
  // "/": the smallest one (case-insensitive order) that sorts after `after` (any, when `after` is
  // empty), ignoring empty texts, those equal to `after` and those too long for `out` (a cut name
  // fed back would find its whole self after it again). Feed each result back as `after` to
  // walk the sub-keys of a key in order. False, with `out` empty, when there is none.
  static bool NextSubName(SettingsRoot root, const char* prefix, const char* after, char* out);
  // The names of the keys directly below `prefix`: over the entries beginning case-insensitively
  // with `prefix`, the non-empty texts after it that a "/" ends (so that KeyExists finds
  // "<prefix><name>/"), each once (case-insensitively), in no set order. One pass over the key
  // list, where walking NextSubName costs a pass a name.
  static std::vector<std::string> SubKeyNames(SettingsRoot root, const char* prefix);
  // From position `index` of the domain's key list on, the first entry directly below the entry
  // key of (key, name) (`key` alone when `name` is empty): its key begins case-insensitively with
  // that base and "/", followed by a non-empty rest with no "/" but one at its very end. Its rest,
  // without that "/", goes to `outName`, `index` is left on it and the result is true. Every entry
  // passed over advances `index`; the caller advances it past a found one before asking again.
  [[nodiscard]] static bool EnumValueNames(SettingsRoot root,
                                           char* outName,
                                           int& index,
                                           const char* key,
                                           const char* name);
  // The text after the last "/" of `path`, a trailing "/" removed first.
  static void LastKeyComponent(const char* path, char* out);

  // Current-user forms.
  static bool GetUserString(const char* key, const char* name, const char* defaultValue, char* out);
  static void SetUserString(const char* key, const char* name, const char* value);
  // Stores `value` as its decimal text.
  static void SetUserInt(const char* key, const char* name, int value);

  // Typed readers of the current user's values; an empty or missing value gives `defaultValue`.
  // GetUserInt: strtol base 10 cut to 32 bits ("12ab" reads 12); GetUserInt64: StrToInt64;
  // GetUserFloat and GetUserDouble: strtod.
  static int GetUserInt(const char* key, const char* name, int defaultValue);
  static int64_t GetUserInt64(const char* key, const char* name, int64_t defaultValue);
  static float GetUserFloat(const char* key, const char* name, float defaultValue);
  static double GetUserDouble(const char* key, const char* name, double defaultValue);

  // Secret values of the current user, kept scrambled under the twin name "__<name>". An empty
  // value stores an empty text; reading gives "" when the value is missing.
  static void SetSecureString(const char* key, const char* name, const char* value);
  static void SetSecureString(const char* key, const char* name, const LLongString& value);
  static void GetSecureString(const char* key, const char* name, char* out);
  static void GetSecureStringLong(const char* key, const char* name, LLongString& out);
  // Removes the value and its scrambled twin.
  static void DeleteUserValueAndSecure(const char* key, const char* name);

  // Stores a value in the settings of the maker's program `appName` and writes that domain.
  static void SetOtherAppString(SettingsRoot root,
                                const char* appName,
                                const char* key,
                                const char* name,
                                const char* value);
  static void SetOtherAppUserString(const char* appName,
                                    const char* key,
                                    const char* name,
                                    const char* value);

  // Once per user, at program start: records that the settings of older versions were taken over
  // ("1" in "Settings"/"MigratedFromLegacyAppSettingsID"). The separate per-host settings file of
  // older versions never exists on this system, so there is nothing to copy.
  static void MigrateLegacyOnce();
};
