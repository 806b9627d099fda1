/*
 * Finds the file for a named icon by walking a chain of themes, and draws it. LoadIcon asks
 * FindIconFile, which takes the lock and runs FindInChain for the plain name, then for the
 * symbolic one. Within a theme, LookupIcon chooses directories by size, and FindInDirectory looks
 * for the file through the folder's cache or, without one, its listing. ThemeNamed and FolderNames
 * fill the shared maps on first use, so the private lookups must run with the lock held.
 */
#include "platform/icontheme/icon_theme.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/graphics/image.h"
#include "platform/graphics/image_scale.h"
#include "platform/icontheme/svg_image.h"

namespace icontheme {
namespace {

constexpr char kHicolor[] = "hicolor";
constexpr char kSymbolicSuffix[] = "-symbolic";
// The file kinds tried, in order (XPM is not read).
constexpr const char* kExtensions[] = {".png", ".svg"};
// The kind an icon cache gives each of them.
constexpr uint16_t kExtensionKinds[] = {IconCache::kPng, IconCache::kSvg};

bool IsFile(const std::string& path) {
  // stat follows links, so a link to a regular file counts as a file.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one look the same to callers, and both lead to the defaults.
  return value ? value : "";
}

std::string_view Trim(std::string_view text) {
  // "\r" is in the set so that files with CRLF line ends read the same; "\n" is not, as the INI
  // reader has already cut the lines there.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos)
      end = text.size();
    // Empty items are dropped: "a, ,b," gives "a" and "b".
    const std::string_view item = Trim(text.substr(start, end - start));
    if (!item.empty())
      items.emplace_back(item);
    start = end + 1;
  }
  return items;
}

// Reads the file at `path` into `text` in one piece (a theme's index may be tens of kilobytes);
// false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text) {
  text.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  text.resize(static_cast<size_t>(st.st_size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the text to what was really read, so that no zero bytes trail it when the file shrank
  // after stat.
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return true;
}

// An INI-style file ("[Icon Theme]", "[16x16/actions]", "key=value" lines) split into its
// sections once. A theme's index may have hundreds of sections of which a lookup needs only the
// header and the directories it lists: a section's lines are read only when it is asked for.
class IniFile {
 public:
  IniFile() = default;
  IniFile(const IniFile&) = delete;  // its sections are views into its text
  IniFile& operator=(const IniFile&) = delete;

  // The key/value pairs of one section, in the order of the file (where a key is given twice, the
  // last counts).
  class Section {
   public:
    bool IsEmpty() const { return pairs_.empty(); }
    std::optional<std::string_view> Value(std::string_view key) const {
      for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
        if (it->first == key)
          return it->second;
      return std::nullopt;
    }
    int IntValue(std::string_view key, int fallback) const {
      const std::optional<std::string_view> value = Value(key);
      // The view is not NUL-ended, so atoi needs a copy. The fallback stands for a missing key
      // only: a value that does not start with a number gives 0.
      return value ? std::atoi(std::string(*value).c_str()) : fallback;
    }

   private:
    friend class IniFile;
    std::vector<std::pair<std::string_view, std::string_view>> pairs_;
  };

  // Replaces what was read before; false when the file cannot be read.
  bool Read(const std::string& path) {
    // The old bodies are views into text_, which the next read overwrites, so they have to go
    // first.
    bodies_.clear();
    hasValues_ = false;
    if (!ReadWholeFile(path, text_))
      return false;
    std::string_view name;  // of the section the lines are in; "" before the first
    size_t bodyStart = 0;
    // A header line closes the body of the section before it. In "[A]\nk=1\n[B]\n" the header at 0
    // stores an empty body under "", the one at 8 stores bytes 4 to 7 ("k=1\n") under "A", and "B"
    // gets no body since nothing follows it.
    for (size_t start = 0; start < text_.size();) {
      size_t end = text_.find('\n', start);
      if (end == std::string::npos)
        end = text_.size();
      const std::string_view line = Trim(std::string_view(text_).substr(start, end - start));
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        bodies_[name].push_back(std::string_view(text_).substr(bodyStart, start - bodyStart));
        name = line.substr(1, line.size() - 2);
        bodyStart = end + 1;
      } else if (!line.empty() && line[0] != '#' && line.find('=') != std::string_view::npos) {
        hasValues_ = true;
      }
      start = end + 1;
    }
    // The last section has no header after it to close it. When the file ends in a header without
    // a newline, bodyStart is one past the size, and substr would throw without this test.
    if (bodyStart < text_.size())
      bodies_[name].push_back(std::string_view(text_).substr(bodyStart));
    return true;
  }

  // Whether any section holds a key/value pair.
  bool HasValues() const { return hasValues_; }

  // The section named `name` (the sections of one name taken as one); empty when there is none.
  Section SectionNamed(std::string_view name) const {
    Section section;
    const auto bodies = bodies_.find(name);
    if (bodies == bodies_.end())
      return section;
    section.pairs_.reserve(8);  // a directory's section holds a handful of keys
    // Bodies are taken in file order, so that across repeated sections, too, the later value of a
    // key is the one Value finds.
    for (const std::string_view body : bodies->second) {
      for (size_t start = 0; start < body.size();) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos)
          end = body.size();
        const std::string_view line = Trim(body.substr(start, end - start));
        start = end + 1;
        // Only the first '=' splits: "a=b=c" is key "a" with value "b=c".
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string_view::npos)
          continue;
        section.pairs_.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
      }
    }
    return section;
  }

 private:
  std::string text_;
  // Each section's lines (between its header and the next), by name; views into text_.
  std::unordered_map<std::string_view, std::vector<std::string_view>> bodies_;
  bool hasValues_ = false;
};

