#pragma once

// The scripts of the fuzz targets whose input plays a peer: texts cut into parts at separator
// lines. "\n%%%%\n" ends one connection's answer, "\n%%\n" one segment of it.
#include <string>
#include <vector>

namespace fuzzing {

using Segments = std::vector<std::string>;

// `text` cut at every `separator`.
inline std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(separator, at);
    if (end == std::string::npos) {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(at, end - at));
    at = end + separator.size();
  }
}

// The input's connections, each cut into its segments.
inline std::vector<Segments> ConnectionScript(const std::string& input) {
  std::vector<Segments> script;
  for (const std::string& connection : SplitAt(input, "\n%%%%\n"))
    script.push_back(SplitAt(connection, "\n%%\n"));
  return script;
}

}  // namespace fuzzing
