#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace icontheme {

// The index a theme folder may hold in "icon-theme.cache" (the desktop's icon cache tool writes
// it): for each icon name, which of the theme's directories hold it and as which kinds of file,
// so that a lookup lists no directory. Read whole once; every offset in it is checked against its
// size, so a damaged index finds nothing rather than reading outside it.
class IconCache {
 public:
  IconCache() = default;
  IconCache(const IconCache&) = delete;  // its directory index holds views into its bytes
  IconCache& operator=(const IconCache&) = delete;

  // The kinds of file an entry names.
  static constexpr uint16_t kSvg = 2;
  static constexpr uint16_t kPng = 4;

  struct Image {
    int directory;   // index in the cache's list of directories
    uint16_t kinds;  // kSvg, kPng
  };

  // Reads "<folder>/icon-theme.cache". False, holding nothing, when there is none, when it is
  // older than the folder (a theme changed since it was written) or not of version 1.0.
  bool Load(const std::string& folder);
  // The index of `path` ("48x48/places") among the directories the cache lists; -1 when absent.
  int DirectoryIndex(std::string_view path) const;
  // Where `icon` is: each directory that holds it with its kinds of file; empty when nowhere.
  std::vector<Image> Images(std::string_view icon) const;

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // The big-endian number at `at`, or kNone when it lies outside the file.
  uint32_t Read32(uint64_t at) const;
  uint16_t Read16(uint64_t at) const;
  // The NUL-ended name at `at`; empty when it is not whole inside the file.
  std::string_view NameAt(uint64_t at) const;

  std::string bytes_;
  // The index of each directory name the cache lists (the first where one repeats), made at Load:
  // a theme asks for each of its directories, and hicolor has hundreds.
  std::unordered_map<std::string_view, int> directoryIndexes_;
};

}  // namespace icontheme
