// What the worker threads tell the main window (thread messages 19 to 34), the speech-to-text
// block in the notes pane, the short-notice sound, the sound player's notifications and the
// status hooks of progress reporters.

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/mainwindow/chrome/main_info_bar.h"
#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_folders.h"
#include "app/mainwindow/dialogs/user_key_dialog.h"
#include "audio/formats/aiff_reader.h"
#include "audio/formats/wav_reader.h"
#include "core/files/file_system.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "dictation/dct/dct_dictation_load.h"
#include "dictation/load/process_load_job.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/window_services.h"
#include "gui/edit/edit_view.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr int kFirstThreadMessage = 19;
// Codes outside 19 to 35 are dropped by OnThreadMessage before their payload is looked at.
constexpr int kLastThreadMessage = 35;
constexpr int kMsgSpeechText = 22;
constexpr int kMsgDockRecorderChanged = 24;
constexpr int kMsgSyncEnded = 28;
constexpr int kMsgServerDeleted = 30;
constexpr int kMsgDiskSpaceBack = 31;
constexpr int kMsgDiskSpaceLow = 32;

constexpr int kNewDictationNotice = 1;
constexpr uint32_t kThreadMsgSyncItem = 1021;
constexpr uint32_t kThreadMsgDockItem = 1014;
constexpr int kDiskWarningPart = 2;
constexpr uint64_t kBytesPerMegabyte = 1048576;
// The notice player's notifications carry this cookie; the dictation player's carry 0.
constexpr int64_t kNoticeSoundCookie = 1;
// Stored as the start of a record's speech range, it says that no block is known in the notes.
constexpr uint32_t kNoSpeechRange = UINT32_MAX;

// Also the mark by which PutSpeechBlock recognises a block it wrote earlier, so a change here
// leaves blocks with the old first line unrecognised.
constexpr char kSpeechHeader[] = "\n-- Speech to Text\n";
constexpr char kSpeechAnalyzing[] =
    "[ Analyzing audio, this may take a minute, please be patient... ]";
constexpr char kSpeechCompleted[] =
    "Speech to Text has completed for %s. The text has been placed in the Notes.";
constexpr char kNewDictationText[] = "You have a new dictation";
constexpr char kMessagesCaption[] = "Tarvel Transcription";
constexpr char kCancelNoticeText[] =
    "\"%s\" has sent a dictation cancel and recover notice for the file \"%s\". Do you want to "
    "delete this file from the list?";
constexpr char kServerDeletedText[] =
    "The following dictation has been deleted from the Velmora server:\n\n%s\n\nDelete this "
    "dictation?";
constexpr char kServerDeletedCaption[] = "Dictation Deleted";
constexpr char kKeyPromptText[] =
    "The file '%s' that Tarvel is attempting to load is encrypted. A decryption key has not been "
    "set so it cannot load the file. Would you like to set one now?";
constexpr char kKeyPromptCaption[] = "Decryption Key Not Set";
constexpr char kDiskLowStatus[] = "Free disk space is low";
constexpr char kDiskLowText[] =
    "The space on the hard drive is running low. Currently only %dMB is free. Please free space "
    "by deleting unused files.";
constexpr char kDiskLowCaption[] = "Disk Space";
constexpr char kDiskWarningImage[] = "caution";
// The level of silence on the meter.
constexpr signed char kSilentLevel = -127;

// A missing or empty value and "0" are off; whatever else is stored counts as on.
bool IsSettingOn(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, name, "", value);
  return value[0] && strcmp(value, "0") != 0;
}

// The path of a path payload; null when the payload holds no terminated, non-empty path.
const char* PathOfPayload(const void* bytes, uint64_t length) {
  const char* text = static_cast<const char*>(bytes);
  // The search for the terminator is bounded by length and comes before the text is used, so later
  // string calls cannot run past the payload.
  if (!text || length == 0 || !memchr(text, 0, length) || !*text)
    return nullptr;
  return text;
}

