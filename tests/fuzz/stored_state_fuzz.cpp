// Small stored state that the program reads back from files anyone may have edited, over
// arbitrary files: the first byte picks the file, the rest is its content.
//   0: the shared settings XML. Reading values; a value set must read back as set.
//   1: the settings file with the split-test decisions and the sign-in token caches. A split test
//      asked twice answers the same and is decided afterwards; a variant likewise; a cached token
//      that fails the time test is gone with its expiry, one that passes has time left; a token
//      stored reads back as stored.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "core/settings/shared_settings.h"
#include "core/settings/split_test_flags.h"
#include "platform/prefs/preferences.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "transfer/oauth/token_cache.h"

namespace {

// The settings and data folders in the fuzz folder; both files' paths, which must lie there.
struct StatePaths {
  std::string settings;
  std::string shared;
};

const StatePaths& Paths() {
  static const StatePaths paths = [] {
    setenv("XDG_CONFIG_HOME", FuzzTempFolder().c_str(), 1);
    setenv("XDG_DATA_HOME", FuzzTempFolder().c_str(), 1);
    StatePaths made;
    made.settings = prefs::DomainFilePath(prefs::kApplicationDomain);
    if (mkdir(made.settings.substr(0, made.settings.rfind('/')).c_str(), 0700) != 0)
      abort();
    char shared[kPathSize];
    if (!SharedSettings::GetFilePath(shared))
      abort();
    made.shared = shared;
    // A machine-wide shared settings file is not this fuzzer's to write.
    if (made.shared.compare(0, FuzzTempFolder().size(), FuzzTempFolder()) != 0)
      abort();
    return made;
  }();
  return paths;
}

// Puts the input in place under a new file (a new inode), so that caches read it afresh.
void Install(const std::string& path, const uint8_t* data, size_t size) {
  WriteFuzzFile("state.new", data, size);
  if (rename((FuzzTempFolder() + "/state.new").c_str(), path.c_str()) != 0)
    abort();
}

void ExerciseSharedSettings() {
  char value[kPathSize];
  for (const char* section : {"Updates", "Licence", "Shared"}) {
    for (const char* key : {"LastCheck", "value", "Key"})
      SharedSettings::GetValue(section, key, "none", value);
  }
  if (SharedSettings::SetValue("Updates", "LastCheck", "2026-12-16 a&b<c>\"d'")) {
    SharedSettings::GetValue("Updates", "LastCheck", "", value);
    if (strcmp(value, "2026-12-16 a&b<c>\"d'") != 0)
      abort();
  }
}

// The split tests the program asks.
void ExerciseSplitTests() {
  for (const char* name : {"Bf6k", "Fh6l", "Tlte", "Cigj", "P4vc"}) {
    const bool first = SplitTest::IsOn(name);
    if (SplitTest::IsOn(name) != first || !SplitTest::IsDecided(name))
      abort();
  }
  constexpr char kOn[] = "TARVELAltspeechtotextplacementon";
  constexpr char kOff[] = "TARVELAltspeechtotextplacementoff";
  const bool variant = SplitTest::GetVariant(kOn, kOff);
  if (SplitTest::GetVariant(kOn, kOff) != variant || !SplitTest::IsVariantDecided(kOn, kOff))
    abort();
}

void ExerciseTokenCaches() {
  for (const char* key : {kMicrosoftAuthKey, kGmailAuthCacheKey}) {
    LLongString token;
    ReadRefreshToken(key, &token);
    const bool passes = CachedTokenPassesTimeTest(key);
    ReadAccessToken(key, &token);
    const int64_t expiry = ReadAccessTokenExpiry(key);
    if (passes ? (token.length == 0 || expiry - int64_t(time(nullptr)) <= kTokenMinimumSecondsLeft)
               : (token.length != 0 || expiry != 0))
      abort();
  }
  StoreAccessToken(kMicrosoftAuthKey, "token-1/+=", 4102444800);
  LLongString token;
  ReadAccessToken(kMicrosoftAuthKey, &token);
  if (!token.data || strcmp(token.data, "token-1/+=") != 0 ||
      ReadAccessTokenExpiry(kMicrosoftAuthKey) != 4102444800)
    abort();
  (void)ScopesInclude("Mail.Send offline_access+openid", "offline_access openid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const StatePaths& paths = Paths();
  if (data[0] % 2 == 0) {
    Install(paths.shared, data + 1, size - 1);
    ExerciseSharedSettings();
  } else {
    Install(paths.settings, data + 1, size - 1);
    ExerciseSplitTests();
    ExerciseTokenCaches();
  }
  return 0;
}