// The file names `icon` may have, in the order they are tried.
std::vector<std::string> FilesOfIcon(const std::string& icon) {
  std::vector<std::string> files;
  for (const char* extension : kExtensions)
    files.push_back(icon + extension);
  return files;
}

std::string HomeFolder() {
  return Environment("HOME");
}

}  // namespace

std::vector<std::string> StandardBaseFolders() {
  std::vector<std::string> folders;
  const std::string home = HomeFolder();
  // Without a home folder the entries below it are left out, rather than turning into paths at the
  // root such as "/.icons".
  if (!home.empty())
    folders.push_back(home + "/.icons");
  std::string dataHome = Environment("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty())
    dataHome = home + "/.local/share";
  if (!dataHome.empty())
    folders.push_back(dataHome + "/icons");
  std::string dataDirs = Environment("XDG_DATA_DIRS");
  if (dataDirs.empty())
    dataDirs = "/usr/local/share:/usr/share";
  for (const std::string& folder : SplitList(dataDirs, ':'))
    folders.push_back(folder + "/icons");
  folders.push_back("/usr/share/pixmaps");
  return folders;
}

std::string UserThemeName() {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty()) {
    const std::string home = HomeFolder();
    if (home.empty())
      return "";
    config = home + "/.config";
  }
  IniFile settings;
  if (!settings.Read(config + "/gtk-3.0/settings.ini"))
    return "";
  // The value is a view into the text of `settings`, so it is copied before that object goes away.
  return std::string(
      settings.SectionNamed("Settings").Value("gtk-icon-theme-name").value_or(std::string_view()));
}

bool IconTheme::Directory::MatchesSize(int iconSize) const {
  // Directories for other scales never match outright; they can still win by distance in
  // LookupIcon's second pass.
  if (scale != 1)
    return false;
  switch (type) {
    case DirectoryType::kFixed:
      return size == iconSize;
    case DirectoryType::kScalable:
      return minSize <= iconSize && iconSize <= maxSize;
    case DirectoryType::kThreshold:
      // With size 48 and threshold 2 this accepts 46 to 50. The sums are in 64 bits since the file
      // may give any int.
      return int64_t{size} - threshold <= iconSize && iconSize <= int64_t{size} + threshold;
  }
  return false;
}

