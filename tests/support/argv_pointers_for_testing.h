#pragma once

#include <string>
#include <vector>

namespace tarvel::test {

// The C strings of `args` in order, followed by a null entry, as an argument vector.
inline std::vector<const char*> ArgvPointers(const std::vector<std::string>& args) {
  std::vector<const char*> pointers;
  for (const std::string& each : args)
    pointers.push_back(each.c_str());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace tarvel::test
