#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LWaitInterface;
class NetSocket;
struct FtpSettings;

// The FTP source of the intake pass: files of the accepted types in the server's folder,
// downloaded into the Caches folder and queued. With no limit each file is fetched and deleted on
// the server; one at a time, the oldest file is first claimed by renaming it to a name of this
// host ("memo.dct" on host "desk" becomes "memo_.dct_desk"), so that typists sharing the folder
// never fetch one file twice; claims an interrupted fetch left are renamed back before listing.
// Stateless; runs on the intake thread over the pass's control connection, reporting through
// `wait`. Results: 0 done, 1 cancelled, 2 failed.
class FtpIntake {
 public:
  static constexpr char kStatusText[] = "Checking for files to load from FTP...";
  static constexpr char kLogonFailedText[] =
      "Cannot log onto the FTP server \"%s\". The server may be having problems. Otherwise please "
      "check you have entered the server name and any required user and password correctly.";
  static constexpr char kNoFolderText[] = "Cannot find the directory \"%s\" on the FTP server.";

  // Logs on with `settings` (its folder is the source's "Dir") and fetches by `budget`.
  [[nodiscard]] static int Run(LWaitInterface* wait,
                               NetSocket* socket,
                               const FtpSettings& settings,
                               uint16_t budget,
                               const std::vector<std::string>& filter);
  // Fetches files matching `pattern` while `*budget` lasts.
  [[nodiscard]] static int FetchAll(LWaitInterface* wait,
                                    NetSocket* socket,
                                    const char* pattern,
                                    uint16_t* budget);
  // Brings this host's claims of `extension` back, then claims and fetches the oldest file of
  // `extension` that can be had. `fetched` tells whether one was queued.
  [[nodiscard]] static int FetchOldest(LWaitInterface* wait,
                                       NetSocket* socket,
                                       const char* extension,
                                       bool* fetched);
  // Renames `name` to its claim name, downloads and deletes the claim; the local file's path in
  // `localPath`. A failure after the rename removes the local file.
  [[nodiscard]] static int ClaimAndFetch(LWaitInterface* wait,
                                         NetSocket* socket,
                                         const char* name,
                                         std::string* localPath);

  // The host's name as MakeSafeHostTag makes it (lower case, blanks made '_').
  static std::string HostTag();
  // "<name without its extension>_<extension>_<host>"; empty when `name` has no extension.
  static std::string ClaimName(const char* name, const std::string& host);
};
