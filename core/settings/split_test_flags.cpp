#include "core/settings/split_test_flags.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/settings/settings_registry.h"
#include "core/text/text_routines.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr size_t kShortNameChars = 4;
constexpr size_t kHostNameSize = 260;
constexpr int kHostHashShiftStep = 6;
constexpr int kHostHashShiftModulus = 25;
constexpr int kClockShift = 9;
constexpr int kTimeShift = 5;
constexpr int32_t kEmptyPool = -1;
constexpr uint32_t kLow31Bits = 0x7FFFFFFF;
constexpr char kOnSuffix[] = "on";
constexpr char kOffSuffix[] = "off";
constexpr int kUndecided = -1;
constexpr char kTokenSeparator[] = " ";

std::mutex gPoolMutex;
int32_t gPool = kEmptyPool;  // guarded by gPoolMutex
int gPoolBitsTaken = 0;      // guarded by gPoolMutex
int32_t (*gRandomSource)() = nullptr;

std::once_flag gSeedOnce;

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

char RaisedChar(char c) {
  return static_cast<char>(static_cast<unsigned char>(c) + SplitTest::kOffOffset);
}

bool DrawBit() {
  std::lock_guard<std::mutex> hold(gPoolMutex);
  if (gPool < 0 || gPoolBitsTaken >= SplitTest::kPoolBits) {
    gPool = gRandomSource ? gRandomSource() : Random31();
    gPoolBitsTaken = 0;
  }
  bool bit = (gPool & 1) != 0;
  gPool >>= 1;
  ++gPoolBitsTaken;
  return bit;
}

// 1 on, 0 off, kUndecided when the token says nothing about `name`.
int TokenDecision(const char* token, size_t length, const char* name) {
  if (length == kShortNameChars) {
    if (strlen(name) < kShortNameChars || strncmp(token, name, kShortNameChars - 1) != 0)
      return kUndecided;
    if (token[3] == name[3])
      return 1;
    if (token[3] == RaisedChar(name[3]))
      return 0;
    return kUndecided;
  }
  if (length < kShortNameChars + 1)
    return kUndecided;
  // Only the stem's length is compared: a stored stem decides every name that begins with it.
  if (token[length - 2] == 'f' && token[length - 1] == 'f') {
    size_t stem = length - strlen(kOffSuffix);
    if (strncmp(token, name, stem) == 0)
      return 0;
  }
  if (token[length - 2] == 'o' && token[length - 1] == 'n') {
    size_t stem = length - strlen(kOnSuffix);
    if (strncmp(token, name, stem) == 0)
      return 1;
  }
  return kUndecided;
}

int FindDecision(const char* decisions, const char* name) {
  size_t start = 0;
  while (decisions[start]) {
    size_t end = start + 1;
    while (decisions[end] && !(IsUpper(decisions[end]) && !IsUpper(decisions[end - 1])))
      ++end;
    int decision = TokenDecision(decisions + start, end - start, name);
    if (decision != kUndecided)
      return decision;
    start = end;
  }
  return kUndecided;
}

// Appends a decision token. After an upper-case letter it would not start a token of its own but
// continue the last one, and be lost. The program's own tokens never end in one, but a damaged or
// edited value may: a blank in between then starts the new token. The last token, lengthened by
// the blank, decides none of the program's tests differently, as none of their names holds a
// blank or ends in an upper-case letter.
void AppendDecision(LLongString& decisions, const char* token) {
  if (decisions.length != 0 && IsUpper(decisions.c_str()[decisions.length - 1]))
    decisions.Append(kTokenSeparator);
  decisions.Append(token);
}

void StoreDecisions(const LLongString& decisions) {
  SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName,
                                  decisions.c_str());
}

// Whether the stored decisions name the variant `name`.
bool NamesVariant(const LLongString& decisions, const char* name) {
  return name && name[0] && strstr(decisions.c_str(), name);
}

}  // namespace

bool SplitTest::IsOn(const char* name) {
  if (!name || !name[0])
    return false;
  LLongString decisions;
  ReadDecisions(decisions);
  int decision = FindDecision(decisions.c_str(), name);
  if (decision != kUndecided)
    return decision == 1;
  bool bit = DrawBit();
  if (strlen(name) == kShortNameChars) {
    char token[kShortNameChars + 1];
    memcpy(token, name, sizeof token);
    if (!bit)
      token[3] = RaisedChar(token[3]);
    AppendDecision(decisions, token);
  } else {
    AppendDecision(decisions, name);
    decisions.Append(bit ? kOnSuffix : kOffSuffix);
  }
  StoreDecisions(decisions);
  return bit;
}

bool SplitTest::IsOnThunk(const char* name) {
  return IsOn(name);
}

bool SplitTest::GetVariant(const char* nameA, const char* nameB) {
  LLongString decisions;
  ReadDecisions(decisions);
  if (NamesVariant(decisions, nameA))
    return true;
  if (NamesVariant(decisions, nameB))
    return false;
  bool bit = DrawBit();
  AppendDecision(decisions, bit ? nameA : nameB);
  StoreDecisions(decisions);
  return bit;
}

bool SplitTest::GetVariantForward(const char* nameA, const char* nameB) {
  return GetVariant(nameA, nameB);
}

bool SplitTest::IsDecided(const char* name) {
  if (!name || !name[0])
    return false;
  LLongString decisions;
  ReadDecisions(decisions);
  return FindDecision(decisions.c_str(), name) != kUndecided;
}

bool SplitTest::IsVariantDecided(const char* nameA, const char* nameB) {
  LLongString decisions;
  ReadDecisions(decisions);
  return NamesVariant(decisions, nameA) || NamesVariant(decisions, nameB);
}

void SplitTest::ReadDecisions(LLongString& out) {
  SettingsRegistry::GetStringLong(kSettingsCurrentUser, kSettingsKey, kSettingsName, "", out);
  // The decisions are text. A stored value with a NUL byte (a damaged file) counts up to it, so
  // that a decision appended to it is stored where it is read again.
  if (out.length != strlen(out.c_str()))
    out.AssignCString(out.c_str());
}

ScopedRestore SplitTest::SetRandomSourceForTesting(int32_t (*source)()) {
  auto use = [](int32_t (*random)()) {
    std::lock_guard<std::mutex> hold(gPoolMutex);
    gRandomSource = random;
    gPool = kEmptyPool;
    gPoolBitsTaken = 0;
  };
  use(source);
  return ScopedRestore([use] { use(nullptr); });
}

int32_t Random31() {
  char host[kHostNameSize] = {};
  gethostname(host, sizeof host - 1);
  uint32_t hash = 0;
  int shift = 0;
  for (const char* c = host; *c; ++c) {
    hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c))) << shift;
    shift = (shift + kHostHashShiftStep) % kHostHashShiftModulus;
  }
  timeval now = {};
  gettimeofday(&now, nullptr);
  const uint32_t clockMs = static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_usec / 1000);
  const uint32_t seconds = static_cast<uint32_t>(time(nullptr));
  const uint32_t value =
      hash ^ ((clockMs << kClockShift) + (seconds >> kTimeShift) + seconds + clockMs);
  // SeedRandomOnce seeds with exactly (milliseconds ^ process id ^ time).
  std::call_once(gSeedOnce, SeedRandomOnce);
  return static_cast<int32_t>((static_cast<uint32_t>(rand()) ^ value) & kLow31Bits);
}
