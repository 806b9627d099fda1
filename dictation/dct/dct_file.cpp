#include "dictation/dct/dct_file.h"

#include <cstring>

#include "core/text/short_string.h"

namespace {

// `array` = a copy of `size` bytes (one byte at least, so the array always exists); false when
// the memory is refused.
bool CopyIntoArray(LArray<uint8_t>& array, const uint8_t* bytes, uint64_t size) {
  if (!array.Allocate(size ? size : 1))
    return false;
  if (size)
    memcpy(array.data, bytes, size);
  return true;
}

// Copies the text with each line end (CR, LF, CR LF or LF CR) replaced by `ending`.
void ConvertLineEnds(const char* bytes, uint64_t length, const char* ending, LLongString& out) {
  out.Empty();
  // Only a hint: the appends below grow the text themselves.
  (void)out.Reserve(length + length / 8 + 1);
  uint64_t start = 0;
  for (uint64_t i = 0; i < length; ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n')
      continue;
    out.AppendBytes(bytes + start, i - start);
    out.Append(ending);
    char following = i + 1 < length ? bytes[i + 1] : 0;
    if ((following == '\r' || following == '\n') && following != c)
      ++i;  // CR LF or LF CR: one line end
    start = i + 1;
  }
  out.AppendBytes(bytes + start, length - start);
}

}  // namespace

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

bool DctRecord::AddAttachment(const char* attachmentName, const uint8_t* bytes, uint64_t size) {
  auto* node = new DctAttachment;
  if (!CopyIntoArray(node->data, bytes, size)) {
    delete node;
    return false;
  }
  CopyBounded(node->name, attachmentName, sizeof node->name);
  node->size = size;
  attachments.PushBack(node);
  return true;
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

bool DctTask::AddChannel(const uint8_t* bytes, uint64_t size) {
  auto* node = new BlockListNode;
  if (!CopyIntoArray(node->buffer, bytes, size)) {
    delete node;
    return false;
  }
  node->size = size;
  channels.PushBack(node);
  return true;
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

void DctNotesFromFile(const char* bytes, uint64_t length, LLongString& out) {
  ConvertLineEnds(bytes, length, "\n", out);
}

void DctNotesToFile(const LLongString& notes, LLongString& out) {
  ConvertLineEnds(notes.c_str(), notes.length, "\r\n", out);
}
