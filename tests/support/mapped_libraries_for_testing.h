#pragma once

#include <fstream>
#include <initializer_list>
#include <string>

namespace tarvel::test {

// True when a library whose file name begins with one of `names` ("libssl.so") is mapped into
// this process: a test of a library opened on first use checks that nothing opened it earlier.
inline bool LibraryMapped(std::initializer_list<const char*> names) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (const char* name : names) {
      if (line.find(std::string("/") + name) != std::string::npos)
        return true;
    }
  }
  return false;
}

}  // namespace tarvel::test
