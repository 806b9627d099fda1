#pragma once

#include <map>
#include <string>

struct FtpDirEntry;
class FtpDirListing;
struct FtpSettings;

// The files of one FTP source that the intake took (downloaded and queued) and that are still on
// the server: those whose DELE is not answered yet ("pending": a program that died meanwhile
// deletes them at the next pass rather than taking them again) and those the server kept (DELE
// refused), which later passes neither load nor delete again. A file is known by its name with the
// size and modification time its listing gave, so a new recording under the same name is taken
// again. Kept as one line per file ("? " before a pending one) in a file of the program's data
// folder named after the source's server, user and folder, so that it outlives the program; a file
// that has left the server is forgotten at the next listing. One thread at a time (the intake
// thread's).
class TakenFtpFiles {
 public:
  explicit TakenFtpFiles(const FtpSettings& settings);

  // Whether `entry` was taken (pending or kept).
  [[nodiscard]] bool Contains(const FtpDirEntry& entry) const;
  [[nodiscard]] bool IsPending(const FtpDirEntry& entry) const;
  // Remembers `entry` as taken, its DELE about to be sent (saved at once).
  void AddPending(const FtpDirEntry& entry);
  // Remembers `entry` as kept by the server (saved at once).
  void Add(const FtpDirEntry& entry);
  // Forgets `entry`, which the server deleted.
  void Forget(const FtpDirEntry& entry);
  // Forgets the files of `extension` (matched without case) that `listing` no longer holds.
  void ForgetUnlisted(const FtpDirListing& listing, const char* extension);

  // Where the source's list is kept; empty when there is no data folder.
  const std::string& Path() const { return path_; }

 private:
  static std::string Key(const FtpDirEntry& entry);
  void Remember(const FtpDirEntry& entry, bool pending);
  void Save() const;

  std::string path_;
  std::map<std::string, bool> keys_;  // key -> pending
};