// The record path and text of a speech-to-text payload: two u64 lengths (each with its zero),
// then the path and the text. False when the payload is short, unterminated or has no path.
bool ReadPathAndText(const void* bytes, uint64_t length, const char** path, const char** text) {
  uint64_t pathBytes = 0, textBytes = 0;
  const char* data = static_cast<const char*>(bytes);
  constexpr uint64_t kHeaderBytes = 2 * sizeof(uint64_t);
  if (!data || length < kHeaderBytes)
    return false;
  // Copied byte by byte because the payload need not be aligned for a 64-bit read.
  memcpy(&pathBytes, data, sizeof pathBytes);
  memcpy(&textBytes, data + sizeof pathBytes, sizeof textBytes);
  const uint64_t room = length - kHeaderBytes;
  // The text is compared with the room left after the path, not by adding the two lengths, which
  // could overflow. With 30 bytes in all, the room is 14; a path of 10 leaves at most 4 for the
  // text.
  if (pathBytes == 0 || textBytes == 0 || pathBytes > room || textBytes > room - pathBytes)
    return false;
  *path = data + kHeaderBytes;
  *text = *path + pathBytes;
  // An empty text is allowed, being a single zero byte, but an empty path is not.
  return (*path)[pathBytes - 1] == 0 && (*text)[textBytes - 1] == 0 && **path;
}

// Gives the header with the waiting line when there is no text yet, the header, text and waiting
// line for a partial text, and the header and text alone for the final one.
std::string SpeechBlock(const char* text, bool final) {
  std::string block = kSpeechHeader;
  if (text)
    block += text;
  if (!final)
    block += std::string(text ? "\n" : "") + kSpeechAnalyzing;
  return block;
}

// Runs `work` on the main thread: now when called there, else posted, and then only while this
// window still takes thread messages.
template <typename Work>
void OnMainThreadOf(MainDialog* dialog, Work work) {
  if (appkit::OnMainThread()) {
    work();
    return;
  }
  // The window pointer is only compared until it is known to be the current target. Closing the
  // window clears that target, so work posted earlier is dropped without touching the object.
  runloop::Main().Post([dialog, work] {
    if (*MainDialog::ThreadMessageTarget() == dialog)
      work();
  });
}

// Hides the notice bar when it tells that the disk is full: room is back.
void HideDiskFullNotice(LMainWindowInfoBar& bar) {
  if (bar.shown && strstr(bar.message, kDiskFull))
    bar.Hide();
}

}  // namespace

// Keeps a block's place while the notes are edited around it. For a block at 100 to 150, replacing
// 5 characters at 20 by 8 moves it to 103 to 153; deleting 10 at 110 leaves 100 to 140; deleting
// 20 at 90 cuts into its start, and the range is forgotten. Text inserted exactly at 100 pushes
// the block on, and text inserted at 150 stays outside it.
void MainDialog::ShiftSpeechRange(uint32_t& start,
                                  uint32_t& end,
                                  size_t replacedStart,
                                  size_t replacedLength,
                                  size_t newLength) {
  if (start == kNoSpeechRange || end <= start)
    return;
  const size_t replacedEnd = replacedStart + replacedLength;
  // Signed, because an edit that removes more than it adds moves the block back.
  const int64_t delta = static_cast<int64_t>(newLength) - static_cast<int64_t>(replacedLength);
  if (replacedEnd <= start) {
    start = static_cast<uint32_t>(start + delta);
    end = static_cast<uint32_t>(end + delta);
  } else if (replacedStart >= end) {
    // After the block: it stays where it is.
  } else if (replacedStart >= start && replacedEnd <= end) {
    end = static_cast<uint32_t>(end + delta);
  } else {
    start = end = kNoSpeechRange;  // the edit took part of the block and text beside it
  }
}

