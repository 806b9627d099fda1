// The usage-count file reader over arbitrary bytes: it never reads past the bytes given, keeps the
// table within 256 pairs (beyond what it held) and fills only pairs the bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/shell/usage_counts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes in a buffer of their own size, so a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<UsageCountEntry> table(3, UsageCountEntry{7, 7});
  UsageCounts::ReadCounts(bytes.data(), bytes.size(), table);
  if (table.size() > UsageCounts::kMaxPairs && table.size() != 3)
    abort();
  const size_t held = size < 4 ? 0 : (size - 4) / 8;
  for (size_t i = held; i < table.size(); ++i)
    if (i >= 3 && (table[i].id != 0 || table[i].count != 0))
      abort();
  return 0;
}
