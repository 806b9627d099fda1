#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/icontheme/icon_cache.h"

namespace icontheme {

// The folders a desktop keeps icon themes in, in the order they are searched: $HOME/.icons,
// $XDG_DATA_HOME/icons (default ~/.local/share/icons), "icons" below each folder of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share), and /usr/share/pixmaps (which holds loose icons only).
std::vector<std::string> StandardBaseFolders();

// The icon theme the user chose for the desktop: "gtk-icon-theme-name" of
// $XDG_CONFIG_HOME/gtk-3.0/settings.ini (default ~/.config); empty when none is named.
std::string UserThemeName();

// Finds and draws icons by name the way the desktop's icon theme rules say: each theme of the
// chain with the themes it inherits, then "hicolor", then loose icons in the base folders and the
// extra folders. Directories of a theme are matched by size (fixed, scalable or threshold) first,
// then the closest size wins. Parsed theme indexes, each theme folder's icon cache and the names
// each icon folder holds (where no current cache tells) are read once and kept (files added later
// are not seen by this object); any thread (one lock).
class IconTheme {
 public:
  // `themes`: the themes to try before "hicolor", in order (empty names are skipped);
  // `baseFolders`: where themes live; `extraFolders`: loose icons ("<folder>/<name>.svg") searched
  // after everything else.
  IconTheme(std::vector<std::string> themes,
            std::vector<std::string> baseFolders,
            std::vector<std::string> extraFolders);

  // The file of the icon `name` for `size` pixels, or of "<name>-symbolic" when no theme has the
  // name itself; empty when neither is found.
  std::string FindIconFile(const std::string& name, int size);
  // The icon drawn at `size` x `size` pixels (SVG through librsvg, PNG scaled); empty when there
  // is no such icon or its file cannot be read.
  gfx::Image LoadIcon(const std::string& name, int size);

 private:
  enum class DirectoryType { kFixed, kScalable, kThreshold };
  using Names = std::unordered_set<std::string>;
  // The file names an icon may have, in the order they are tried ("<icon>.png", "<icon>.svg").
  using IconFiles = std::vector<std::string>;
  struct Directory {
    std::string path;  // below the theme's folder
    DirectoryType type = DirectoryType::kThreshold;
    int size = 0, minSize = 0, maxSize = 0, threshold = 2, scale = 1;
    // "<theme folder>/<path>" for each folder of the theme, and what each holds (listed when the
    // directory is first looked in), so that a lookup builds no paths; where the theme folder has
    // a cache, the directory's index in it (-1: the cache lists no icon there).
    std::vector<std::string> folders;
    std::vector<const Names*> names;
    std::vector<int> cacheIndexes;
    bool MatchesSize(int iconSize) const;
    int64_t SizeDistance(int iconSize) const;
  };
  struct Theme {
    bool found = false;
    std::vector<std::string> folders;  // "<base>/<name>" of each base folder that has the theme
    std::vector<std::unique_ptr<IconCache>> caches;  // of each folder; null where it has none
    std::vector<std::string> parents;
    std::vector<Directory> directories;
  };

  Theme& ThemeNamed(const std::string& name);
  std::string FindInChain(const std::string& icon, int size);
  std::string FindInTheme(const std::string& icon,
                          int size,
                          const std::string& theme,
                          std::vector<std::string>& visited);
  std::string LookupIcon(const std::string& icon, int size, const std::string& theme);
  std::string LookupLooseIcon(const std::string& icon);
  // "<folder>/<file>" for the first of `files` that the folder holds as a file; empty when it
  // holds none.
  static std::string FindInFolder(const std::string& folder,
                                  const Names& names,
                                  const IconFiles& files);
  // Where each theme folder's cache places the icon looked up; none where the folder has no cache.
  using CachedImages = std::vector<std::optional<std::vector<IconCache::Image>>>;
  std::string FindInDirectory(Directory& directory,
                              const IconFiles& files,
                              const CachedImages& cached);
  // The names in `folder`, listed once; empty when it cannot be read.
  const Names& FolderNames(const std::string& folder);

  std::vector<std::string> themes_;
  std::vector<std::string> baseFolders_;
  std::vector<std::string> extraFolders_;
  std::mutex mutex_;
  std::map<std::string, Theme> parsed_;
  std::map<std::string, Names> folderNames_;
};

}  // namespace icontheme
