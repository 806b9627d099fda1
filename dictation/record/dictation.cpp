/*
 * Makes, reads, changes and deletes dictation records, which are numbered key files with sibling
 * files of the same base name. Values go through IniFile; the record's own writers set `modified`,
 * and Save writes the lists and the key file out when it is set. An empty `path` means that the
 * object holds no record, which turns writes into no-ops and reads into defaults. Create and
 * RemoveUnwrittenRecords take the same lock between processes, so a cleanup cannot take away a key
 * file that another process has just created and not yet filled.
 */
#include "dictation/record/dictation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/files/app_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_read.h"
#include "core/files/file_system.h"
#include "core/files/stable_file_lock.h"
#include "core/log/log.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "core/time/date_time.h"
#include "dictation/record/cut_off_records.h"
#include "dictation/record/record_files.h"
#include "dictation/record/store_settings.h"
#include "platform/system/hidden_temp_file.h"

namespace {

// Numbers tried before Create gives up when every key file it meets exists already.
constexpr int kMaxCreateAttempts = 1000;
// After this wait Create reports failure and RemoveUnwrittenRecords removes nothing.
constexpr int kCounterLockTimeoutMs = 3000;
constexpr char kCounterLockName[] = "DictationNumber";

// Collects the names first and unlinks afterwards, so the folder does not change under the
// iterator and a failure while collecting leaves the record whole.
void DeleteRecordFiles(const char* datPath) {
  char folder[kPathSize];
  if (!PathGetFolder(folder, datPath))
    return;  // no file of a record whose folder cannot be named is deleted
  LVector<LShortString> names;
  RecordFileIterator it;
  for (bool more = it.Open(datPath); more; more = it.NextMatch()) {
    if (!names.Add(LShortString(it.Name())))
      return;  // out of memory: leaving the files is safer than deleting part of a record
  }
  for (const LShortString& name : names) {
    char file[kPathSize];
    if (PathJoin(file, folder, name, ""))
      unlink(file);
  }
}

// `path` with '%', CR and LF escaped (%25, %0D, %0A) into `out` of IniFile::kValueSize bytes;
// false when it does not fit.
bool EscapeLineBreaks(const char* path, char* out) {
  // The path "a%", LF, "b" becomes "a%25%0Ab". The '%' has to be escaped too, or a path that
  // really contains "%0A" would come back with a line break.
  size_t used = 0;
  for (const char* c = path; *c; ++c) {
    char escape[4] = {*c, 0};
    if (*c == '%' || *c == '\r' || *c == '\n')
      snprintf(escape, sizeof escape, "%%%02X", unsigned(uint8_t(*c)));
    const size_t length = strlen(escape);
    // The >= keeps one byte free for the terminator written after the loop.
    if (used + length >= IniFile::kValueSize)
      return false;
    memcpy(out + used, escape, length);
    used += length;
  }
  out[used] = 0;
  return true;
}

// Lower-case digits are refused because EscapeLineBreaks writes upper-case ones.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The reverse of EscapeLineBreaks; a '%' not followed by two upper-case hexadecimal digits stays.
void UnescapeLineBreaks(const char* text, char (&out)[kPathSize]) {
  size_t used = 0;
  for (const char* c = text; *c && used + 1 < sizeof out; ++c) {
    // The second digit is looked at only after the first proved valid, so a '%' at the very end of
    // the text does not lead to a read past the terminator.
    const int high = *c == '%' ? HexDigit(c[1]) : -1;
    const int low = high >= 0 ? HexDigit(c[2]) : -1;
    // "%0A" gives high 0 and low 10, thus character 10. "%00" is left as text, since a zero byte
    // would end the path there.
    if (low >= 0 && (high | low) != 0) {
      out[used++] = char(high * 16 + low);
      c += 2;
    } else {
      out[used++] = *c;
    }
  }
  out[used] = 0;
}

std::string CurrentRecordsFolder() {
  return StoreSettings::Instance().currentFolder;
}

std::string OldRecordsFolder() {
  return StoreSettings::Instance().oldFolder;
}

// A record's key file, lists and notes are rewritten through hidden files beside them.
const sys::HiddenTempFilePlaceAdder kCurrentRecordsPlace({&CurrentRecordsFolder});
const sys::HiddenTempFilePlaceAdder kOldRecordsPlace({&OldRecordsFolder});

// Whether the written key file `path` names what its record is of: a record whose load had not
// begun when its making was cut off (unfinished, no file to load again) holds nothing.
bool HoldsALoad(const char* path) {
  char complete[kPathSize];
  char loadFile[kPathSize];
  // A key file without "loadcomplete" reads as "", which differs from "false", so it counts as
  // holding a load and is not removed.
  IniFile::GetString(path, Dictation::kFileSection, "loadcomplete", "", complete);
  IniFile::GetString(path, Dictation::kFileSection, Dictation::kLoadFileKey, "", loadFile);
  return strcmp(complete, "false") != 0 || loadFile[0] != '\0';
}

}  // namespace