// Main-thread end of the workers' messages. Payloads are checked before use, and a malformed path
// or text is dropped silently. Changes to the display happen at once, while questions to the user
// are put off until the typist pauses.
void MainDialog::OnThreadMessage(int code, const void* bytes, uint64_t length) {
  if (code < kFirstThreadMessage || code > kLastThreadMessage)
    return;
  ActingByItself byItself(*this);
  switch (code) {
    case kLoadMsgRecordChanged:
      if (const char* path = PathOfPayload(bytes, length))
        OnNewDictation(path);
      return;
    case kLoadMsgLoadCompleted:
      if (const char* path = PathOfPayload(bytes, length)) {
        HideDiskFullNotice(infoBar);  // a dictation was written: the disk had room for it
        OnLoadCompleted(path);
        ClearStatus();
      }
      return;
    case kSpeechMsgStarted:
    case kMsgSpeechText:
    case kSpeechMsgText: {
      const char* path = nullptr;
      const char* text = nullptr;
      if (!ReadPathAndText(bytes, length, &path, &text))
        return;
      if (code == kSpeechMsgStarted)
        OnSpeechToTextStarted(path);
      else
        OnSpeechToTextText(path, text, code == kSpeechMsgText);
      return;
    }
    case kMsgDockRecorderChanged:
      largeToolbar.SelectItem(kThreadMsgDockItem, IsDockRecorderShown());
      return;
    // The questions and notices of the workers wait while the typist works (WhenTypistPauses).
    case kLoadMsgNotice:
      if (const char* path = PathOfPayload(bytes, length)) {
        // The path is copied into the deferred work, because the payload belongs to the message
        // and this runs after the handler has returned.
        WhenTypistPauses([this, notice = std::string(path)] { OnCancelNotice(notice.c_str()); });
        ClearStatus();
      }
      return;
    case kMsgSyncEnded:
      OnSyncEnded();
      return;
    case kLoadMsgKeyPrompt:
      // The whole payload is copied, as the sender's number follows the path's zero. It is not
      // checked here: even an empty one must reach OnKeyPrompt, which gives the waiting worker its
      // answer.
      WhenTypistPauses(
          [this, payload = std::string(static_cast<const char*>(bytes), bytes ? length : 0)] {
            OnKeyPrompt(payload.data(), payload.size());
          });
      return;
    case kMsgServerDeleted:
      if (const char* path = PathOfPayload(bytes, length))
        WhenTypistPauses(
            [this, deleted = std::string(path)] { OnServerDeletion(deleted.c_str()); });
      return;
    case kMsgDiskSpaceBack:
      HideDiskFullNotice(infoBar);
      statusBar.ClearPartImage(kDiskWarningPart);
      SetStatusPartText(&statusBar, "", kDiskWarningPart);
      return;
    case kMsgDiskSpaceLow:
      OnLowDiskSpace();
      return;
    case kLoadMsgJobFailed:
      // A failed job sends no completion to count, so it is taken off the number of queued files
      // instead.
      --filesQueued;
      return;
    default:
      return;
  }
}