int64_t IconTheme::Directory::SizeDistance(int iconSize) const {
  // In 64 bits: a theme file's sizes, thresholds and scales may be any int.
  int64_t low = size, high = size;
  if (type == DirectoryType::kScalable) {
    low = minSize;
    high = maxSize;
  } else if (type == DirectoryType::kThreshold) {
    low = int64_t{size} - threshold;
    high = int64_t{size} + threshold;
  }
  // The bounds are in real pixels, that is, times the scale. Size 16 with threshold 2 and scale 2
  // covers 28 to 36, so 24 is 4 away, 40 is 4 away and 30 is at distance 0.
  if (iconSize < low * scale)
    return low * scale - iconSize;
  if (iconSize > high * scale)
    return iconSize - high * scale;
  return 0;
}

IconTheme::IconTheme(std::vector<std::string> themes,
                     std::vector<std::string> baseFolders,
                     std::vector<std::string> extraFolders)
    : baseFolders_(std::move(baseFolders)), extraFolders_(std::move(extraFolders)) {
  // A repeated theme keeps its first place in the order.
  for (std::string& theme : themes)
    if (!theme.empty() && std::find(themes_.begin(), themes_.end(), theme) == themes_.end())
      themes_.push_back(std::move(theme));
}

IconTheme::Theme& IconTheme::ThemeNamed(const std::string& name) {
  const auto known = parsed_.find(name);
  if (known != parsed_.end())
    return known->second;
  // The entry is made before anything is read, so a theme that exists nowhere is remembered as
  // empty and not searched for again. References to it stay valid as more themes are added,
  // because std::map does not move its elements.
  Theme& theme = parsed_[name];
  IniFile index;
  for (const std::string& base : baseFolders_) {
    std::string folder = base + "/" + name;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      continue;
    if (!index.HasValues())  // the first folder whose index says anything
      index.Read(folder + "/index.theme");
    auto cache = std::make_unique<IconCache>();
    // Pushed together with the folder below, so that position i in both lists means the same theme
    // folder. The cache sits behind a pointer because it can be neither copied nor moved.
    theme.caches.push_back(cache->Load(folder) ? std::move(cache) : nullptr);
    theme.folders.push_back(std::move(folder));
  }
  // This section holds views into the text of `index`, which must therefore stay alive and unread
  // until the parsing is done.
  const IniFile::Section header = index.SectionNamed("Icon Theme");
  // Without a header the theme keeps its folders but has no directories and no parents, so lookups
  // in it find nothing.
  if (header.IsEmpty())
    return theme;
  theme.found = true;
  if (const std::optional<std::string_view> inherits = header.Value("Inherits"))
    theme.parents = SplitList(*inherits, ',');
  const std::optional<std::string_view> directories = header.Value("Directories");
  if (!directories)
    return theme;
  const std::vector<std::string> paths = SplitList(*directories, ',');
  theme.directories.reserve(paths.size());
  for (const std::string& path : paths) {
    const IniFile::Section entry = index.SectionNamed(path);
    Directory directory;
    directory.path = path;
    directory.size = entry.IntValue("Size", 0);
    // Both bounds fall back to Size: a scalable directory of size 48 that gives neither matches 48
    // alone.
    directory.minSize = entry.IntValue("MinSize", directory.size);
    directory.maxSize = entry.IntValue("MaxSize", directory.size);
    directory.threshold = entry.IntValue("Threshold", 2);
    directory.scale = entry.IntValue("Scale", 1);
    const std::optional<std::string_view> type = entry.Value("Type");
    // A missing type equals neither text, so it stays at the default, kThreshold, as an unknown
    // one does.
    if (type == "Fixed")
      directory.type = DirectoryType::kFixed;
    else if (type == "Scalable")
      directory.type = DirectoryType::kScalable;
    // This also drops a listed directory that has no section of its own, since its size then reads
    // as 0.
    if (directory.size <= 0)
      continue;
    // folders, cacheIndexes and names run parallel to theme.folders; FindInDirectory uses one
    // position for all of them.
    for (size_t i = 0; i < theme.folders.size(); ++i) {
      directory.folders.push_back(theme.folders[i] + "/" + path);
      directory.cacheIndexes.push_back(theme.caches[i] ? theme.caches[i]->DirectoryIndex(path)
                                                       : -1);
    }
    // Null means not listed yet; FindInDirectory fills it in when it first needs the names.
    directory.names.assign(directory.folders.size(), nullptr);
    theme.directories.push_back(std::move(directory));
  }
  return theme;
}

