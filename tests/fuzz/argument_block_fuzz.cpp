// The single-instance channel's argument block over arbitrary bytes. As a received block: an
// argument that did not fit is found in a used slot without an end, and a block made safe to read
// has at most 128 arguments, each ended within its slot. As the arguments of a second launch (one
// a line): the block built from them gives back every argument whole, or is refused exactly when
// one of them is longer than a slot can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/single_instance.h"

namespace {

void CheckReceived(const uint8_t* data, size_t size) {
  auto block = std::make_unique<ArgumentBlock>();
  memcpy(block.get(), data, size < sizeof(ArgumentBlock) ? size : sizeof(ArgumentBlock));
  const uint32_t used = block->count < kMaxBlockArguments ? block->count : kMaxBlockArguments;
  uint32_t unfit = 0;
  if (FindUnfitArgument(*block, &unfit)) {
    if (unfit >= used || memchr(block->arguments[unfit], 0, kArgumentSlotBytes))
      abort();
  } else {
    for (uint32_t i = 0; i < used; ++i)
      if (!memchr(block->arguments[i], 0, kArgumentSlotBytes))
        abort();
  }
  TerminateArgumentSlots(block.get());
  if (block->count > kMaxBlockArguments || FindUnfitArgument(*block, &unfit))
    abort();
}

void CheckSent(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t start = 0; start <= text.size() && arguments.size() < 2 * kMaxBlockArguments;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  bool tooLong = false;
  for (const std::string& each : arguments) {
    argv.push_back(each.c_str());
    if (argv.size() <= kMaxBlockArguments && strlen(each.c_str()) >= kArgumentSlotBytes)
      tooLong = true;
  }
  auto block = std::make_unique<ArgumentBlock>();
  BuildArgumentBlock(static_cast<int>(argv.size()), argv.data(), block.get());
  uint32_t unfit = 0;
  if (FindUnfitArgument(*block, &unfit) != tooLong)
    abort();
  if (tooLong)
    return;
  const size_t kept = argv.size() < kMaxBlockArguments ? argv.size() : kMaxBlockArguments;
  if (block->count != kept)
    abort();
  for (size_t i = 0; i < kept; ++i)
    if (strcmp(block->arguments[i], argv[i]) != 0)
      abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckReceived(data, size);
  CheckSent(data, size);
  return 0;
}
