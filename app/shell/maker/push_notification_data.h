#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/text/long_string.h"

// One record of the maker's notification file and its reader. A record says what to show in the
// main window's notice bar (a message and up to two buttons) and on which systems, program
// versions and days. Plain data; the reader is stateless (any thread).

inline constexpr int32_t kNoUpperBound = 0x7FFFFFFF;
inline constexpr size_t kPushTextSize = 260;

// Values of the "os" key (index into the system-name table).
enum PushNotificationOs : int32_t { kPushOsAny = 0, kPushOsMac = 1, kPushOsWin = 2 };
// Values of the "btn1act" and "btn2act" keys (index into the action table); -1 for an unknown name.
enum PushNotificationAction : int32_t {
  kPushActionNone = 0,
  kPushActionWebPage = 1,
  kPushActionInstall = 2,
  kPushActionLater = 3,
};

struct LPushNotificationButton {
  int32_t action = kPushActionNone;
  char label[kPushTextSize] = {};
  LLongString data;                     // the page for "webpage", the pairs for "install"
  char programKey[kPushTextSize] = {};  // "install": the program named by the data's "key"
};

struct LPushNotificationData {
  LPushNotificationData* next = nullptr;  // the next record of a list
  char id[kPushTextSize] = {};
  int32_t os = kPushOsAny;
  int32_t osMin = 0;
  int32_t osMax = kNoUpperBound;
  int32_t appMin = 0;
  int32_t appMax = kNoUpperBound;
  int32_t buildMin = 0;
  int32_t buildMax = kNoUpperBound;
  char dateMin[kPushTextSize] = {};
  char dateMax[kPushTextSize] = {};
  char body[kPushTextSize] = {};
  LPushNotificationButton button1;
  LPushNotificationButton button2;

  // Back to an empty record (no id: nothing held).
  void Clear() { *this = LPushNotificationData(); }
  // Copies the fields but not the list link.
  void CopyFrom(const LPushNotificationData& other);
};

// Reads the notification file's records from text held in memory: one record a line (CR, LF,
// CR LF or LF CR ends a line; CR CR makes an empty line), and the first empty line or the end ends
// the file.
class PushNotificationReader {
 public:
  PushNotificationReader(const char* text, size_t length) : at_(text), end_(text + length) {}

  // The next record into `record`. False at the end of the file (no record). A record that names
  // in its "vital" list a key this reader does not know is dropped: `dropped` is then true.
  bool Next(LPushNotificationData& record, bool& dropped);

 private:
  const char* at_;
  const char* end_;
  bool ended_ = false;
};

// Whether the record may be shown now on this system and program: not acted on or closed, not
// put off within the last 12 hours, and every range of the record met.
bool PushNotificationPasses(const LPushNotificationData& record, time_t now);

// The settings group of a notification: "PushNotifications/<id>/".
void PushNotificationGroup(const char* id, char (&out)[kPushTextSize + 32]);

// The program's build number that the records' "svnmin" and "svnmax" are compared with.
inline constexpr int32_t kProgramBuildNumber = 1;
