// The zip directory reader over arbitrary bytes, with the entry checks of the safe unpacker.
#include <cstddef>
#include <cstdint>

#include "core/components/zip_directory.h"
#include "core/components/zip_extract.h"

namespace {

bool Visit(void* context, const ZipEntry& entry) {
  *static_cast<uint64_t*>(context) += entry.UnixMode() + entry.uncompressedSize;
  return IsSafeZipEntryName(entry.name, entry.nameLength) || entry.nameLength > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t sum = 0;
  (void)ZipDirectory::ParseBuffer(data, size, Visit, &sum);  // any input, any result
  return 0;
}
