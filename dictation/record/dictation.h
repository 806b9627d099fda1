#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "core/text/long_string.h"
#include "dictation/record/attachment_list.h"
#include "dictation/record/bookmark_list.h"

// One dictation record: the key file "<8 digits>.dat" (an INI file read and written through
// IniFile, whose cache holds its values) with its sibling files (record_files.h). The object keeps
// only the key file's path, the attachment and bookmark lists and the notes read on demand.
// Records are chained by `next` in a DictationList, which owns them. Used on one thread at a time:
// the load worker while loading, the main thread afterwards.
class Dictation {
 public:
  // Key-file sections and keys.
  static constexpr char kFileSection[] = "file";
  static constexpr char kTimeSection[] = "Time";
  static constexpr char kOffsetKey[] = "OffsetMS";
  static constexpr char kSettingsSection[] = "Settings";
  static constexpr char kCounterName[] = "number";
  static constexpr char kTimeModeName[] = "timemode";
  static constexpr int kDefaultPriority = 50;
  // [file] key: why the last load of the record failed; missing while it loads and once it loaded.
  static constexpr char kLoadErrorKey[] = "loaderror";
  // [file] key: the path the record was loaded from, as "loadfile", and beside it, when the path
  // holds a line break (which a key-file line cannot), "loadfilebytes": the path with '%', CR and
  // LF written as %25, %0D and %0A. "loadfile" then holds blanks for the line breaks.
  static constexpr char kLoadFileKey[] = "loadfile";
  static constexpr char kLoadFileBytesKey[] = "loadfilebytes";
  // [file] key: where the file of a failed load is kept now ("Not Loaded"), when it was moved
  // there; "loadfile" keeps the path it was loaded from.
  static constexpr char kKeptFileKey[] = "notloadedfile";

  Dictation* next = nullptr;
  char path[kPathSize] = {};  // empty: no record
  AttachmentList attachments{this};
  BookmarkList bookmarks{this};
  uint8_t modified = 0;
  uint8_t speech = 1;
  LLongString notes;
  LLongString
      loadError;  // why loading the record failed ([file] "loaderror"); empty when it loaded
  // Speech-to-text text that arrived while the record's notes were not shown, whether it is the
  // final text, and the range of the notes pane's text (edit-view positions) that its block holds.
  LLongString speechText;
  uint8_t speechFinal = 0;
  uint32_t speechStart = 0;
  uint32_t speechEnd = 0;

  Dictation() = default;
  // A record over an existing key file; its lists and its load error are read when the file
  // exists.
  explicit Dictation(const char* datPath);
  Dictation(const Dictation&) = delete;
  Dictation& operator=(const Dictation&) = delete;
  ~Dictation();

  // Makes a new record in the current data folder, numbered from the counter Settings "number"
  // (taken under a lock between processes, so two programs never get one number). A number whose
  // key file exists is skipped. False when no record could be made, its first version not
  // written (a full disk) included.
  [[nodiscard]] bool Create();
  // For a start after an unclean end: removes the records of the current folder whose key file is
  // still empty, or that are unfinished with no file to load again (a program that died between
  // Create and the first save of its load), with their lock files and the hidden files of their
  // first write. A record whose sound holds a frame (SoundHoldsAFrame) is kept, and logged. Under
  // the lock Create holds, so no record being made is touched. The number removed.
  static int RemoveUnwrittenRecords();
  // When modified: writes both lists, writes the key file back, clears the flag.
  void Save();
  // Deletes every file of the record; the object then holds no record.
  void DeleteFiles();
  // Moves every file of the record into the current data folder (mode 0) or the old-dictations
  // folder (mode 1). The key file moves last; a failed step moves back what had moved, so the
  // record is never split between folders. False for another mode, when a file in the target is
  // locked by another process, or when a move failed.
  [[nodiscard]] bool MoveToFolder(int mode);
  // Queues "<base>.wav" for speech to text and clears the speech flag.
  void QueueSpeechToText();
  // Undoes the special audio processing: "<base>.orig" replaces "<base>.wav" in one rename. False
  // when there is no backup or the rename failed.
  bool RestoreOriginalAudio();
  // The notes file "<base>.txt" whole; false (and `out` empty) when there is none.
  bool LoadNotes(LLongString& out) const;
  // Stores `sourcePath` as the path the record was loaded from, its bytes kept. False, storing
  // nothing, when its escaped form would not fit a value.
  [[nodiscard]] bool SetLoadFile(const char* sourcePath);
  // The path the record was loaded from, byte for byte as stored; empty when there is none.
  void GetLoadFile(char (&out)[kPathSize]) const;
  // [file] address1 .. address4 into four 260-byte buffers.
  void GetAddress(char* a1, char* a2, char* a3, char* a4) const;
  // [file] mediafilename in the key file's folder when set, else "<base>.wav".
  void GetMediaPath(char (&out)[kPathSize]) const;
  // A position to show: time left (length - position) for Settings "timemode" 2, position -
  // [Time] OffsetMS for 0 (and any mode above 2), and for 1 additionally the recording's time of
  // day taken off.
  int64_t GetDisplayTime(int64_t positionMs, int64_t lengthMs) const;
  // The time the program shows for a position, by Settings "timemode" (values of 3 or more count
  // as 0): 0 the position plus [Time] OffsetMS; 1 that plus the recording's time of day ([file]
  // "date", local time); 2 the time left, duration minus position. A null record has no offset.
  static int64_t ToDisplayTime(const Dictation* record, int64_t positionMs, int64_t durationMs);
  // ToDisplayTime as a line: the shown time is sign * position + offsetMs for every position
  // of the record at that duration (read from the settings and the record once).
  struct DisplayTimeLine {
    int64_t sign = 1;
    int64_t offsetMs = 0;
    int64_t At(int64_t positionMs) const { return sign * positionMs + offsetMs; }
  };
  static DisplayTimeLine GetDisplayTimeLine(const Dictation* record, int64_t durationMs);
  // The position of a shown time: the inverse of ToDisplayTime.
  static int64_t FromDisplayTime(const Dictation* record, int64_t displayMs, int64_t durationMs);
  // The length of the record's sound "<base>.wav" in milliseconds; 0 unless [file] "loadcomplete"
  // is true and the file exists. A null record gives 0.
  static int64_t GetDurationMs(const Dictation* record);
  // Fills `out` (260 bytes) from `pattern`, replacing %dict-name%, %dict-num%, %sender-num%,
  // %priority%, %now-year% ... %now-sec%; "%%" is "%", an unknown token gives nothing.
  void ExpandFileNameTemplate(char* out, const char* pattern) const;

  // Key-file access through the record; writes set the modified flag.
  void GetString(const char* section, const char* key, const char* defaultValue, char* out) const;
  int GetInt(const char* section, const char* key, int defaultValue) const;
  void WriteString(const char* section, const char* key, const char* value);
  void WriteInt(const char* section, const char* key, int value);

 private:
  void ReloadLists();
};
