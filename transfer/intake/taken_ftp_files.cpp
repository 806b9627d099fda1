/*
 * Keeps a persistent map of FTP files already taken, keyed by size, time and name, each pending or
 * kept. The constructor derives the list's path from the source and loads it. Lookups then use the
 * map in memory, while changes rewrite the whole list through Save. CompleteDownloads works
 * without an instance, reading the saved lists straight from the folder, so it sees just what Save
 * has written.
 */
#include "transfer/intake/taken_ftp_files.h"

#include <strings.h>

#include <cstring>
#include <set>
#include <string>

#include "core/crypto/md5.h"
#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_read.h"
#include "core/files/replacement_file.h"
#include "core/files/write_string.h"
#include "core/text/long_string.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_settings.h"

namespace {

// Compares the tail of the name, ignoring case; the length test comes first so that the pointer
// can't start before a name shorter than the extension.
bool HasExtension(const char* name, const char* extension) {
  const size_t nameLength = strlen(name);
  const size_t extensionLength = strlen(extension);
  return nameLength >= extensionLength &&
         strcasecmp(name + nameLength - extensionLength, extension) == 0;
}

// The lists' file names begin with this.
constexpr char kListPrefix[] = "ftp-taken-";

// What a saved line begins with when its file's DELE was not answered.
constexpr char kPendingMark[] = "? ";
// Leaves out the terminating zero, giving 2.
constexpr size_t kPendingMarkLength = sizeof kPendingMark - 1;

// The name a key ends with (after the size and the time).
const char* KeyName(const std::string& key) {
  // Only the first two spaces separate parts, so a name with spaces stays whole: "2048 1700000000
  // a b.wav" gives "a b.wav". A key with fewer than two spaces gives an empty name.
  const size_t first = key.find(' ');
  const size_t second = first == std::string::npos ? first : key.find(' ', first + 1);
  return second == std::string::npos ? "" : key.c_str() + second + 1;
}

}  // namespace

// Without a data folder path_ stays empty, and the list lives in memory only. The newlines between
// the parts keep "ab" + "c" apart from "a" + "bc" before hashing.
TakenFtpFiles::TakenFtpFiles(const FtpSettings& settings) {
  char folder[kPathSize];
  if (!GetAppSupportFolder(folder))
    return;
  // One list per source: the server, the account and the folder name it.
  const std::string source = std::string(settings.server.c_str()) + "\n" + settings.user.c_str() +
                             "\n" + settings.folder.c_str();
  char digest[kMd5HexSize];
  Md5HexDigest(source.data(), uint32_t(source.size()), digest);
  path_ = std::string(folder) + "/" + kListPrefix + digest + ".txt";
  (void)Read(path_, &keys_);
}

// For example, "? .x1/2048 1700000000 a.wav" becomes a pending key "2048 1700000000 a.wav" with
// the hidden name ".x1". Keys begin with a size, not a dot, so a leading dot marks a hidden name.
// With duplicate lines the first wins, as emplace leaves an existing key alone.
bool TakenFtpFiles::Read(const std::string& path, std::map<std::string, Taken>* keys) {
  LLongString text;
  if (!ReadWholeFile(path.c_str(), text))
    return false;
  const char* line = text.c_str();
  while (*line) {
    const char* end = strchr(line, '\n');
    const size_t length = end ? size_t(end - line) : strlen(line);
    std::string entry(line, length);
    // Steps over the newline too; a last line without one stops at the terminating zero, which
    // ends the loop.
    line += end ? length + 1 : length;
    Taken taken;
    taken.pending = entry.compare(0, kPendingMarkLength, kPendingMark) == 0;
    if (taken.pending) {
      entry.erase(0, kPendingMarkLength);
      // A hidden name begins with its dot and ends before the first '/', which no name holds.
      const size_t slash = entry[0] == '.' ? entry.find('/') : std::string::npos;
      if (slash != std::string::npos) {
        taken.wholeName = entry.substr(0, slash);
        entry.erase(0, slash + 1);
      }
    }
    if (!entry.empty())
      keys->emplace(entry, taken);
  }
  return true;
}