// Returns the row of the dictation, or -1 when the path is empty or its file is gone. The notes
// are saved first, before the list and the selection can change.
int MainDialog::OnNewDictation(const char* path) {
  SaveNotes();
  if (!path || !*path || !FileExists(path))
    return -1;
  auto made = std::make_unique<Dictation>(path);
  made->attachments.Load();
  made->bookmarks.Load();
  // Reading the attachments and bookmarks is no edit, so the new record starts as unchanged.
  made->modified = 0;
  if (const int listed = FindRowOfDictation(made.get()); listed >= 0) {
    // A listed record whose load ended: its reason, when it failed, and the row's image follow.
    if (Dictation* record = DictationOfRow(this, listed)) {
      record->loadError.AssignCString(made->loadError.c_str());
      SetRowIcon(record, listed);
    }
    // The record made for the comparison is freed on return; the listed one keeps its place and
    // gets just the error text and the icon.
    return listed;
  }
  // The window's chain of records owns it from here.
  Dictation* record = made.release();
  // Walking the links rather than the records lets the same assignment serve an empty chain and a
  // filled one.
  Dictation** tail = &dictations.head;
  while (*tail)
    tail = &(*tail)->next;
  *tail = record;
  AddDictationRow(record, true);
  ListSortRows(this, kDictationListId, this);
  // Looked up after the sort, because sorting may have moved the row that was just added.
  const int row = FindRowOfDictation(record);

  char notifyTime[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kMainSettingsKey, "notifyTime", "", notifyTime);
  // A missing "notifyTime" still shows the notice; only "0" suppresses it. The sound below is the
  // other way round and needs its setting turned on.
  if (strcmp(notifyTime, "0") != 0)
    Notify(kNewDictationNotice, kNewDictationText);
  WriteListPositionStatus();
  if (IsSettingOn(kMainSettingsKey, "playsnd")) {
    char sound[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString(kMainSettingsKey, "playsndwav", "", sound);
    PlayNoticeSound(sound);
  }
  SelectArrivedRow(row);
  return row;
}

// Takes the dictation in like a new one, then fills what is known once loading has ended: the
// duration, the speech job when that is enabled, and the player's content if its row is selected.
void MainDialog::OnLoadCompleted(const char* path) {
  const int row = OnNewDictation(path);
  // A list refresh while it loaded may have listed it already: it arrives now all the same.
  SelectArrivedRow(row);
  if (Dictation* record = row >= 0 ? DictationOfRow(this, row) : nullptr) {
    const int64_t durationMs = Dictation::GetDurationMs(record);
    char text[kTimeTextSize];
    // One column holds the bare milliseconds and another the formatted time; the same buffer
    // serves both in turn.
    snprintf(text, sizeof text, "%lld", static_cast<long long>(durationMs));
    ListSetItemText(this, kDictationListId, row, kDurationMsColumn, text);
    FormatTimePosition(text, DurationTimeFormat(), durationMs, kTimePlain);
    ListSetItemText(this, kDictationListId, row, kDurationColumn, text);
    if (record == selectedDictation)
      length = durationMs;
    if (IsSettingOn("SpeechToText", "Enable"))
      record->QueueSpeechToText();
    // A dictation that is playing is not replaced by a reload; the row is loaded only while
    // nothing plays and it is the first selected one.
    if (!IsDictationPlaying() &&
        ListGetFirstSelected(this, kDictationListId) == static_cast<uint32_t>(row)) {
      // The typist may be typing into its notes: the keys stay there, at their place.
      KeyboardKeeper keep(*this);
      LoadSelectedDictation(true);
    }
  }
  // Counted even when no row was found, since the load has ended either way.
  ++filesLoaded;
}

Dictation* MainDialog::SelectedDictationAt(const char* path) {
  return selectedDictation && strcmp(selectedDictation->path, path) == 0 ? selectedDictation
                                                                         : nullptr;
}

void MainDialog::TrackSpeechBlockEdits() {
  LCocoaEditViewImpl* notes = GetEditViewOfControl(this, kNotesPaneId);
  // The handler is set once for each edit view. A notes pane that was rebuilt has another view and
  // gets its own.
  if (!notes || speechTrackedView_ == notes)
    return;
  speechTrackedView_ = notes;
  appkit::TextStorage& storage = notes->Storage();
  storage.SetCharactersChangedHandler(
      [this, &storage](appkit::TextRange16 replaced, size_t newLength) {
        // A new text as a whole (another dictation's notes coming in) moves nothing.
        if (!selectedDictation || (replaced.location == 0 && storage.Length() == newLength))
          return;
        // The offsets belong to the selected record, whose notes are the ones in the pane, so
        // edits move that record's range.
        ShiftSpeechRange(selectedDictation->speechStart, selectedDictation->speechEnd,
                         replaced.location, replaced.length, newLength);
      });
}

// Writes the block over the old one when replace is set and the old one can still be found, else
// at the end of the notes. Offsets and lengths are UTF-16 units, as the text view counts them, so
// the length of the UTF-8 string must not be used.
void MainDialog::PutSpeechBlock(Dictation* record, const std::string& block, bool replace) {
  LCocoaEditViewImpl* notes = GetEditViewOfControl(this, kNotesPaneId);
  if (!notes)
    return;
  TrackSpeechBlockEdits();
  appkit::TextStorage& storage = notes->Storage();
  const size_t textLength = storage.Length();
  // The default is an empty range at the end, which makes the replacement an append.
  appkit::TextRange16 target{textLength, 0};
  if (textLength == 0) {
    target = {0, 0};
  } else if (replace && record->speechStart != kNoSpeechRange &&
             record->speechEnd > record->speechStart && record->speechEnd <= textLength) {
    const appkit::TextRange16 range{record->speechStart, record->speechEnd - record->speechStart};
    // The remembered range holds the block only while the block's first line is still there.
    if (storage.Substring(range).rfind(kSpeechHeader, 0) == 0)
      target = range;
  }
  // The typist's selection stays: it moves with the text behind the change.
  appkit::TextRange16 selection = notes->SelectedRange();
  const size_t blockLength = appkit::Utf16Length(block);
  notes->ReplaceCharacters(target, block);
  // With a block at 100 to 150 replaced by 80 units, a caret at 180 moves to 180 - 50 + 80 = 210.
  // A caret before the end of the replaced range keeps its offset.
  if (selection.location >= target.End())
    selection.location = selection.location - target.length + blockLength;
  notes->SetSelectedRange(selection);
  // Set after the replacement, because the handler for character changes can shift the old range
  // while the text is being replaced.
  record->speechStart = static_cast<uint32_t>(target.location);
  record->speechEnd = static_cast<uint32_t>(target.location + blockLength);
}

void MainDialog::OnSpeechToTextStarted(const char* path) {
  // Appends a new block even if an older one is in the notes; the remembered range then names the
  // new one, which later texts replace. Nothing happens when another dictation is selected.
  if (Dictation* record = SelectedDictationAt(path))
    PutSpeechBlock(record, SpeechBlock(nullptr, false), false);
}

// For the selected dictation the text goes into the notes. For another listed one it is kept on
// the record until ShowSpeechToTextText writes it, and for one that is not listed it is dropped.
void MainDialog::OnSpeechToTextText(const char* path, const char* text, bool final) {
  Dictation* record = SelectedDictationAt(path);
  if (!record) {
    // A temporary record with just the path filled in, made to look up the row.
    Dictation key;
    CopyBounded(key.path, path, sizeof key.path);
    const int row = FindRowOfDictation(&key);
    if (Dictation* listed = row >= 0 ? DictationOfRow(this, row) : nullptr) {
      // Each text replaces the one kept before it, so the record holds the latest one together
      // with its final mark.
      listed->speechText.AssignCString(text);
      listed->speechFinal = final ? 1 : 0;
    }
    return;
  }
  PutSpeechBlock(record, SpeechBlock(text, final), true);
  if (!final)
    return;
  // Saved before the list is refreshed; partial texts return above and are not saved here.
  SaveNotes();
  // An empty final text still replaces the waiting line, but no completion is announced.
  if (*text) {
    char name[kPathSize];
    record->GetString(Dictation::kFileSection, "name", "", name);
    char notice[LMessageBox::kTextSize * 2];
    snprintf(notice, sizeof notice, kSpeechCompleted, name);
    Notify(kNewDictationNotice, notice);
  }
  // The first selected row is noted so the refresh can select it again; UINT32_MAX stands for no
  // selection and becomes -1.
  const uint32_t first = ListGetFirstSelected(this, kDictationListId);
  // The typist may be typing on into the notes the text went into.
  KeyboardKeeper keep(*this);
  RefreshDictationList(first == UINT32_MAX ? -1 : static_cast<int>(first));
}

void MainDialog::ShowSpeechToTextText(Dictation* record) {
  if (!record || record->speechText.IsEmpty())
    return;
  PutSpeechBlock(record, SpeechBlock(record->speechText.c_str(), record->speechFinal != 0), true);
  // Emptied once written, so showing the record again does not put the same text in twice.
  record->speechText.Empty();
}

// The notice is itself a small file that names a dictation by sender and number. It is used up
// here, whatever the user answers, and the question is asked for each stored dictation with the
// same two numbers.
void MainDialog::OnCancelNotice(const char* path) {
  if (!FileExists(path))
    return;
  int64_t senderId = 0;
  int64_t number = 0;
  {
    Dictation notice(path);
    senderId = IniFile::GetInt64(path, Dictation::kFileSection, "senderid", 0);
    number = IniFile::GetInt64(path, Dictation::kFileSection, "number", 0);
    // Both numbers have been read by now; they could not be read after the notice's files are
    // gone.
    notice.DeleteFiles();
  }
  const uint32_t first = ListGetFirstSelected(this, kDictationListId);
  // Searches a fresh list from the folder rather than the rows on screen, so a match need not be
  // listed at the moment.
  DictationList loaded;
  loaded.LoadFromFolder(0);
  bool deleted = false;
  for (Dictation* record = loaded.head; record; record = record->next) {
    if (!FileExists(record->path) ||
        IniFile::GetInt64(record->path, Dictation::kFileSection, "senderid", 0) != senderId ||
        IniFile::GetInt64(record->path, Dictation::kFileSection, "number", 0) != number)
      continue;
    ShowAllWindows();
    char sender[kPathSize];
    char name[kPathSize];
    record->GetString(Dictation::kFileSection, "sendername", "Unknown", sender);
    record->GetString(Dictation::kFileSection, "name", "", name);
    char question[LMessageBox::kTextSize * 3];
    snprintf(question, sizeof question, kCancelNoticeText, sender, name);
    if (!LMessageBox::ConfirmIrreversible(GetView(), question, kMessagesCaption, "Delete"))
      continue;
    // The player lets go of its source before the files are deleted, as the dictation may be the
    // one loaded.
    playerGlue.Unload();
    SaveNotes();
    record->Save();
    record->DeleteFiles();
    deleted = true;
  }
  // One refresh after the loop covers every deletion, and none is made when the user kept all of
  // them.
  if (deleted)
    RefreshDictationList(first == UINT32_MAX ? -1 : static_cast<int>(first));
}

void MainDialog::OnSyncEnded() {
  largeToolbar.SetItemLabel(kThreadMsgSyncItem, "Sync");
  largeToolbar.SelectItem(kThreadMsgSyncItem, false);
  const int rows = ListGetRowCount(this, kDictationListId);
  // The priority columns of all rows are set again, since a sync may have changed the records
  // behind them.
  for (int row = 0; row < rows; ++row) {
    if (Dictation* record = DictationOfRow(this, row))
      SetPriorityColumns(record, row);
  }
}

void MainDialog::OnKeyPrompt(const void* bytes, uint64_t length) {
  // The load worker waits for an answer whatever happens here.
  uint32_t answer = 1;
  const char* name = static_cast<const char*>(bytes);
  const char* end = name ? static_cast<const char*>(memchr(name, 0, length)) : nullptr;
  uint32_t senderId = 0;
  // The path, its zero and the 4 bytes of the sender's number must fit: a path of 10 characters
  // needs 15 bytes. A shorter payload asks nothing.
  if (end && static_cast<uint64_t>(end - name) + 1 + sizeof senderId <= length) {
    memcpy(&senderId, end + 1, sizeof senderId);
    char question[LMessageBox::kTextSize * 2];
    snprintf(question, sizeof question, kKeyPromptText, name);
    if (LMessageBox::ShowWithButtons(GetView(), question, kKeyPromptCaption, "Set Key", "Cancel"))
      answer = 1 + static_cast<uint8_t>(ShowUserKeyDialog(this, static_cast<int>(senderId)));
  }
  // Reached on every path through the method; without this store the load worker would go on
  // waiting.
  KeyPromptAnswer().store(answer);
}

// The player is stopped and the notes are saved before the question, so both hold even when the
// user keeps the dictation. A file that is already gone ends it without a question.
void MainDialog::OnServerDeletion(const char* path) {
  const uint32_t first = ListGetFirstSelected(this, kDictationListId);
  playerGlue.Stop();
  SaveNotes();
  if (!FileExists(path))
    return;
  Dictation record(path);
  char name[kPathSize];
  record.GetString(Dictation::kFileSection, "name", "", name);
  char question[LMessageBox::kTextSize * 2];
  snprintf(question, sizeof question, kServerDeletedText, name);
  if (!LMessageBox::ConfirmIrreversible(GetView(), question, kServerDeletedCaption, "Delete"))
    return;
  // The source is released before its files are deleted.
  playerGlue.Unload();
  record.DeleteFiles();
  RefreshDictationList(first == UINT32_MAX ? -1 : static_cast<int>(first));
}

void MainDialog::OnLowDiskSpace() {
  LGuiImage warning;
  if (warning.LoadResource(kDiskWarningImage))
    statusBar.parts[kDiskWarningPart].image = warning;
  // The text is shown even when the image could not be loaded.
  SetStatusPartText(&statusBar, kDiskLowStatus, kDiskWarningPart);
  // A data folder on a volume that is gone (and not reachable) is measured on the root volume.
  const char* folder = StoreSettings::Instance().currentFolder;
  const char* measured = *folder && FileExists(folder) ? folder : "/";
  // Whole megabytes, rounded down: 1572864 free bytes are shown as 1.
  const uint64_t freeMegabytes = FreeDiskSpaceBytes(measured) / kBytesPerMegabyte;
  char text[LMessageBox::kTextSize];
  snprintf(text, sizeof text, kDiskLowText, static_cast<int>(freeMegabytes));
  // The text is made now, so the number shown is the free space when the message came, not when
  // the typist paused.
  WhenTypistPauses(
      [this, shown = std::string(text)] { ShowMessage(this, shown.c_str(), kDiskLowCaption); });
}

// A recorder window that exists but has been closed does not count as shown.
bool MainDialog::IsDockRecorderShown() {
  return dockRecordingDialog != nullptr && dockRecordingDialog->IsOpen();
}

void MainDialog::PlayNoticeSound(const char* path) {
  if (!path || !*path)
    return;
  const char* extension = strrchr(path, '.');
  // The extension decides the reader, without regard to case; a file with another extension or
  // none is tried as WAV.
  const bool aiff =
      extension && (strcasecmp(extension, ".aif") == 0 || strcasecmp(extension, ".aiff") == 0);
  LSoundSource source = aiff ? OpenAiffFile(path) : OpenWavFile(path);
  if (source.GetStatus() != kSourceUsable)
    return;
  // Set before the source starts, so that the notifications of this sound carry the cookie and are
  // not taken for those of a dictation.
  player.cookie = kNoticeSoundCookie;
  (void)player.SetDevice(DictationPlayer::OutputDeviceFromSettings());
  player.output.SetVolume(DictationPlayer::OutputVolumeFromSettings());
  (void)player.SetSource(source, 0);  // a notice that cannot play is left out
}

// Notice sounds do not change the transport controls, and once the window is being destroyed there
// are no controls to update.
void MainDialog::OnStarted(int64_t cookie) {
  if (cookie != kNoticeSoundCookie && state_ != MainDialogState::kDestroyed)
    UpdateUI();
}

void MainDialog::OnStopped(int64_t cookie) {
  // The player glue stops once more as the window object goes; the controls are gone then.
  if (cookie == kNoticeSoundCookie || state_ == MainDialogState::kDestroyed)
    return;
  // A stopped player has no level: the last block's level would otherwise stay on the meter.
  LDBDisplayHorizontal::Levels silence = levelMeter.GetLevels();
  for (int i = 0; i < silence.count; ++i)
    silence.levels[i] = kSilentLevel;
  levelMeter.SetLevels(silence);
  levelMeter.Invalidate();
  UpdateUI();
  transportState = 0;
  // The end sound is for a dictation that has run to its end; a stop halfway leaves the position
  // below the length and stays silent.
  if (selectedDictation && length > 0 && position >= length &&
      IsSettingOn(kMainSettingsKey, "DictationEndplaysnd")) {
    char sound[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString(kMainSettingsKey, "DictationEndplaysndwav", "", sound);
    // No loop follows: the notice's own stop comes back with its cookie and returns at the top of
    // this method.
    PlayNoticeSound(sound);
  }
  UpdateTransportButtons();
}

void MainDialog::OnPosition(LSoundTime* positionMs, int64_t cookie) {
  if (cookie == kNoticeSoundCookie || !positionMs || !IsDictationPlaying())
    return;
  // A position below zero is taken as the start.
  position = *positionMs < 0 ? 0 : *positionMs;
  // A player tells its position some ninety times a second; the display changes ten times.
  if (position <= length && length == shownLength_ && PositionPercent() == shownPosition &&
      shownLine_.At(position) / 100 == shownTenth_)
    return;
  // Reached when the percentage, the tenth of a second or the length differs from what is shown:
  // times of 12340 and 12390 ms both give tenth 123, while 12400 gives 124. A position past the
  // length is displayed each time.
  RefreshPositionDisplay();
}

// The meter shows the dictation's sound, so the levels of a notice are ignored.
void MainDialog::OnLevels(LDBMultiChannel<LdB<signed char> >* levels, int64_t cookie) {
  if (cookie != kNoticeSoundCookie && levels)
    levelMeter.SetLevels(*levels);
}

void MainDialog::SetStatusText(const char* text, int line) {
  if (line != 0)
    return;
  // An own copy, because posted work can run after the caller's buffer is gone.
  std::string shown = text ? text : "";
  OnMainThreadOf(this, [this, shown] { SetStatusPartText(&statusBar, shown.c_str(), 0); });
}

// Can be called from a worker thread, as the value is handed over to the main thread.
void MainDialog::SetProgress(double fraction) {
  OnMainThreadOf(this, [this, fraction] { statusBar.SetProgress(fraction); });
}

void MainDialog::BeginIndeterminate() {
  OnMainThreadOf(this, [this] {
    statusBar.ShowProgress(true);
    statusBar.SetProgressIndeterminate();
  });
}

// Undoes BeginIndeterminate: the progress is cleared first and the indicator then hidden.
void MainDialog::EndIndeterminate() {
  OnMainThreadOf(this, [this] {
    statusBar.ClearProgress();
    statusBar.ShowProgress(false);
  });
}
