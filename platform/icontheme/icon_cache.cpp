/*
 * Loads a theme folder's binary icon index into memory and answers from it which directories hold
 * an icon. Load must succeed first: it checks age and version, keeps the bytes and maps directory
 * names to their positions. Images then hashes a name, follows one bucket's chain and reads the
 * matching entry's list, whose directory numbers are the ones DirectoryIndex returns. File offsets
 * are followed through Read16, Read32 and NameAt, which answer a bad offset with a marker value or
 * an empty name.
 */
#include "platform/icontheme/icon_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace icontheme {
namespace {

// The cache's hash of an icon name (its bytes taken as signed chars).
uint32_t IconNameHash(std::string_view name) {
  if (name.empty())
    return 0;
  // The sign is extended: a byte 0xE9 enters as 0xFFFFFFE9. Each further step is hash * 31 + byte,
  // modulo 2^32, so "ab" gives 97 * 31 + 98 = 3105.
  uint32_t hash = static_cast<uint32_t>(static_cast<signed char>(name[0]));
  for (size_t i = 1; i < name.size(); ++i)
    hash = (hash << 5) - hash + static_cast<uint32_t>(static_cast<signed char>(name[i]));
  return hash;
}

// Header: major and minor version (16 bits each), then the offsets of the hash table and of the
// directory list.
constexpr uint64_t kHashOffsetAt = 4;
constexpr uint64_t kDirectoryListOffsetAt = 8;
constexpr uint64_t kHeaderBytes = 12;

}  // namespace

bool IconCache::Load(const std::string& folder) {
  bytes_.clear();
  directoryIndexes_.clear();
  const std::string path = folder + "/icon-theme.cache";
  struct stat folderStat, cacheStat;
  if (stat(folder.c_str(), &folderStat) != 0 || stat(path.c_str(), &cacheStat) != 0 ||
      !S_ISREG(cacheStat.st_mode) || cacheStat.st_mtime < folderStat.st_mtime ||
      cacheStat.st_size < static_cast<off_t>(kHeaderBytes))
    return false;
  std::ifstream in(path, std::ios::binary);
  bytes_.resize(static_cast<size_t>(cacheStat.st_size));
  // If the file shrank after stat, only the bytes that arrived are kept, and the header check
  // below judges them.
  if (!in.read(bytes_.data(), static_cast<std::streamsize>(bytes_.size())))
    bytes_.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (bytes_.size() < kHeaderBytes || Read16(0) != 1 || Read16(2) != 0) {
    bytes_.clear();
    return false;
  }
  const uint32_t list = Read32(kDirectoryListOffsetAt);
  const uint32_t count = Read32(list);
  // The cap bounds a damaged count; images name their directory in 16 bits anyway.
  for (uint32_t i = 0; list != kNone && count != kNone && i < count && i < 0xFFFF; ++i) {
    const uint32_t name = Read32(uint64_t{list} + 4 + 4 * uint64_t{i});
    if (name == kNone)
      break;
    const std::string_view path = NameAt(name);
    if (!path.empty())
      directoryIndexes_.emplace(path, static_cast<int>(i));
  }
  return true;
}

uint32_t IconCache::Read32(uint64_t at) const {
  // The first test keeps the subtraction from wrapping below zero. With 14 bytes, a read at 12 has
  // 2 left and yields kNone.
  if (at > bytes_.size() || bytes_.size() - at < 4)
    return kNone;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data() + at);
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t IconCache::Read16(uint64_t at) const {
  if (at > bytes_.size() || bytes_.size() - at < 2)
    return 0xFFFF;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data() + at);
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

std::string_view IconCache::NameAt(uint64_t at) const {
  if (at >= bytes_.size())
    return {};
  const char* start = bytes_.data() + at;
  const void* end = std::memchr(start, '\0', bytes_.size() - at);
  return end ? std::string_view(start, static_cast<size_t>(static_cast<const char*>(end) - start))
             : std::string_view();
}

int IconCache::DirectoryIndex(std::string_view path) const {
  const auto found = directoryIndexes_.find(path);
  return found == directoryIndexes_.end() ? -1 : found->second;
}

std::vector<IconCache::Image> IconCache::Images(std::string_view icon) const {
  std::vector<Image> images;
  const uint32_t table = Read32(kHashOffsetAt);
  const uint32_t buckets = Read32(table);
  if (icon.empty() || table == kNone || buckets == kNone || buckets == 0)
    return images;
  // Bucket heads follow the 4-byte count: with the table at 12, bucket 5 is read at 12 + 4 + 20 =
  // 36. The sum is in 64 bits so that a huge offset cannot wrap back into the file.
  uint32_t entry = Read32(uint64_t{table} + 4 + 4 * uint64_t{IconNameHash(icon) % buckets});
  // Each entry takes 12 bytes: a chain longer than the file could hold runs in a circle.
  for (size_t steps = 0; entry != kNone && steps <= bytes_.size() / 12; ++steps) {
    // An entry holds the offsets of the next entry, of its name and of its image list, 4 bytes
    // each. A bad name offset reads as empty, which never equals the non-empty `icon`.
    if (NameAt(Read32(uint64_t{entry} + 4)) == icon) {
      const uint32_t list = Read32(uint64_t{entry} + 8);
      const uint32_t count = Read32(list);
      for (uint32_t i = 0; list != kNone && count != kNone && i < count; ++i) {
        const uint64_t at = uint64_t{list} + 4 + 8 * uint64_t{i};
        // Ends the loop at the end of the file, however large the count claims to be.
        if (at + 8 > bytes_.size())
          break;
        images.push_back(Image{Read16(at), Read16(at + 2)});
      }
      return images;
    }
    entry = Read32(entry);
  }
  return images;
}

}  // namespace icontheme
