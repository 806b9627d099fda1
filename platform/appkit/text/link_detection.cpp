/*
 * Scans the text once from left to right for words that begin like an address. At each possible
 * start it matches a prefix, runs to the end of the word, trims the punctuation and checks that
 * enough is left. It then goes on from where the link ended, so links come out in order and never
 * overlap.
 */
#include "platform/appkit/text/link_detection.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/text/word_edges.h"

namespace appkit {
namespace {

// Prefixes that begin an address as they stand.
constexpr std::string_view kSchemes[] = {"http://", "https://", "ftp://", "file://", "mailto:"};
constexpr std::string_view kWww = "www.";

// The prefix must be in lower case, as only the text is folded. `at` must not exceed the text's
// size, or the subtraction wraps.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
      return false;
  return true;
}

bool EndsWord(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == '"';
}

// The end of the address that starts at `from` and runs to `end`, less trailing punctuation.
size_t TrimTrailing(std::string_view text, size_t from, size_t end) {
  static constexpr std::string_view kTrailing = ".,;:!?'";
  static constexpr std::string_view kOpen = "([{", kClose = ")]}";
  // Each cut exposes a new last character, so the tests repeat: "x.test/path)," loses the comma,
  // then the unmatched bracket. In "a_(b)" the opening bracket is found and the closing one stays.
  while (end > from) {
    const char last = text[end - 1];
    if (kTrailing.find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    const size_t bracket = kClose.find(last);
    if (bracket != std::string_view::npos &&
        text.substr(from, end - from).find(kOpen[bracket]) == std::string_view::npos) {
      --end;
      continue;
    }
    break;
  }
  return end;
}

}  // namespace

std::vector<DetectedLink> FindLinks(std::string_view text) {
  std::vector<DetectedLink> links;
  size_t i = 0;
  while (i < text.size()) {
    if (i > 0 && IsWordByte(text[i - 1])) {
      ++i;
      continue;
    }
    size_t prefix = 0;
    for (std::string_view scheme : kSchemes)
      if (StartsWithNoCase(text, i, scheme))
        prefix = scheme.size();
    const bool www = prefix == 0 && StartsWithNoCase(text, i, kWww);
    if (www)
      prefix = kWww.size();
    if (prefix == 0) {
      ++i;
      continue;
    }
    size_t end = i + prefix;
    while (end < text.size() && !EndsWord(text[end]))
      ++end;
    end = TrimTrailing(text, i + prefix, end);
    const std::string_view rest = text.substr(i + prefix, end - (i + prefix));
    const bool enough =
        www ? rest.find('.') != std::string_view::npos && rest.front() != '.' && rest.back() != '.'
            : !rest.empty();
    if (!enough) {
      i += prefix;
      continue;
    }
    const std::string_view word = text.substr(i, end - i);
    links.push_back(
        {gfx::TextRange{i, end - i}, www ? "http://" + std::string(word) : std::string(word)});
    i = end;
  }
  return links;
}

}  // namespace appkit
