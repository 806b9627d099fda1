#pragma once

#include <cstdint>
#include <ctime>

#include "core/net/network_services.h"
#include "core/text/short_string.h"

class NetSocket;

// One entry of a directory listing: the core's entry (next, folder flag, name), which the explorer
// sorts, and what the client learnt besides. `isFolder` mirrors `isDirectory`. Owned by the
// listing that holds it.
struct FtpDirEntry : FtpListingEntry {
  time_t modified = 0;
  bool hasTime = false;
  int64_t size = 0;
  bool hasSize = false;
  bool isDirectory = false;
  bool isLink = false;
  bool kindKnown = false;  // isDirectory and isLink are valid
  LShortString permissions;
  bool hasPermissions = false;
  LShortString owner;
  bool hasOwner = false;
  LShortString group;
  bool hasGroup = false;

  void SetDirectory(bool directory) {
    isDirectory = directory;
    isFolder = directory ? 1 : 0;
  }
  FtpDirEntry* Next() const { return static_cast<FtpDirEntry*>(next); }
};

// The result of a listing: its entries in server order, owned here and freed with the listing.
// One thread at a time.
class FtpDirListing {
 public:
  // A listing holds at most this many entries; a server that sends more fails the listing.
  static constexpr uint64_t kMaxEntries = 100000;

  FtpDirListing() = default;
  ~FtpDirListing() { Clear(); }
  FtpDirListing(const FtpDirListing&) = delete;
  FtpDirListing& operator=(const FtpDirListing&) = delete;

  // Appends a new empty entry at the end; null past kMaxEntries.
  FtpDirEntry* Append();
  void Clear();
  FtpDirEntry* Head() const { return static_cast<FtpDirEntry*>(head); }
  // The entry at the read cursor, moving the cursor on; null at the end.
  FtpDirEntry* NextEntry();

  NetSocket* connection = nullptr;  // the control connection the listing came from
  FtpListingEntry* head = nullptr;  // FtpDirEntry objects; SortList may relink them
  uint64_t count = 0;
  bool passiveFailed = false;  // the data connection could not be opened, even on a second try

 private:
  FtpListingEntry** tail_ = &head;
  FtpListingEntry* cursor_ = nullptr;
  bool cursorStarted_ = false;
};