std::string IconTheme::LookupIcon(const std::string& icon, int size, const std::string& name) {
  Theme& theme = ThemeNamed(name);
  const IconFiles files = FilesOfIcon(icon);
  // An unset element means the folder has no cache and must be listed; an empty list means its
  // cache knows no such icon.
  CachedImages cached(theme.folders.size());
  for (size_t i = 0; i < theme.folders.size(); ++i)
    if (theme.caches[i])
      cached[i] = theme.caches[i]->Images(icon);
  // First pass: directories made for this size, in the order of the index, and the first that
  // holds the icon wins.
  for (Directory& directory : theme.directories) {
    if (!directory.MatchesSize(size))
      continue;
    std::string path = FindInDirectory(directory, files, cached);
    if (!path.empty())
      return path;
  }
  std::string closest;
  int64_t closestDistance = INT64_MAX;
  for (Directory& directory : theme.directories) {
    const int64_t distance = directory.SizeDistance(size);
    // Tested before any file is looked for, so that farther directories cost nothing. On a tie the
    // earlier one stays: for 24 pixels, fixed directories of 16 and 32 are both 8 away, and the
    // one listed first is used.
    if (distance >= closestDistance)
      continue;
    std::string path = FindInDirectory(directory, files, cached);
    if (!path.empty()) {
      closest = std::move(path);
      closestDistance = distance;
    }
  }
  return closest;
}

const IconTheme::Names& IconTheme::FolderNames(const std::string& folder) {
  const auto known = folderNames_.find(folder);
  if (known != folderNames_.end())
    return known->second;
  // A folder that cannot be opened keeps its empty set and is not tried again. Directories hold
  // pointers to these sets, which works because std::map elements stay where they are.
  Names& names = folderNames_[folder];
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_type != DT_DIR)
        names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

std::string IconTheme::FindInFolder(const std::string& folder,
                                    const Names& names,
                                    const IconFiles& files) {
  for (const std::string& file : files) {
    // A listed name may be a link or of an unknown type: only a regular file is an icon.
    if (names.count(file) != 0) {
      std::string path = folder + "/" + file;
      if (IsFile(path))
        return path;
    }
  }
  return "";
}

std::string IconTheme::FindInDirectory(Directory& directory,
                                       const IconFiles& files,
                                       const CachedImages& cached) {
  for (size_t i = 0; i < directory.folders.size(); ++i) {
    if (i < cached.size() && cached[i]) {
      uint16_t kinds = 0;
      // An index of -1 matches no image, as the numbers read from a cache are 16-bit and not
      // negative. Several entries for one directory are merged.
      for (const IconCache::Image& image : *cached[i])
        if (image.directory == directory.cacheIndexes[i])
          kinds |= image.kinds;
      // files[e] and kExtensionKinds[e] both follow the order of kExtensions; reordering one of
      // them alone would pair a name with the wrong kind.
      for (size_t e = 0; e < files.size(); ++e) {
        if ((kinds & kExtensionKinds[e]) == 0)
          continue;
        std::string path = directory.folders[i] + "/" + files[e];
        // The cache only says where to look: the file must still be there, otherwise the search
        // goes on.
        if (IsFile(path))
          return path;
      }
      // A folder with a cache is not listed, even when the cache leads to no file.
      continue;
    }
    if (!directory.names[i])
      directory.names[i] = &FolderNames(directory.folders[i]);
    std::string path = FindInFolder(directory.folders[i], *directory.names[i], files);
    if (!path.empty())
      return path;
  }
  return "";
}