// The path is set before the lists load, because they reach the key file through their record. It
// stays set when no such file exists; the lists are then empty.
Dictation::Dictation(const char* datPath) {
  CopyBounded(path, datPath, sizeof path);
  if (FileExists(path)) {
    ReloadLists();
    IniFile::GetStringLong(path, kFileSection, kLoadErrorKey, "", loadError);
  }
}

Dictation::~Dictation() = default;

void Dictation::ReloadLists() {
  attachments.Load();
  bookmarks.Load();
}

bool Dictation::Create() {
  const char* folder = StoreSettings::Instance().currentFolder;
  if (!*folder)
    return false;
  char lockTarget[kPathSize];
  if (!GetAppSupportFolder(lockTarget) || !PathJoin(lockTarget, lockTarget, kCounterLockName, ""))
    return false;
  // Held until Create returns, so that reading the counter, advancing it and creating the key file
  // are one step to other processes that take this lock.
  StableFileLock counterLock;
  if (!counterLock.Lock(lockTarget, kCounterLockTimeoutMs))
    return false;

  for (int attempt = 0; attempt < kMaxCreateAttempts; ++attempt) {
    // The counter moves on before the number is tried, so a taken number is used up and the next
    // attempt gets another. With 5 stored and 00000005.dat present, the first attempt stores 6 and
    // skips, and the second stores 7 and makes 00000006.dat.
    int64_t number = SettingsRegistry::GetUserInt64(kSettingsSection, kCounterName, 1);
    char text[32];
    snprintf(text, sizeof text, "%" PRId64, number + 1);
    SettingsRegistry::SetUserString(kSettingsSection, kCounterName, text);

    // The file name holds the number modulo kRecordNumberModulus while the key file keeps it
    // whole: 100000000 is named 00000000.dat. The unsigned cast keeps the remainder from being
    // negative.
    char name[32];
    snprintf(name, sizeof name, kKeyFileFormat,
             static_cast<unsigned>(static_cast<uint64_t>(number) % kRecordNumberModulus));
    char candidate[kPathSize];
    if (!PathJoin(candidate, folder, name, ""))
      return false;
    if (FileExists(candidate))
      continue;                    // another record has this number: never overwrite it
    DeleteRecordFiles(candidate);  // leftovers of a record whose key file is gone
    // O_EXCL makes the creation fail if the file appeared after the check above; the loop then
    // goes on to the next number.
    int fd = open(candidate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd == -1) {
      if (errno == EEXIST)
        continue;
      return false;
    }
    close(fd);

    // The path comes first because WriteString ignores a record without one. The lists and notes
    // are emptied since the object may have held another record before.
    CopyBounded(path, candidate, sizeof path);
    attachments.Clear();
    bookmarks.Clear();
    notes.Release();
    WriteString(kFileSection, "loadcomplete", "false");
    // These two writes go straight to IniFile and leave `modified` alone. The WriteString above
    // has set it, and without that Save would return at once.
    IniFile::WriteInt64(path, kFileSection, "number", number);
    IniFile::WriteInt64(path, kFileSection, "date", time(nullptr));
    Save();
    // Save reports no result, so the file itself is asked: open left it empty, and a size of 0
    // means that nothing has arrived.
    struct stat written;
    if (stat(path, &written) != 0 || written.st_size == 0) {
      // The first version could not be written (a full disk): there is no record to load into.
      Log::Printf("Could not write the new record \"%s\": it is not made", path);
      DeleteFiles();
      return false;
    }
    return true;
  }
  return false;
}

