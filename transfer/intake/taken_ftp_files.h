#pragma once

#include <map>
#include <string>
#include <vector>

struct FtpDirEntry;
class FtpDirListing;
struct FtpSettings;

// The files of one FTP source that the intake took (downloaded and queued) and that are still on
// the server: those whose DELE is not answered yet ("pending": a program that died meanwhile
// deletes them at the next pass rather than taking them again) and those the server kept (DELE
// refused), which later passes neither load nor delete again. A file is known by its name with the
// size and modification time its listing gave, so a new recording under the same name is taken
// again. A file is remembered as pending once its download is whole on the disk and before it takes
// its own name in the intake's folder, with the hidden name it has until then: a program that dies
// in between leaves a whole file that its next start gives its name (CompleteDownloads), so that
// whenever it dies after the download, the file loads once and the server's copy is deleted once.
// Kept as one line per file ("? " before a pending one, then ".<hidden name>/" while it has one) in
// a file of the program's data folder named after the source's server, user and folder, so that it
// outlives the program; a file that has left the server is forgotten at the next listing. One
// thread at a time (the intake thread's).
class TakenFtpFiles {
 public:
  explicit TakenFtpFiles(const FtpSettings& settings);

  // Whether `entry` was taken (pending or kept).
  [[nodiscard]] bool Contains(const FtpDirEntry& entry) const;
  [[nodiscard]] bool IsPending(const FtpDirEntry& entry) const;
  // Remembers `entry` as taken, its DELE about to be sent (saved at once); `wholeName` is the
  // hidden name in the intake's folder of its whole download, about to be renamed to its own.
  void AddPending(const FtpDirEntry& entry, const std::string& wholeName = "");
  // Remembers `entry` as kept by the server (saved at once).
  void Add(const FtpDirEntry& entry);
  // Forgets `entry`, which the server deleted.
  void Forget(const FtpDirEntry& entry);
  // Forgets the files of `extension` (matched without case) that `listing` no longer holds.
  void ForgetUnlisted(const FtpDirListing& listing, const char* extension);

  // Where the source's list is kept; empty when there is no data folder.
  const std::string& Path() const { return path_; }

  // The hidden names of the whole downloads that the lists of every source hold as pending: a
  // program that died before renaming one left it whole in the intake's folder, its DELE due.
  static std::vector<std::string> CompleteDownloads();

 private:
  struct Taken {
    bool pending = false;
    std::string wholeName;  // the hidden name its download had before its rename, if known
  };
  static std::string Key(const FtpDirEntry& entry);
  // Reads the list at `path` into `keys`; false when there is none.
  static bool Read(const std::string& path, std::map<std::string, Taken>* keys);
  void Remember(const FtpDirEntry& entry, const Taken& taken);
  void Save() const;

  std::string path_;
  std::map<std::string, Taken> keys_;
};
