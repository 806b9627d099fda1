// The notification file reader over arbitrary bytes: every record it gives is NUL-terminated in
// each fixed field, and the reader always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/shell/maker/push_notification_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PushNotificationReader reader(reinterpret_cast<const char*>(data), size);
  LPushNotificationData record;
  bool dropped = false;
  size_t records = 0;
  while (reader.Next(record, dropped)) {
    if (++records > size)
      abort();  // every record takes at least one byte of the file
    for (const char* text : {record.id, record.body, record.dateMin, record.dateMax,
                             record.button1.label, record.button2.programKey})
      if (strnlen(text, kPushTextSize) >= kPushTextSize)
        abort();
  }
  return 0;
}
