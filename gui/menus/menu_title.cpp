#include "gui/menus/menu_title.h"

namespace {

constexpr size_t kMaxTitleBytes = 259;

}  // namespace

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
    size_t end = kMaxTitleBytes;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
      --end;  // not inside a character
    out.resize(end);
  }
  return out;
}
