#include "dictation/dct/dct_file.h"

#include <cstring>

#include "core/text/short_string.h"

void DctRecord::Reset() {
  noticeOnly = 0;
  senderId = 0;
  number = 0;
  name[0] = 0;
  for (char* field : fields)
    field[0] = 0;
  created = time(nullptr);
  priority = kDctDefaultPriority;
  notes.Release();
  attachments.Clear();
}

void DctRecord::AddAttachment(const char* attachmentName, const uint8_t* bytes, uint64_t size) {
  auto* node = new DctAttachment;
  CopyBounded(node->name, attachmentName, sizeof node->name);
  node->data.Allocate(size ? size : 1);
  if (size)
    memcpy(node->data.data, bytes, size);
  node->size = size;
  DctAttachment** tail = &attachments.head;
  while (*tail)
    tail = &(*tail)->next;
  *tail = node;
}

void DctFile::Reset() {
  DctRecord::Reset();
  version = 0;
  totalLength = 0;
  cipher = DctCipherState::kPlain;
}

DctTask::~DctTask() {
  explicit_bzero(key, sizeof key);
}

void DctTask::AddChannel(const uint8_t* bytes, uint64_t size) {
  auto* node = new BlockListNode;
  node->buffer.Allocate(size ? size : 1);
  if (size)
    memcpy(node->buffer.data, bytes, size);
  node->size = size;
  BlockListNode** tail = &channels.head;
  while (*tail)
    tail = &(*tail)->next;
  *tail = node;
}

int DctTask::ChannelCount() const {
  int count = 0;
  for (BlockListNode* node = channels.head; node; node = node->next)
    ++count;
  return count;
}

uint8_t DctKeyCheck(const char* key) {
  unsigned sum = 0;
  for (const char* p = key; *p; ++p)
    sum += static_cast<unsigned char>(*p);
  return static_cast<uint8_t>(sum & 0xFF);
}

namespace {

// Calls `emit(text, length)` for each run between line ends and `lineEnd()` for each line end.
template <typename Emit, typename LineEnd>
void SplitLines(const char* bytes, uint64_t length, Emit emit, LineEnd lineEnd) {
  uint64_t start = 0;
  for (uint64_t i = 0; i < length; ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n')
      continue;
    emit(bytes + start, i - start);
    lineEnd();
    if (i + 1 < length && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n') && bytes[i + 1] != c)
      ++i;  // CR LF or LF CR: one line end
    start = i + 1;
  }
  emit(bytes + start, length - start);
}

void ConvertLineEnds(const char* bytes, uint64_t length, const char* ending, LLongString& out) {
  out.Empty();
  out.Reserve(length + length / 8 + 1);
  SplitLines(
      bytes, length, [&](const char* run, uint64_t n) { out.AppendBytes(run, n); },
      [&] { out.Append(ending); });
}

}  // namespace

void DctNotesFromFile(const char* bytes, uint64_t length, LLongString& out) {
  ConvertLineEnds(bytes, length, "\n", out);
}

void DctNotesToFile(const LLongString& notes, LLongString& out) {
  ConvertLineEnds(notes.c_str(), notes.length, "\r\n", out);
}