std::vector<std::string> TakenFtpFiles::CompleteDownloads() {
  std::vector<std::string> names;
  char folder[kPathSize];
  if (!GetAppSupportFolder(folder))
    return names;
  DirIterator it;
  for (bool more = it.Open(folder, "*"); more; more = it.NextMatch()) {
    if (strncmp(it.Name(), kListPrefix, sizeof kListPrefix - 1) != 0)
      continue;
    std::map<std::string, Taken> keys;
    (void)Read(std::string(folder) + "/" + it.Name(), &keys);
    // Pending entries without a hidden name are passed over, since there is no file to point to.
    for (const auto& [key, taken] : keys) {
      if (taken.pending && !taken.wholeName.empty())
        names.push_back(taken.wholeName);
    }
  }
  return names;
}

// An absent size or time still fills its place with a fixed number, so the name follows the second
// space in each key, as KeyName expects.
std::string TakenFtpFiles::Key(const FtpDirEntry& entry) {
  return std::to_string(entry.hasSize ? entry.size : -1) + " " +
         std::to_string(entry.hasTime ? int64_t(entry.modified) : -1) + " " + entry.name;
}

bool TakenFtpFiles::Contains(const FtpDirEntry& entry) const {
  return keys_.count(Key(entry)) != 0;
}

bool TakenFtpFiles::IsPending(const FtpDirEntry& entry) const {
  const auto found = keys_.find(Key(entry));
  return found != keys_.end() && found->second.pending;
}

// emplace leaves an entry already present unchanged, so its state is compared and overwritten
// here. Repeating the same state writes nothing to disk.
void TakenFtpFiles::Remember(const FtpDirEntry& entry, const Taken& taken) {
  const auto [at, added] = keys_.emplace(Key(entry), taken);
  if (added || at->second.pending != taken.pending || at->second.wholeName != taken.wholeName) {
    at->second = taken;
    Save();
  }
}

void TakenFtpFiles::AddPending(const FtpDirEntry& entry, const std::string& wholeName) {
  Remember(entry, {true, wholeName});
}

// Also turns a pending entry into a kept one and clears its hidden name, so CompleteDownloads
// stops returning it.
void TakenFtpFiles::Add(const FtpDirEntry& entry) {
  Remember(entry, {false, ""});
}

void TakenFtpFiles::Forget(const FtpDirEntry& entry) {
  if (keys_.erase(Key(entry)) != 0)
    Save();
}

// Keys with another extension stay even when the listing lacks them. A file whose size or time
// changed has a new key, so its old one goes.
void TakenFtpFiles::ForgetUnlisted(const FtpDirListing& listing, const char* extension) {
  std::set<std::string> listed;
  for (const FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next())
    listed.insert(Key(*entry));
  bool changed = false;
  for (auto key = keys_.begin(); key != keys_.end();) {
    if (HasExtension(KeyName(key->first), extension) && !listed.count(key->first)) {
      // erase returns the next iterator; the erased one must not be advanced.
      key = keys_.erase(key);
      changed = true;
    } else {
      ++key;
    }
  }
  if (changed)
    Save();
}

// Writes the format that Read parses, so the two must change together. Mode 0600 limits the list
// to its owner.
void TakenFtpFiles::Save() const {
  if (path_.empty())
    return;
  std::string text;
  for (const auto& [key, taken] : keys_) {
    if (taken.pending)
      text += kPendingMark + (taken.wholeName.empty() ? "" : taken.wholeName + "/");
    text += key + "\n";
  }
  ReplacementFile file;
  if (file.Create(path_.c_str(), 0600) && WriteString(file.Fd(), text.c_str()))
    (void)file.Commit();  // a list that cannot be kept costs a second load, never a file
}
