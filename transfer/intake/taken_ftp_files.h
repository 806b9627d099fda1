#pragma once

#include <set>
#include <string>

struct FtpDirEntry;
class FtpDirListing;
struct FtpSettings;

// The files of one FTP source that the intake took (downloaded and queued) while the server did
// not let them go (DELE refused or unanswered): they stay on the server, and later passes must not
// load them again. A file is known by its name with the size and modification time its listing
// gave, so a new recording under the same name is taken again. Kept as one line per file in a
// file of the program's data folder named after the source's server, user and folder, so that it
// outlives the program; a file that has left the server is forgotten at the next listing. One
// thread at a time (the intake thread's).
class TakenFtpFiles {
 public:
  explicit TakenFtpFiles(const FtpSettings& settings);

  [[nodiscard]] bool Contains(const FtpDirEntry& entry) const;
  // Remembers `entry` (saved at once).
  void Add(const FtpDirEntry& entry);
  // Forgets the files of `extension` (matched without case) that `listing` no longer holds.
  void ForgetUnlisted(const FtpDirListing& listing, const char* extension);

  // Where the source's list is kept; empty when there is no data folder.
  const std::string& Path() const { return path_; }

 private:
  static std::string Key(const FtpDirEntry& entry);
  void Save() const;

  std::string path_;
  std::set<std::string> keys_;
};
