/*
 * Keeps a record's attachments as a linked list that mirrors a section of its key file, with the
 * files themselves beside that key file. Only names are stored: MakeSafeName turns a name into a
 * path on loading and on adding, so both follow the same rules. Adding puts the file in place
 * first and lists the node afterwards. List changes set the record's modified mark, and reach the
 * key file only through Save.
 */
#include "dictation/record/attachment_list.h"

#include "platform/check/check.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/files/copy_or_replace_file.h"
#include "core/files/fd_io.h"
#include "core/files/file_lock.h"
#include "core/settings/ini_file.h"
#include "core/settings/ini_section_snapshot.h"
#include "core/text/short_string.h"
#include "dictation/record/dictation.h"
#include "dictation/record/dictation_window_owner.h"
#include "dictation/record/record_files.h"

namespace {

constexpr int kAttachmentLockTimeoutMs = 3000;
constexpr char kUnnamedAttachment[] = "Attachment";
// The longest extension kept whole when a name is shortened to fit its path.
constexpr size_t kMaxKeptExtension = 16;
// How often a reserved name is changed before the name is refused.
constexpr int kMaxRenames = 4;

// "_<digits>.owf", the name of a channel file.
bool IsChannelFileSuffix(const char* name) {
  // At least one digit must follow the underscore, and nothing may stand between the digits and
  // the extension: "_12.owf" matches, "_.owf" and "_12a.owf" do not.
  if (name[0] != '_' || !isdigit(static_cast<unsigned char>(name[1])))
    return false;
  const char* p = name + 1;
  while (isdigit(static_cast<unsigned char>(*p)))
    ++p;
  return strcasecmp(p, ".owf") == 0;
}

// Whether "<base><name>" would be one of the record's own files.
bool IsReservedName(const Dictation& record, const char* name, const char* path) {
  static const char* const kReserved[] = {".dat", ".wav", ".txt", ".orig", ".lck"};
  for (const char* reserved : kReserved) {
    // Case is ignored, so ".WAV" is refused like ".wav".
    if (strcasecmp(name, reserved) == 0)
      return true;
  }
  if (IsChannelFileSuffix(name))
    return true;
  // The media file is compared by its whole path, since its name need not be among those listed
  // above.
  char media[kPathSize];
  record.GetMediaPath(media);
  return strcmp(media, path) == 0;
}

// Cuts `name` so that `room` characters hold it, keeping a short extension whole.
void ShortenName(char* name, size_t room) {
  size_t length = strlen(name);
  if (length <= room)
    return;
  const char* dot = strrchr(name, '.');
  size_t extension = dot ? strlen(dot) : 0;
  // An extension that is long, or that would leave no character of the name before it, is not
  // kept; the name is then simply cut at the end.
  if (extension == 0 || extension > kMaxKeptExtension || extension >= room) {
    name[room] = 0;
    return;
  }
  // "minutes.docx" with room for 8 characters becomes "min.docx": the 5 characters of ".docx" and
  // the terminator move to index 3. The ranges may overlap, hence memmove.
  memmove(name + room - extension, dot, extension + 1);
}

// Whether two paths name one file (the same device and inode).
bool IsSameFile(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

// Both outputs need kPathSize bytes. The path is written on each attempt and the name only on
// success, so after a refusal the path may hold a rejected candidate.
bool AttachmentList::MakeSafeName(const char* requested, char* name, char* path) const {
  const char* datPath = record_->path;
  if (!*datPath)
    return false;
  char base[kPathSize];
  if (!PathChangeExtension(base, datPath, ""))
    return false;
  // What the path limit leaves after the record's base path; under 2 there would be no space for a
  // "_" and one more character.
  size_t room = kPathMaxChars - strlen(base);
  if (room < 2)
    return false;
  char safe[kPathSize];
  if (!PathToSafeFileName(requested, safe))
    CopyBounded(safe, kUnnamedAttachment, sizeof safe);
  for (int attempt = 0;; ++attempt) {
    // Repeated on each attempt, because the "_" added below makes the name one character longer.
    // "_1.owf" becomes "__1.owf", which no longer has a digit after the first underscore.
    ShortenName(safe, room);
    if (!RecordSiblingPath(datPath, safe, path))
      return false;
    if (!IsReservedName(*record_, safe, path))
      break;
    if (attempt == kMaxRenames)
      return false;
    // "_" in front never names one of the record's files.
    char prefixed[kPathSize] = "_";
    CopyBounded(prefixed + 1, safe, sizeof prefixed - 1);
    CopyBounded(safe, prefixed, sizeof safe);
  }
  CopyBounded(name, safe, kPathSize);
  return true;
}

void AttachmentList::Load() {
  nodes_.Clear();
  const char* datPath = record_->path;
  if (!*datPath)
    return;
  const IniSectionSnapshot section(datPath, kSection);
  // A negative count becomes 0, and the range 0 to -1 below is then empty.
  const int count = std::clamp(section.GetInt("count", 0), 0, kMaxEntries);
  for (int i : section.KeyNumbers("", 0, count - 1)) {
    char key[16];
    snprintf(key, sizeof key, "%d", i);
    char stored[IniFile::kValueSize];
    section.GetString(key, "", stored);
    if (!*stored)
      continue;  // a count above the names that are there
    auto* node = new AttachmentNode;
    // The path is rebuilt from the record's present location, so the key file stays valid when the
    // record and its files are moved together.
    if (!MakeSafeName(stored, node->name, node->path)) {
      delete node;
      continue;
    }
    Append(node);
  }
}

void AttachmentList::Save() {
  const char* datPath = record_->path;
  if (!*datPath)
    return;
  IniFile::WriteString(datPath, kSection, nullptr, nullptr);  // drops the stale keys
  int count = 0;
  for (AttachmentNode* node = nodes_.head; node; node = node->next) {
    char key[16];
    // Numbered by position in the list, so a removed attachment leaves no gap: three nodes give
    // the keys 0, 1, 2 and a count of 3.
    snprintf(key, sizeof key, "%d", count++);
    IniFile::WriteString(datPath, kSection, key, node->name);
  }
  IniFile::WriteInt(datPath, kSection, "count", count);
}

AttachmentNode* AttachmentList::Find(const char* path) const {
  for (AttachmentNode* node = nodes_.head; node; node = node->next) {
    if (strcmp(node->path, path) == 0)
      return node;
  }
  return nullptr;
}

// Takes ownership of the node. Load comes through here too, so reading an entry also sets the
// modified mark.
void AttachmentList::Append(AttachmentNode* node) {
  nodes_.PushBack(node);
  record_->modified = 1;
}

bool AttachmentList::Add(DictationWindowOwner* owner,
                         const char* name,
                         const char* sourcePath,
                         char* outPath) {
  char safeName[kPathSize];
  if (!MakeSafeName(name, safeName, outPath)) {
    outPath[0] = 0;
    return false;
  }
  // Looked up by the finished path, since two different requested names can become the same one
  // once made safe.
  AttachmentNode* existing = Find(outPath);
  // The attachment's own file offered again: there is nothing to copy or to ask.
  if (existing && IsSameFile(sourcePath, outPath))
    return true;
  if (existing) {
    int answer =
        owner ? owner->AskMessageBox(kExistsCaption, kExistsText, "Overwrite", "Cancel", nullptr)
              : 0;
    if (answer != kMessageBoxFirstButton) {
      outPath[0] = 0;
      return false;
    }
  }
  // The copy is written beside the target and renamed over it, so a failed copy leaves the old
  // attachment whole.
  if (!CopyOrReplaceFile(sourcePath, outPath)) {
    outPath[0] = 0;
    return false;
  }
  // Unlink and not Remove, which would delete the file just copied to this path.
  if (existing)
    Unlink(existing);  // its file is the new one now
  auto* node = new AttachmentNode;
  CopyBounded(node->name, safeName, sizeof node->name);
  CopyBounded(node->path, outPath, sizeof node->path);
  Append(node);
  return true;
}

bool AttachmentList::AddFromMemory(const char* name, const uint8_t* bytes, uint64_t size) {
  auto* node = new AttachmentNode;
  // A name already listed is refused without asking, as there is no owner here to put the question
  // to.
  if (!MakeSafeName(name, node->name, node->path) || Find(node->path)) {
    delete node;
    return false;
  }
  // Opened without O_TRUNC: the file is emptied only after the exclusive lock is held, so a reader
  // holding a share lock does not see it cut short.
  int fd = open(node->path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  bool written = fd != -1 && FlockWithRetry(fd, LOCK_EX | LOCK_NB, kAttachmentLockTimeoutMs) == 0 &&
                 ftruncate(fd, 0) == 0 && WriteFully(fd, bytes, size);
  if (fd != -1)
    close(fd);
  if (!written) {
    unlink(node->path);
    delete node;
    return false;
  }
  Append(node);
  return true;
}

void AttachmentList::Remove(AttachmentNode* node) {
  char path[kPathSize];
  // Unlink frees the node, so its path is copied first; the file is deleted only if the node
  // really was in this list.
  CopyBounded(path, node->path, sizeof path);
  if (Unlink(node))
    unlink(path);
}

bool AttachmentList::Unlink(AttachmentNode* node) {
  // Walks the links rather than the nodes, so the head needs no special case. The given pointer is
  // only compared until it is found.
  for (AttachmentNode** link = &nodes_.head; *link; link = &(*link)->next) {
    if (*link != node)
      continue;
    *link = node->next;
    delete node;
    record_->modified = 1;
    return true;
  }
  return false;
}

// Changes nothing, so a caller can refuse a move before any file or path has been touched.
bool AttachmentList::FitIn(const char* folder) const {
  for (const AttachmentNode* node = nodes_.head; node; node = node->next) {
    char fileName[kPathSize];
    char moved[kPathSize];
    if (!PathGetFileName(fileName, node->path) || !PathJoin(moved, folder, fileName, ""))
      return false;
  }
  return true;
}

void AttachmentList::MoveTo(const char* folder) {
  for (AttachmentNode* node = nodes_.head; node; node = node->next) {
    // The file name is copied out first because PathJoin writes over the path it came from. Only
    // paths change here; no file is moved.
    char fileName[kPathSize];
    TARVEL_CHECK(PathGetFileName(fileName, node->path) &&
                 PathJoin(node->path, folder, fileName, ""));  // FitIn said so
  }
}
