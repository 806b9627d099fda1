#pragma once

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "transfer/intake/taken_ftp_files.h"

class LWaitInterface;
class NetSocket;
class FtpDirListing;
struct FtpDirEntry;
struct FtpSettings;

// What one FTP source's pass keeps besides the connection: the files it must not take again, the
// entries of the pass's listing it already took off the server (a name matching two types of the
// filter is fetched once), and the server's reply to the first DELE it refused, reported once
// when the pass ends.
struct FtpIntakeSource {
  explicit FtpIntakeSource(const FtpSettings& settings);
  std::string server;
  TakenFtpFiles taken;
  std::set<const FtpDirEntry*> gone;
  std::string deleteRefusal;
};

// A listed file as FetchOldest orders it: its time from the listing or from MDTM.
struct FtpTimedFile {
  FtpDirEntry* entry = nullptr;
  time_t modified = 0;
  bool hasTime = false;
};

// A claim this host left in the folder, and the name it goes back to.
struct FtpLeftoverClaim {
  FtpDirEntry* entry = nullptr;
  std::string original;
};

// The FTP source of the intake pass: files of the accepted types in the server's folder,
// downloaded into the intake's folder (incoming_files.h) and queued. With no limit each file is
// fetched and deleted on the server; one at a time, the oldest file is first claimed by renaming it
// to a name of this host ("memo.dct" on host "desk" becomes "memo_.dct_desk"), so that typists
// sharing the folder never fetch one file twice; claims an interrupted fetch left are renamed back
// before listing, but for those downloaded whole, which are deleted under their claim names. A
// downloaded file is on the disk, remembered as pending (TakenFtpFiles) before it takes its name,
// and queued before its DELE is sent, whatever the server then says: the copy keeps the dictation
// until it is loaded, and a file the server keeps, or whose DELE a program that died never saw
// answered, is remembered (TakenFtpFiles) and not taken again. A pass lists the folder once and
// takes each type of the filter from that one listing, in the filter's order. Stateless; runs on
// the intake thread over the pass's control connection, reporting through `wait`. Results: 0 done,
// 1 cancelled, 2 failed.
class FtpIntake {
 public:
  static constexpr char kStatusText[] = "Checking for files to load from FTP...";
  // The server; told when it refused the user name or the password, its reply after it. Other
  // log-on failures are told by their cause, as on every FTP road (FtpLogOnFailureText).
  static constexpr char kLogonFailedText[] =
      "Cannot log onto the FTP server \"%s\". The server may be having problems. Otherwise please "
      "check you have entered the server name and any required user and password correctly.";
  static constexpr char kNoFolderText[] = "Cannot find the directory \"%s\" on the FTP server.";
  // The server, what failed; for the daily log only (the next pass tries again), as are the
  // texts below.
  static constexpr char kNotListedText[] =
      "The FTP server \"%s\" did not list the source's folder (%s); nothing was fetched from it.";
  // The server, the file, what failed.
  static constexpr char kNotFetchedText[] =
      "The FTP server \"%s\" did not give Tarvel the file \"%s\" (%s); it stays on the server "
      "and is tried again at the next pass.";
  // The server, the file, what failed.
  static constexpr char kNotClaimedText[] =
      "The FTP server \"%s\" did not let Tarvel claim the file \"%s\" (%s); another typist may "
      "have taken it.";
  // The server, the claim, what failed.
  static constexpr char kClaimNotRestoredText[] =
      "The FTP server \"%s\" did not let Tarvel give the file \"%s\", left from an interrupted "
      "fetch, its own name back (%s).";
  // The server, the failed DELE with the server's reply.
  static constexpr char kDeleteRefusedText[] =
      "The FTP server \"%s\" did not let Tarvel delete the files it took (%s). They stay on the "
      "server and are not loaded again.";

