#include "core/time/locale_date_order.h"

#include <langinfo.h>

#include <cstring>

#include "core/text/short_string.h"

namespace {

// Offset of the earlier of two conversions in `format`, or -1 when neither occurs; a missing
// element thereby sorts before every element that is there.
long FindFirst(const char* format, const char* a, const char* b = nullptr) {
  const char* foundA = strstr(format, a);
  const char* foundB = b ? strstr(format, b) : nullptr;
  const char* found = foundA;
  if (!found || (foundB && foundB < found))
    found = foundB;
  return found ? found - format : -1;
}

}  // namespace

int GetLocaleDateOrder() {
  // Copied at once: the text nl_langinfo returns may be overwritten by the next locale call.
  LShortString format(nl_langinfo(D_FMT));
  return GetDateOrderOfFormat(format.text);
}

int GetDateOrderOfFormat(const char* dateFormat) {
  if (!dateFormat)
    dateFormat = "";
  if (strstr(dateFormat, "%D"))
    return kDateOrderMonthDayYear;

  long month = FindFirst(dateFormat, "%m");
  if (month < 0)
    month = FindFirst(dateFormat, "%b", "%B");
  if (month < 0)
    month = FindFirst(dateFormat, "%h");
  long day = FindFirst(dateFormat, "%d");
  if (day < 0)
    day = FindFirst(dateFormat, "%e");
  long year = FindFirst(dateFormat, "%y", "%Y");

  if (year < month && year < day)
    return kDateOrderYearMonthDay;
  if (day < month)
    return kDateOrderDayMonthYear;
  return kDateOrderMonthDayYear;
}
