// The month table of the listing parsers: English and the European languages in single-byte
// Latin-1, Russian in Windows-1251, and the numbered months with the month sign of Shift-JIS,
// GBK and the Korean code page.
#include <cstring>

#include "transfer/ftp/ftp_listing.h"

namespace {

struct MonthName {
  const char* name;
  int month;
};

constexpr MonthName kMonthNames[] = {
    {"jan", 1},
    {"01", 1},
    {"1", 1},
    {"j\xe4n", 1},
    {"janv", 1},
    {"gen", 1},
    {"ene", 1},
    {"sty", 1},
    {"feb", 2},
    {"02", 2},
    {"2", 2},
    {"f\xe9"
     "b",
     2},
    {"f\xe9v", 2},
    {"fev", 2},
    {"f\xe9vr", 2},
    {"fevr", 2},
    {"fbro", 2},
    {"lut", 2},
    {"mar", 3},
    {"03", 3},
    {"3", 3},
    {"mrz", 3},
    {"m\xe4r", 3},
    {"m\xe4rz", 3},
    {"mars", 3},
    {"mrs", 3},
    {"mzo", 3},
    {"mrt", 3},
    {"apr", 4},
    {"04", 4},
    {"4", 4},
    {"avr", 4},
    {"ab", 4},
    {"abr", 4},
    {"kwi", 4},
    {"may", 5},
    {"05", 5},
    {"5", 5},
    {"mai", 5},
    {"mag", 5},
    {"maj", 5},
    {"mei", 5},
    {"jun", 6},
    {"june", 6},
    {"06", 6},
    {"6", 6},
    {"juni", 6},
    {"juin", 6},
    {"giu", 6},
    {"cze", 6},
    {"jul", 7},
    {"july", 7},
    {"07", 7},
    {"7", 7},
    {"juli", 7},
    {"juil", 7},
    {"jui", 7},
    {"lug", 7},
    {"lip", 7},
    {"aug", 8},
    {"08", 8},
    {"8", 8},
    {"ao\xfb", 8},
    {"ao\xfbt", 8},
    {"aout", 8},
    {"ago", 8},
    {"agto", 8},
    {"sie", 8},
    {"sep", 9},
    {"sept", 9},
    {"09", 9},
    {"9", 9},
    {"set", 9},
    {"sbre", 9},
    {"wrz", 9},
    {"oct", 10},
    {"10", 10},
    {"okt", 10},
    {"ott", 10},
    {"obre", 10},
    {"pa", 10},
    {"out", 10},
    {"nov", 11},
    {"11", 11},
    {"nbre", 11},
    {"lis", 11},
    {"dec", 12},
    {"12", 12},
    {"dez", 12},
    {"d\xe9"
     "c",
     12},
    {"dic", 12},
    {"dbre", 12},
    {"gru", 12},
    // Russian (Windows-1251): янв фев мар апр май мая июн июл авг сен окт ноя дек.
    {"\xff\xed\xe2", 1},
    {"\xf4\xe5\xe2", 2},
    {"\xec\xe0\xf0", 3},
    {"\xe0\xef\xf0", 4},
    {"\xec\xe0\xe9", 5},
    {"\xec\xe0\xff", 5},
    {"\xe8\xfe\xed", 6},
    {"\xe8\xfe\xeb", 7},
    {"\xe0\xe2\xe3", 8},
    {"\xf1\xe5\xed", 9},
    {"\xee\xea\xf2", 10},
    {"\xed\xee\xff", 11},
    {"\xe4\xe5\xea", 12},
};

// The month signs that follow "1" to "12": Shift-JIS and GBK for 月, the Korean code page for 월.
constexpr const char* kMonthSigns[] = {"\x8c\x8e", "\xd4\xc2", "\xbf\xf9"};

}  // namespace

int FtpListing::MonthFromName(const char* name) {
  if (!name)
    return 0;
  for (const MonthName& entry : kMonthNames) {
    if (strcmp(entry.name, name) == 0)
      return entry.month;
  }
  // A number of one or two digits followed by exactly one of the month signs.
  size_t digits = 0;
  int month = 0;
  while (digits < 2 && name[digits] >= '0' && name[digits] <= '9')
    month = month * 10 + (name[digits++] - '0');
  if (digits == 0 || month < 1 || month > 12 || (digits == 2 && name[0] == '0'))
    return 0;
  for (const char* sign : kMonthSigns) {
    if (strcmp(name + digits, sign) == 0)
      return month;
  }
  return 0;
}
