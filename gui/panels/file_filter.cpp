/*
 * Turns the double-zero filter string into the flat lists that the file type pop-up is built from,
 * and compares extensions. ParseFileFilter walks the string once with bare pointers, so the string
 * must end with an empty title. It appends to `out`, where titles and groupStarts grow together,
 * one entry per group.
 */
#include "gui/panels/file_filter.h"

#include <strings.h>

#include <cstring>

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace {

const char* SkipDots(const char* s) {
  while (*s == '.')
    ++s;
  return s;
}

}  // namespace

bool SameExtension(const char* a, const char* b) {
  return strcasecmp(SkipDots(a ? a : ""), SkipDots(b ? b : "")) == 0;
}

void ParseFileFilter(const char* filter,
                     const char* defaultExtension,
                     LFileFilter& out,
                     int& defaultGroup) {
  if (!filter)
    return;
  const gfx::Font font = gfx::Font::SystemFont(gfx::kSystemFontSize);
  int group = 1;
  for (const char* title = filter; *title;) {
    const char* patterns = title + std::strlen(title) + 1;
    out.titles.emplace_back(title);
    const float width = static_cast<float>(gfx::TextLayout(title, font).Measure().width);
    if (width > out.widestTitle)
      out.widestTitle = width;
    bool first = true;
    for (const char* item = patterns; *item;) {
      const char* end = std::strchr(item, ';');
      if (!end)
        end = item + std::strlen(item);
      // Items that do not begin with "*." are passed over and do not count as the group's first.
      if (item[0] == '*' && item[1] == '.') {
        const std::string extension(item + 2, end);
        // The groups "Text" with "*.txt;*.md" and "All" with "*.*" give types {txt, md} and
        // groupStarts {0, -1}.
        if (extension.empty() || extension[0] != '*') {
          if (defaultGroup < 1 && defaultExtension &&
              SameExtension(extension.c_str(), defaultExtension))
            defaultGroup = group;
          if (first)
            out.groupStarts.push_back(static_cast<int>(out.types.size()));
          out.types.push_back(extension);
        } else if (first) {
          out.groupStarts.push_back(-1);
        }
        first = false;
      }
      item = *end ? end + 1 : end;
    }
    // A group without any pattern still takes its place, so starts stay aligned with titles.
    if (first)
      out.groupStarts.push_back(-1);
    // An empty pattern string still has its own zero, so this step lands on the next title.
    title = patterns + std::strlen(patterns) + 1;
    ++group;
  }
}