  // Logs on with `settings` (its folder is the source's "Dir") and fetches by `budget`.
  [[nodiscard]] static int Run(LWaitInterface* wait,
                               NetSocket* socket,
                               const FtpSettings& settings,
                               uint16_t budget,
                               const std::vector<std::string>& filter);
  // Fetches the files of `extension` in `listing` not taken before while `*budget` lasts.
  [[nodiscard]] static int FetchAll(LWaitInterface* wait,
                                    NetSocket* socket,
                                    const FtpDirListing& listing,
                                    const char* extension,
                                    uint16_t* budget,
                                    FtpIntakeSource* source);
  // Brings this host's claims of `extension` in `listing` back (the listing then shows them under
  // their own names), then claims and fetches the oldest file of `extension` not taken before
  // that can be had. `fetched` tells whether one was queued.
  [[nodiscard]] static int FetchOldest(LWaitInterface* wait,
                                       NetSocket* socket,
                                       FtpDirListing* listing,
                                       const char* extension,
                                       bool* fetched,
                                       FtpIntakeSource* source);
  // Renames `name` to its claim name and downloads the claim; the local file's path in
  // `localPath`. A failure after the rename removes the local file. Failures go to the daily log
  // under `source`'s server. With `listed` (the entry of `name`) and `taken`, the download is
  // remembered there as pending once whole, before it takes its name in the intake's folder.
  [[nodiscard]] static int ClaimAndFetch(LWaitInterface* wait,
                                         NetSocket* socket,
                                         const char* name,
                                         std::string* localPath,
                                         const FtpIntakeSource& source,
                                         const FtpDirEntry* listed = nullptr,
                                         TakenFtpFiles* taken = nullptr);

  // The host's name as MakeSafeHostTag makes it (lower case, blanks made '_').
  static std::string HostTag();
  // "<name without its extension>_<extension>_<host>"; empty when `name` has no extension.
  static std::string ClaimName(const char* name, const std::string& host);

  // The entries of `listing` that are no folders and whose names end with `extension` (without
  // case), in listing order.
  static std::vector<FtpDirEntry*> FilesOfType(const FtpDirListing& listing, const char* extension);
  // The entries of `listing` named "<title>_<extension>_<host>" (without case), each with the
  // name "<title><extension>" it goes back to, in listing order.
  static std::vector<FtpLeftoverClaim> LeftoverClaims(const FtpDirListing& listing,
                                                      const char* extension,
                                                      const std::string& host);
  // Shows in `listing` the claim renamed back: its entry takes the original name, and an entry
  // of that name, which the rename replaced on the server, loses its name.
  static void ShowRestored(FtpDirListing* listing, const FtpLeftoverClaim& claim);
  // Oldest first: files without a time first, equal times in their present order.
  static void OrderOldestFirst(std::vector<FtpTimedFile>* files);

 private:
  // Flushes the downloaded `local` copy of `listed` to the disk, queues it, then deletes
  // `remoteName` on the server (DeleteTaken).
  [[nodiscard]] static int QueueAndDelete(LWaitInterface* wait,
                                          NetSocket* socket,
                                          const char* local,
                                          const char* remoteName,
                                          const FtpDirEntry& listed,
                                          FtpIntakeSource* source);
  // DELE of `remoteName`, the taken file `listed`: deleted, it is forgotten; refused, it is
  // remembered as kept in `source`; unanswered, it stays pending for the next pass.
  [[nodiscard]] static int DeleteTaken(LWaitInterface* wait,
                                       NetSocket* socket,
                                       const char* remoteName,
                                       const FtpDirEntry& listed,
                                       FtpIntakeSource* source);
  // Deletes the files of `extension` in `listing` that an earlier pass took and whose DELE it
  // never saw answered (the program died in between): their copies are queued already.
  [[nodiscard]] static int DeletePending(LWaitInterface* wait,
                                         NetSocket* socket,
                                         const FtpDirListing& listing,
                                         const char* extension,
                                         FtpIntakeSource* source);
};
