// Item-queue items and URL decoding over arbitrary bytes. The input is an item file: it is loaded,
// saved under another name and loaded again, which must give the same properties; the input as an
// item name must escape to a file name that unescapes to it, and the URL decoder must stay within
// its buffer.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/queue/item_queue.h"
#include "core/queue/item_queue_codec.h"
#include "core/text/bounded_text.h"
#include "core/text/url_escape.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

// name=value pairs of the item's live properties, in order.
std::string Properties(const QueueItem& item) {
  std::string all;
  for (QueueItemProperty* p = item.properties.head; p; p = p->next) {
    if (!p->deleted)
      all += std::string(p->name) + "=" + p->value.c_str() + "\n";
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string& folder = FuzzTempFolder();
  const std::string path = folder + "/in.dat";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1 || write(fd, data, size) != static_cast<ssize_t>(size))
    abort();
  close(fd);

  QueueItem item;
  if (ItemQueue::LoadItem(folder.c_str(), "in", item)) {
    const std::string loaded = Properties(item);
    CopyBounded(item.name, "out", sizeof item.name);
    item.dirty = true;
    for (QueueItemProperty* p = item.properties.head; p; p = p->next)
      p->changed = true;
    if (!ItemQueue::SaveItem(folder.c_str(), item))
      abort();
    QueueItem again;
    if (!ItemQueue::LoadItem(folder.c_str(), "out", again) || Properties(again) != loaded)
      abort();
    (void)ItemQueue::DeleteItem(folder.c_str(), "out");
  }
  unlink(path.c_str());

  const std::string name = text.substr(0, strnlen(text.c_str(), QueueItem::kNameSize - 1));
  char escaped[QueueItem::kNameSize];
  char unescaped[QueueItem::kNameSize];
  if (EscapeItemName(name.c_str(), escaped)) {
    UnescapeItemName(escaped, unescaped);
    if (name != unescaped)
      abort();
  }

  char decoded[64];
  BoundedText out{decoded, 0, sizeof decoded - 1};
  (void)UrlDecodeBounded(&out, text.c_str());
  if (out.length > sizeof decoded - 1)
    abort();
  return 0;
}
