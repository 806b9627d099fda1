#pragma once

#include <cstdint>
#include <ctime>

#include "core/files/path.h"
#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/node_lists.h"

// The DCT dictation container: one dictation (sender details, name, priority, notes, attachments
// and audio channels, each channel a complete WAV file) carried from a recorder to the typist,
// optionally enciphered with a key that both share. Little-endian; texts are length-prefixed
// ("pstrings" of at most 255 bytes).

inline constexpr uint16_t kDctMaxVersion = 3;
inline constexpr uint32_t kDctNoticeOnly = 1;
inline constexpr uint32_t kDctEnciphered = 2;
inline constexpr uint32_t kDctHasAttachments = 4;
inline constexpr int kDctMaxChannels = 32;
inline constexpr int kDctFieldCount = 10;
inline constexpr size_t kDctMaxTextBytes = 255;
inline constexpr uint8_t kDctDefaultPriority = 50;
// Offset of the total-length field.
inline constexpr uint64_t kDctLengthOffset = 2;

// Messages of the reader and writer.
inline constexpr char kDctLoadingTitle[] = "Loading DCT File: %s";
inline constexpr char kDctSavingTitle[] = "Saving DCT File: %s";
inline constexpr char kDctCannotOpen[] = "File could not be opened";
inline constexpr char kDctBadVersion[] = "Unsupported DCT file format version";
inline constexpr char kDctBadLength[] = "Invalid file length";
inline constexpr char kDctWrongKey[] = "Decryption key is incorrect";
inline constexpr char kDctNoChannels[] = "File contains no audio channels";
inline constexpr char kDctTooManyChannels[] = "File contains too many audio channels";
inline constexpr char kDctReadFailed[] = "File read failed";
inline constexpr char kDctWriteFailed[] = "File write failed";

// Cipher states of a loaded file.
enum class DctCipherState : uint32_t {
  kPlain = 0,
  kKeyMissing = 1,  // enciphered, no key given: only the plain header was read
  kKeyAccepted = 2,
  kKeyWrong = 3,
};

// One attachment of a container.
struct DctAttachment {
  DctAttachment* next = nullptr;
  LArray<uint8_t> data;
  uint64_t size = 0;
  char name[kPathSize] = {};
};

// The dictation a container carries. Owned by its task; one thread.
class DctRecord {
 public:
  uint8_t noticeOnly = 0;
  uint32_t senderId = 0;
  uint32_t number = 0;
  char name[kPathSize] = {};
  // sender name, e-mail, company, phone, cell, fax, address 1 .. 4
  char fields[kDctFieldCount][kPathSize] = {};
  time_t created = time(nullptr);
  uint8_t priority = kDctDefaultPriority;
  LLongString notes;
  LList<DctAttachment> attachments;

  DctRecord() = default;
  DctRecord(const DctRecord&) = delete;
  DctRecord& operator=(const DctRecord&) = delete;
  virtual ~DctRecord() = default;

  // Back to the defaults: no texts, no notes or attachments, created now, priority 50.
  virtual void Reset();
  // Appends an attachment (the bytes copied); false, with nothing appended, when the memory for
  // the copy is refused.
  [[nodiscard]] bool AddAttachment(const char* attachmentName, const uint8_t* bytes, uint64_t size);
};

// A container as read from or written to a file.
class DctFile : public DctRecord {
 public:
  uint16_t version = 0;
  uint32_t totalLength = 0;
  DctCipherState cipher = DctCipherState::kPlain;

  void Reset() override;
};

// One load or save: the file, the key (empty: none), the container and its audio channels, each a
// complete WAV file in memory. The key is wiped when the task goes.
struct DctTask {
  char path[kPathSize] = {};
  char key[kPathSize] = {};
  DctFile* file = nullptr;
  BlockList channels;

  DctTask() = default;
  DctTask(const DctTask&) = delete;
  DctTask& operator=(const DctTask&) = delete;
  ~DctTask();

  // Appends a channel (the bytes copied); false, with nothing appended, when the memory for the
  // copy is refused.
  [[nodiscard]] bool AddChannel(const uint8_t* bytes, uint64_t size);
  int ChannelCount() const;
};

// Sum of the key's bytes modulo 256: the check byte that lets a reader refuse a wrong key before
// deciphering anything.
uint8_t DctKeyCheck(const char* key);

// Line ends of notes: the file carries CR LF, memory "\n". Both accept CR, LF, CR LF and LF CR.
void DctNotesFromFile(const char* bytes, uint64_t length, LLongString& out);
void DctNotesToFile(const LLongString& notes, LLongString& out);
