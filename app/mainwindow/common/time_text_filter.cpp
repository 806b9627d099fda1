/*
 * Checks time text by its characters and, for finished text, its separators; the filter is the
 * looser check, so that partly typed text is accepted.
 */
#include "app/mainwindow/common/time_text_filter.h"

#include <cstring>

namespace {

bool OnlyTimeCharacters(const char* text) {
  for (const char* c = text; *c; ++c) {
    if ((*c < '0' || *c > '9') && *c != ':' && *c != '.')
      return false;
  }
  return true;
}

}  // namespace

bool TimeTextFilter(LMacWindow* /*window*/, const char* text) {
  return !text || OnlyTimeCharacters(text);
}

// Positions and field ranges are not checked: ":5" and "0:99" pass.
bool IsTimeText(const char* text) {
  return text && *text && OnlyTimeCharacters(text) && !std::strstr(text, "::") &&
         !std::strstr(text, "..");
}
