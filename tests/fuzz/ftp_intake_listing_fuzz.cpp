// The FTP intake's handling of a folder listing over arbitrary bytes: the listing's lines (LIST of
// Unix and Windows servers, or MLSD) become entries as the client reads them, then for each type
// of a filter the host's leftover claims are found and shown restored, the files of the type are
// picked and ordered oldest first. Every claim must end with its type and host and go back to a
// name of its type, every picked file must be a file of its type in listing order, and the order
// must put files without a time first, then times ascending, equal ones as listed.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_replies.h"
#include "transfer/intake/ftp_intake.h"

namespace {

constexpr const char* kFilter[] = {".wav", ".dct", ".DCT", ".aif", ".aiff", ".mp3", ".wav"};
constexpr const char* kHosts[] = {"desk", "", "a_b", "x.y"};

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

// One line of a listing into `listing`, as the client's LIST and MLSD readers fill entries.
void AddLine(const char* line, FtpDirListing* listing) {
  FtpDirEntry entry;
  if (!FtpParseMlsdLine(line, &entry)) {
    FtpListLine parsed;
    if (!FtpListing::ParseLine(line, &parsed))
      return;
    CopyBounded(entry.name, parsed.name.c_str(), sizeof entry.name);
    entry.SetDirectory(parsed.isDirectory);
    entry.kindKnown = true;
    entry.size = parsed.size;
    entry.hasSize = true;
    entry.hasTime = parsed.hasDate;
    // Any order-keeping number serves: the intake only compares times.
    const int64_t days = (int64_t(parsed.year) * 13 + parsed.month) * 32 + parsed.day;
    entry.modified = time_t((days * 24 + parsed.hour) * 60 + parsed.minute);
  }
  FtpDirEntry* added = listing->Append();
  if (!added)
    return;
  FtpListingEntry* next = added->next;
  *added = entry;
  added->next = next;
}

size_t PositionOf(const FtpDirListing& listing, const FtpDirEntry* wanted) {
  size_t at = 0;
  for (const FtpDirEntry* entry = listing.Head(); entry; entry = entry->Next(), ++at) {
    if (entry == wanted)
      return at;
  }
  abort();  // a picked entry that the listing does not hold
}

void CheckOrder(const FtpDirListing& listing, const std::vector<FtpTimedFile>& files) {
  for (size_t i = 1; i < files.size(); ++i) {
    const FtpTimedFile& a = files[i - 1];
    const FtpTimedFile& b = files[i];
    if (a.hasTime && !b.hasTime)
      abort();
    if (a.hasTime && b.hasTime && a.modified > b.modified)
      abort();
    const bool sameKey = a.hasTime == b.hasTime && (!a.hasTime || a.modified == b.modified);
    if (sameKey && PositionOf(listing, a.entry) > PositionOf(listing, b.entry))
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536)
    return 0;
  const std::string host = kHosts[data[0] % std::size(kHosts)];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  FtpDirListing listing;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    AddLine(line.c_str(), &listing);  // a NUL ends the line, as a line from the network does
    start = end + 1;
  }

  for (const char* extension : kFilter) {
    const std::string suffix = std::string("_") + extension + "_" + host;
    for (const FtpLeftoverClaim& claim : FtpIntake::LeftoverClaims(listing, extension, host)) {
      const std::string name = claim.entry->name;
      if (name.size() <= suffix.size() || !EndsWithNoCase(name, suffix) ||
          !EndsWithNoCase(claim.original, extension) ||
          claim.original.size() != name.size() - suffix.size() + strlen(extension))
        abort();
      FtpIntake::ShowRestored(&listing, claim);
      if (claim.original != claim.entry->name)
        abort();
    }
    const std::vector<FtpDirEntry*> files = FtpIntake::FilesOfType(listing, extension);
    std::vector<FtpTimedFile> timed;
    size_t last = 0;
    for (FtpDirEntry* file : files) {
      if ((file->kindKnown && file->isDirectory) || !EndsWithNoCase(file->name, extension))
        abort();
      const size_t at = PositionOf(listing, file);
      if (!timed.empty() && at <= last)
        abort();
      last = at;
      timed.push_back({file, file->modified, file->hasTime});
    }
    FtpIntake::OrderOldestFirst(&timed);
    if (timed.size() != files.size())
      abort();
    CheckOrder(listing, timed);
  }
  return 0;
}
