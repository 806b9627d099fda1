/*
 * Turns load and speech jobs into the named values of a queue item and back. Both directions use
 * the keys declared in the classes, so a stored field must be handled in both or it is lost on its
 * way through the queue. Flags are written as integers and read back as booleans.
 */
#include "dictation/queue/load_job.h"

#include <cstdio>

#include "core/queue/item_queue_item.h"

namespace {

void ReadId(const QueueItem& item, const char* key, ServerId& id) {
  char text[QueueItem::kNameSize];
  // A missing key reads as "0", so `id` is assigned even then.
  item.GetString(key, "0", text);
  id.Assign(text);
}

// "YYYY-MM-DD hh:mm:ss" in local time; 0 for an empty or unreadable text.
time_t ParseDeadline(const char* text) {
  struct tm parts = {};
  if (sscanf(text, "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
             &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6)
    return 0;
  // struct tm counts years from 1900 and months from 0: "2024-03-05 14:30:00" becomes year 124,
  // month 2.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // -1 lets mktime work out whether daylight saving applies on that date; the 0 left by the
  // initializer would mean standard time and shift summer deadlines.
  parts.tm_isdst = -1;
  const time_t value = mktime(&parts);
  // mktime returns -1 on failure; that and times before 1970 become 0, the value for no deadline.
  return value > 0 ? value : 0;
}

}  // namespace

void LoadJob::LoadFromItem(const QueueItem& item) {
  item.GetString(kFilePath, "", filePath);
  deleteAfterLoad = item.GetBool(kDeleteAfterLoad, false);
  ripFromAudioCd = item.GetBool(kRipFromAudioCd, false);
  cdDrive = uint8_t(item.GetInt(kCdDrive, 0));
  cdTrack = uint8_t(item.GetInt(kCdTrack, 0));
  ReadId(item, kDatabaseId, databaseId);
  item.GetString(kIncomingSection, "", incomingSection);
  ReadId(item, kRecordingId, recordingId);
  ReadId(item, kTranscriptId, transcriptId);
  item.GetString(kDictationName, "", dictationName);
  item.GetString(kSenderEmail, "", senderEmail);
  item.GetString(kSenderName, "", senderName);
  char text[QueueItem::kNameSize];
  item.GetString(kPriority, ServerPriority::Name(ServerPriority::kNormal), text);
  priority = ServerPriority::Parse(text);
  item.GetString(kDeadline, "", text);
  deadline = ParseDeadline(text);
  item.GetStringLong(kNotes, "", notes);
  manualLoad = item.GetBool(kManualLoad, false);
}

void LoadJob::SaveToItem(QueueItem& item) const {
  item.SetString(kFilePath, filePath);
  item.SetInt(kDeleteAfterLoad, deleteAfterLoad);
  item.SetInt(kRipFromAudioCd, ripFromAudioCd);
  item.SetInt(kCdDrive, cdDrive);
  item.SetInt(kCdTrack, cdTrack);
  item.SetString(kDatabaseId, databaseId.Text());
  item.SetString(kIncomingSection, incomingSection);
  item.SetString(kRecordingId, recordingId.Text());
  item.SetString(kTranscriptId, transcriptId.Text());
  item.SetString(kDictationName, dictationName);
  item.SetString(kSenderEmail, senderEmail);
  item.SetString(kSenderName, senderName);
  item.SetString(kPriority, ServerPriority::Name(priority));
  // With no key written, a later load reads an empty text, which ParseDeadline turns back into 0.
  if (deadline > 0) {
    struct tm parts;
    char text[80];  // six ints of up to 11 characters each and their separators
    localtime_r(&deadline, &parts);
    snprintf(text, sizeof text, kDeadlineFormat, parts.tm_year + 1900, parts.tm_mon + 1,
             parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    item.SetString(kDeadline, text);
  }
  item.SetString(kNotes, notes.c_str());
  item.SetInt(kManualLoad, manualLoad);
}

void SpeechJob::LoadFromItem(const QueueItem& item) {
  item.GetString(kWavFilePath, "", wavFilePath);
}

void SpeechJob::SaveToItem(QueueItem& item) const {
  item.SetString(kWavFilePath, wavFilePath);
}
