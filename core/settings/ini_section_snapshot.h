#pragma once

#include <map>
#include <string>
#include <vector>

// One section of an INI file as it was at one look (through IniFile's cache): a list of numbered
// entries reads its keys from here at the cost of what the section holds, not of the count it
// claims, and with one check of the file instead of one per key. Its code is in ini_file.cpp,
// beside the cache of files it reads.
class IniSectionSnapshot {
 public:
  IniSectionSnapshot(const char* path, const char* section);

  // As IniFile::GetString and GetInt at the moment of the look.
  void GetString(const char* key, const char* defaultValue, char* out) const;
  int GetInt(const char* key, int defaultValue) const;
  // The numbers from `first` to `last` that follow `prefix` at the start of a key name (their
  // entries' keys may or may not be there), ascending, each once.
  std::vector<int> KeyNumbers(const char* prefix, int first, int last) const;

 private:
  std::map<std::string, std::string> values_;  // by the key's lower-case name
};