std::string IconTheme::FindInTheme(const std::string& icon,
                                   int size,
                                   const std::string& name,
                                   std::vector<std::string>& visited) {
  // `visited` is shared by the whole chain. It ends circles, such as two themes that inherit each
  // other, and spares a second search of a parent that several themes share.
  if (std::find(visited.begin(), visited.end(), name) != visited.end())
    return "";
  visited.push_back(name);
  std::string path = LookupIcon(icon, size, name);
  if (!path.empty())
    return path;
  // LookupIcon has already parsed this theme, so this is a plain map hit. The reference survives
  // the recursion below even though that may add themes to parsed_.
  const std::vector<std::string>& parents = ThemeNamed(name).parents;
  for (const std::string& parent : parents) {
    // Goes depth first: if A inherits B and C, and B inherits D, the order is A, B, D, C.
    path = FindInTheme(icon, size, parent, visited);
    if (!path.empty())
      return path;
  }
  return "";
}

std::string IconTheme::LookupLooseIcon(const std::string& icon) {
  const IconFiles files = FilesOfIcon(icon);
  // Base folders come before the extra ones. Size plays no part here: the first file with a
  // fitting name is taken.
  for (const std::vector<std::string>* folders : {&baseFolders_, &extraFolders_})
    for (const std::string& folder : *folders) {
      std::string path = FindInFolder(folder, FolderNames(folder), files);
      if (!path.empty())
        return path;
    }
  return "";
}

std::string IconTheme::FindInChain(const std::string& icon, int size) {
  std::vector<std::string> visited;
  // hicolor is every theme's last parent: it is looked at after the whole chain.
  visited.push_back(kHicolor);
  for (const std::string& theme : themes_) {
    std::string path = FindInTheme(icon, size, theme, visited);
    if (!path.empty())
      return path;
  }
  // Calls LookupIcon directly, because FindInTheme would turn away a name already in `visited`.
  // Parents that hicolor itself might name are therefore not followed.
  std::string path = LookupIcon(icon, size, kHicolor);
  return path.empty() ? LookupLooseIcon(icon) : path;
}

std::string IconTheme::FindIconFile(const std::string& name, int size) {
  // The name is joined to folder paths, so one with a slash would point into some other folder.
  if (name.empty() || name.find('/') != std::string::npos || size <= 0)
    return "";
  // Held for the whole search, as the lookups fill parsed_, folderNames_ and the directories' name
  // pointers. The mutex is not recursive, so nothing called from here may call FindIconFile again.
  std::lock_guard<std::mutex> lock(mutex_);
  // The plain name goes through the entire chain first, loose icons included, so a plain icon in
  // hicolor wins over a symbolic one in the user's theme.
  std::string path = FindInChain(name, size);
  if (path.empty())
    path = FindInChain(name + kSymbolicSuffix, size);
  return path;
}

gfx::Image IconTheme::LoadIcon(const std::string& name, int size) {
  // The lock is free again once this returns, so threads can draw icons at the same time.
  const std::string path = FindIconFile(name, size);
  if (path.empty())
    return gfx::Image();
  // FilesOfIcon forms only ".png" and ".svg" names, so whatever is not SVG here is PNG.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0)
    return RenderSvgFile(path, size, size);
  return gfx::LoadPngScaled(path, size, size);
}

}  // namespace icontheme
