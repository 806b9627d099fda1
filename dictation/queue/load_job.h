#pragma once

#include <cstdint>
#include <ctime>

#include "core/files/path.h"
#include "core/text/long_string.h"
#include "core/text/server_id.h"

class QueueItem;

// One file to load into a new dictation record, as kept in the load queue: the source and what
// to do with it, and the dictation server's details when the file came from the server. A job
// lives only as its queue item until the load worker takes it. One thread at a time.
class LoadJob {
 public:
  // Item keys.
  static constexpr char kFilePath[] = "FilePath";
  static constexpr char kDeleteAfterLoad[] = "DeleteAfterLoad";
  static constexpr char kRipFromAudioCd[] = "RipFromAudioCD";
  static constexpr char kCdDrive[] = "CDDrive";
  static constexpr char kCdTrack[] = "CDTrack";
  static constexpr char kDatabaseId[] = "VelmoraDatabaseID";
  static constexpr char kIncomingSection[] = "VelmoraIncomingSection";
  static constexpr char kRecordingId[] = "VelmoraRecordingID";
  static constexpr char kTranscriptId[] = "VelmoraTranscriptID";
  static constexpr char kDictationName[] = "VelmoraDictationName";
  static constexpr char kSenderEmail[] = "VelmoraSenderEmail";
  static constexpr char kSenderName[] = "VelmoraSenderName";
  static constexpr char kPriority[] = "VelmoraTranscriptPriority";
  static constexpr char kDeadline[] = "VelmoraTranscriptDeadline";
  static constexpr char kNotes[] = "VelmoraNotes";
  static constexpr char kManualLoad[] = "ManualLoad";
  // Deadlines in items: local time.
  static constexpr char kDeadlineFormat[] = "%.4d-%.2d-%.2d %.2d:%.2d:%.2d";

  explicit LoadJob(bool manual = false) : manualLoad(manual) {}
  LoadJob(const LoadJob&) = delete;
  LoadJob& operator=(const LoadJob&) = delete;
  virtual ~LoadJob() = default;

  // Replaces every field with the item's values (missing keys give the defaults).
  virtual void LoadFromItem(const QueueItem& item);
  // Writes every field into the item; the deadline only when it is set.
  virtual void SaveToItem(QueueItem& item) const;

  char filePath[kPathSize] = {};
  bool deleteAfterLoad = false;
  bool ripFromAudioCd = false;
  uint8_t cdDrive = 0;
  uint8_t cdTrack = 0;
  ServerId databaseId;
  char incomingSection[kPathSize] = {};
  ServerId recordingId;
  ServerId transcriptId;
  char dictationName[kPathSize] = {};
  char senderEmail[kPathSize] = {};
  char senderName[kPathSize] = {};
  int priority = ServerPriority::kNormal;  // -1: a name that is none of the three
  time_t deadline = 0;                     // 0: none
  LLongString notes;
  bool manualLoad;
  LLongString errorText;  // filled by the load steps; not stored
};

// The speech-to-text job of one record: its "<base>.wav".
class SpeechJob {
 public:
  static constexpr char kWavFilePath[] = "WavFilePath";

  SpeechJob() = default;
  SpeechJob(const SpeechJob&) = delete;
  SpeechJob& operator=(const SpeechJob&) = delete;
  virtual ~SpeechJob() = default;

  virtual void LoadFromItem(const QueueItem& item);
  virtual void SaveToItem(QueueItem& item) const;

  char wavFilePath[kPathSize] = {};
};
