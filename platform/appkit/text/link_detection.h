#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/attributed_string.h"

namespace appkit {

// One address found in text: where it stands (UTF-8 bytes) and the URL it links to.
struct DetectedLink {
  gfx::TextRange range;
  std::string url;
  bool operator==(const DetectedLink&) const = default;
};

// The addresses in UTF-8 text, in order: words that begin with "http://", "https://", "ftp://",
// "file://" or "mailto:" (any case) followed by at least one character, and words that begin with
// "www." followed by a name with a dot (linked as "http://..."). A word runs to white space, a
// control character or one of < > " and loses trailing punctuation (. , ; : ! ? ' and closing
// brackets that have no opening one inside it). A candidate must start the text or follow a
// character that is not a letter, a digit or part of a multi-byte character.
std::vector<DetectedLink> FindLinks(std::string_view text);

}  // namespace appkit
