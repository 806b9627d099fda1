#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "core/text/containers.h"

class Dictation;
class DictationWindowOwner;

// One attachment of a record: its name as listed in the key file, and its file beside the key
// file ("<base><name>").
struct AttachmentNode {
  AttachmentNode* next = nullptr;
  char name[kPathSize] = {};
  char path[kPathSize] = {};
};

// The attachments of one record, in key-file order ([attachments] count, 0 .. count-1). Names
// from outside (containers, senders, the key file itself) are made safe before they become paths:
// no separators, control characters or leading dots, never one of the record's own file names,
// and short enough that the path is not cut. Owned by its record; the record's thread.
class AttachmentList {
 public:
  static constexpr char kSection[] = "attachments";
  static constexpr char kExistsCaption[] = "Attachment Exists";
  static constexpr char kExistsText[] =
      "An attachment with the same name already exists.\n\nOverwrite it?";
  // The most entries a key file's count may announce; more are not read.
  static constexpr int kMaxEntries = 10000;

  explicit AttachmentList(Dictation* record) : record_(record) {}
  AttachmentList(const AttachmentList&) = delete;
  AttachmentList& operator=(const AttachmentList&) = delete;

  AttachmentNode* head() const { return nodes_.head; }

  // Replaces the list with the key file's.
  void Load();
  // Writes the names under the keys 0 .. n-1 and the count; stale keys of a longer list go.
  void Save();
  void Clear() { nodes_.Clear(); }
  // The node whose full path is exactly `path`; null when there is none.
  AttachmentNode* Find(const char* path) const;
  // Copies the file `sourcePath` into the record as `name`. An attachment of that name is replaced
  // only when the user answers "Overwrite", and only once the copy is complete; the attachment's
  // own file given as the source changes nothing. True with the new file's path in `outPath`
  // (the new attachment last in the list); false with `outPath` empty and the record unchanged.
  [[nodiscard]] bool Add(DictationWindowOwner* owner,
                         const char* name,
                         const char* sourcePath,
                         char* outPath);
  // Stores `size` bytes as the attachment `name`; false when that name exists or the file cannot
  // be written.
  [[nodiscard]] bool AddFromMemory(const char* name, const uint8_t* bytes, uint64_t size);
  // Deletes the node's file and the node.
  void Remove(AttachmentNode* node);
  // Points every node's path at `folder`, keeping its file name.
  // Whether every attachment's path still fits once its file is in `folder`.
  [[nodiscard]] bool FitIn(const char* folder) const;
  // Points every attachment into `folder` (its files moved with the record); FitIn first.
  void MoveTo(const char* folder);

  // The stored name and path for the requested name `requested`; false when the record has no
  // path.
  [[nodiscard]] bool MakeSafeName(const char* requested, char* name, char* path) const;

 private:
  void Append(AttachmentNode* node);
  // Takes the node out of the list and frees it, leaving its file; false when it is not listed.
  bool Unlink(AttachmentNode* node);

  LList<AttachmentNode> nodes_;
  Dictation* record_;
};
