#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvel::test {

// The entries of a log of events from `from` on, joined by ", " (one line to compare).
inline std::string JoinedLogSince(const std::vector<std::string>& log, size_t from) {
  std::string joined;
  for (size_t i = from; i < log.size(); ++i)
    joined += (joined.empty() ? "" : ", ") + log[i];
  return joined;
}

}  // namespace tarvel::test
