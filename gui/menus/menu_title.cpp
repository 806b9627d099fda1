/*
 * Turns raw menu titles into shown text and finds the letter a mark points at. Both loops must
 * treat "&&" and the tab alike, or the index would miss its letter.
 */
#include "gui/menus/menu_title.h"

namespace {

constexpr size_t kMaxTitleBytes = 259;

}  // namespace

int MenuTitleMnemonicIndex(const char* title) {
  if (!title)
    return -1;
  int index = 0;
  for (const char* p = title; *p && *p != '\t'; ++p, ++index) {
    if (*p != '&')
      continue;
    if (p[1] != '&')
      return p[1] && p[1] != '\t' ? index : -1;
    ++p;  // "&&" stands for one '&'
  }
  return -1;
}

std::string FilterMenuTitle(const char* title) {
  std::string out;
  if (!title)
    return out;
  for (const char* p = title; *p && *p != '\t'; ++p) {
    if (*p == '&') {
      if (p[1] != '&')
        continue;  // a mnemonic mark
      ++p;
    }
    out += *p;
  }
  if (out.size() > kMaxTitleBytes) {
    // For 258 x's and a two-byte character, out[259] is a continuation byte, so `end` backs up to
    // 258.
    size_t end = kMaxTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
      --end;  // not inside a character
    out.resize(end);
  }
  return out;
}