int Dictation::RemoveUnwrittenRecords() {
  const char* folder = StoreSettings::Instance().currentFolder;
  char lockTarget[kPathSize];
  if (!*folder || !GetAppSupportFolder(lockTarget) ||
      !PathJoin(lockTarget, lockTarget, kCounterLockName, ""))
    return 0;
  StableFileLock counterLock;
  if (!counterLock.Lock(lockTarget, kCounterLockTimeoutMs))
    return 0;
  // Names are gathered in one pass and files removed in a second, as the removal changes the
  // folder being listed.
  std::vector<std::string> unwritten;
  std::vector<std::string> hidden;
  DirIterator it;
  for (bool more = it.Open(folder, "*"); more; more = it.NextMatch()) {
    char path[kPathSize];
    struct stat info;
    // lstat does not follow a symbolic link, so links are passed over together with folders.
    if (!PathJoin(path, folder, it.Name(), "") || lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    // Hidden names are kept for matching below. An empty ".dat" file is a candidate under any
    // other name, but one with content must also have a key file's name and hold no load.
    if (it.Name()[0] == '.')
      hidden.push_back(it.Name());
    else if (strlen(it.Name()) > 4 && strcmp(it.Name() + strlen(it.Name()) - 4, ".dat") == 0 &&
             (info.st_size == 0 || (IsKeyFileName(it.Name()) && !HoldsALoad(path))))
      unwritten.push_back(path);
  }
  int removed = 0;
  for (const std::string& path : unwritten) {
    char name[kPathSize];
    if (!PathGetFileName(name, path.c_str()))
      continue;
    // A sound that holds something is the user's dictation, whatever became of its record; a
    // bare header that a cut-off conversion wrote holds nothing.
    char sound[kPathSize];
    if (RecordSiblingPath(path.c_str(), kAudioSuffix, sound) && SoundHoldsAFrame(sound)) {
      Log::Printf(
          "Kept \"%s\", whose record \"%s\" was never written whole: its sound holds frames", sound,
          path.c_str());
      continue;
    }
    // The first write's hidden file: "." + the key file's name + "." + six characters.
    const std::string prefix = std::string(".") + name + ".";
    for (const std::string& other : hidden) {
      // For 00000001.dat the prefix ".00000001.dat." has 14 characters, so ".00000001.dat.Ab12Cd"
      // matches with 20. The exact length leaves longer names that merely start alike.
      if (other.size() == prefix.size() + 6 && other.compare(0, prefix.size(), prefix) == 0)
        unlink((std::string(folder) + "/" + other).c_str());
    }
    DeleteRecordFiles(path.c_str());
    Log::Printf("Removed \"%s\", a record whose making was cut off", path.c_str());
    ++removed;
  }
  return removed;
}

// The lists go before the flush so that their entries reach the disk with the other values. An
// unmodified record costs no write.
void Dictation::Save() {
  if (!modified || !*path)
    return;
  attachments.Save();
  bookmarks.Save();
  IniFile::Flush(path);
  modified = 0;
}

// The path is cleared only after the files are deleted, as it is what names them. Calling this
// again, or on an object without a record, deletes nothing.
void Dictation::DeleteFiles() {
  if (*path) {
    IniFile::Flush(path);  // nothing may stay pending for a file that is gone
    DeleteRecordFiles(path);
  }
  path[0] = 0;
  attachments.Clear();
  bookmarks.Clear();
  modified = 0;
}

bool Dictation::LoadNotes(LLongString& out) const {
  out.Empty();
  char notesPath[kPathSize];
  if (!RecordSiblingPath(path, kNotesSuffix, notesPath) || !ReadWholeFile(notesPath, out)) {
    // Emptied again so that a failed read cannot leave part of a text in `out`.
    out.Empty();
    return false;
  }
  return true;
}

void Dictation::GetAddress(char* a1, char* a2, char* a3, char* a4) const {
  char* lines[] = {a1, a2, a3, a4};
  for (int i = 0; i < 4; ++i) {
    char key[32];
    snprintf(key, sizeof key, "address%d", i + 1);
    GetString(kFileSection, key, "", lines[i]);
  }
}

// The stored name is reduced to a plain file name, so "../../escape.mp4" gives "escape.mp4" in the
// record's own folder. If a usable name is set but the path cannot be built, `out` is empty and
// the ".wav" is not tried instead.
void Dictation::GetMediaPath(char (&out)[kPathSize]) const {
  char media[kPathSize];
  GetString(kFileSection, "mediafilename", "", media);
  char safe[kPathSize];
  if (*media && PathToSafeFileName(media, safe)) {
    char folder[kPathSize];
    if (!PathGetFolder(folder, path) || !PathJoin(out, folder, safe, ""))
      out[0] = 0;
    return;
  }
  if (!RecordSiblingPath(path, kAudioSuffix, out))
    out[0] = 0;
}

// With position 10000, length 60000 and offset 1500, mode 2 gives 50000 and mode 0 gives 8500.
// Mode 1 for a recording made at 01:00:30 takes off a further 3630000 and gives -3621500, so
// callers must expect negative times.
int64_t Dictation::GetDisplayTime(int64_t positionMs, int64_t lengthMs) const {
  int mode = SettingsRegistry::GetUserInt(kSettingsSection, kTimeModeName, 0);
  if (mode == 2)
    return lengthMs - positionMs;
  int64_t shown = positionMs - IniFile::GetInt64(path, kTimeSection, kOffsetKey, 0);
  if (mode == 1) {
    time_t date = static_cast<time_t>(IniFile::GetInt64(path, kFileSection, "date", 0));
    shown -= int64_t{SecondsSinceMidnight(date)} * 1000;
  }
  return shown;
}

bool Dictation::SetLoadFile(const char* sourcePath) {
  if (!strpbrk(sourcePath, "\r\n")) {
    WriteString(kFileSection, kLoadFileKey, sourcePath);
    // GetLoadFile prefers this key, so a value left by an earlier path with line breaks would hide
    // the new one.
    WriteString(kFileSection, kLoadFileBytesKey, nullptr);
    return true;
  }
  char escaped[IniFile::kValueSize];
  // Escaped before anything is written, so a path that does not fit leaves both keys as they were.
  if (!EscapeLineBreaks(sourcePath, escaped))
    return false;
  WriteString(kFileSection, kLoadFileKey, sourcePath);  // the line breaks written as blanks
  WriteString(kFileSection, kLoadFileBytesKey, escaped);
  return true;
}

void Dictation::GetLoadFile(char (&out)[kPathSize]) const {
  char escaped[IniFile::kValueSize];
  GetString(kFileSection, kLoadFileBytesKey, "", escaped);
  // The escaped form is asked first because the plain key holds blanks where the line breaks were.
  if (*escaped)
    UnescapeLineBreaks(escaped, out);
  else
    GetString(kFileSection, kLoadFileKey, "", out);
}

void Dictation::GetString(const char* section,
                          const char* key,
                          const char* defaultValue,
                          char* out) const {
  if (!*path) {
    CopyBounded(out, defaultValue, IniFile::kValueSize);
    return;
  }
  IniFile::GetString(path, section, key, defaultValue, out);
}

int Dictation::GetInt(const char* section, const char* key, int defaultValue) const {
  if (!*path)
    return defaultValue;
  return IniFile::GetInt(path, section, key, defaultValue);
}

// Sets `modified` even when the value is unchanged. Code that writes through IniFile directly has
// to see to the flush itself.
void Dictation::WriteString(const char* section, const char* key, const char* value) {
  if (!*path)
    return;
  IniFile::WriteString(path, section, key, value);
  modified = 1;
}

void Dictation::WriteInt(const char* section, const char* key, int value) {
  if (!*path)
    return;
  IniFile::WriteInt(path, section, key, value);
  modified = 1;
}
