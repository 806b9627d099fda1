#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/dir_iterator.h"

// Names of a record's files. A record is the key file "<8 digits>.dat" and its siblings, every
// file of the folder whose name begins with the key file's title (the base): "<base>.wav",
// "<base>.txt", "<base>.orig", "<base>_<n>.owf", "<base><attachment name>" and the media file.
// Stateless; any thread.

inline constexpr char kKeyFileFormat[] = "%.8u.dat";
inline constexpr uint32_t kRecordNumberModulus = 100000000;
inline constexpr char kAudioSuffix[] = ".wav";
inline constexpr char kNotesSuffix[] = ".txt";
inline constexpr char kOriginalAudioSuffix[] = ".orig";
inline constexpr char kChannelFileFormat[] = "_%d.owf";
// The key file of the welcome dictation that a first start copies into the data folder.
inline constexpr char kWelcomeKeyFileName[] = "Welcome.dat";

// True for a name of exactly eight digits followed by ".dat" (any case).
bool IsKeyFileName(const char* name);
// True for the key files a dictation list shows: the numbered ones and the welcome dictation's.
bool IsListedKeyFileName(const char* name);

// out = the .dat path without its extension followed by `suffix`. False (and `out` empty) when the
// result would not fit 259 characters: a cut path would name another file; `unfit` (when given)
// then gets the whole path, for the message.
[[nodiscard]] bool RecordSiblingPath(const char* datPath,
                                     const char* suffix,
                                     char* out,
                                     std::string* unfit = nullptr);

// Flushes every file of the record whose key file is `datPath` (its sound, its record, its notes,
// its media) and the entries of its folder to the disk, so that a loaded dictation survives a power
// cut before its source goes. False when a file or the folder could not be flushed.
[[nodiscard]] bool SyncRecordFiles(const char* datPath);

// The files of one record: the entries of its folder whose names begin with its title.
//
//   RecordFileIterator it;
//   for (bool more = it.Open(datPath); more; more = it.NextMatch()) Use(it.Name());
class RecordFileIterator : public DirIterator {
 public:
  bool Open(const char* datPath);
  bool Accept(const char* name) override;

 private:
  char title_[kNameSize + 1] = {};
  size_t titleLength_ = 0;
};
