// What other X clients hand over in properties, over arbitrary bytes: the input read as an atom
// list (TARGETS, XdndTypeList) and as the steps of an INCR transfer (parted by lines "%%", the
// first byte times 4 the size limit). The list holds exactly the input's whole longs; a transfer
// ends with every step up to the first empty one, or is refused once the steps pass the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/x11_selection_data.h"

using appkit::IncrementalTransfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<Atom> atoms = appkit::AtomList(input);
  if (atoms.size() != size / sizeof(long) ||
      appkit::PropertyValueBytes(32, atoms.size()) != atoms.size() * sizeof(long))
    abort();
  for (size_t i = 0; i < atoms.size(); ++i) {
    long atom;
    memcpy(&atom, data + i * sizeof(long), sizeof atom);
    if (atoms[i] != static_cast<Atom>(atom) || !appkit::HoldsAnyOf(atoms, {Atom(1), atoms[i]}))
      abort();
  }
  if (appkit::HoldsAnyOf(atoms, {}) || (atoms.empty() && appkit::HoldsAnyOf(atoms, {Atom(0)})))
    abort();

  const size_t limit = size ? size_t(data[0]) * 4 : 0;
  IncrementalTransfer transfer(limit);
  std::string expected;
  bool ended = false, tooLarge = false;
  for (size_t at = size ? 1 : 0; at <= size;) {
    size_t end = input.find("\n%%\n", at);
    if (end == input.npos)
      end = size;
    const std::string step = input.substr(at, end - at);
    at = end + 4;
    const IncrementalTransfer::State state = transfer.Add(step);
    if (!ended && !tooLarge) {
      ended = step.empty();
      expected += step;
      tooLarge = expected.size() > limit;
    }
    const IncrementalTransfer::State want = tooLarge ? IncrementalTransfer::State::kTooLarge
                                            : ended  ? IncrementalTransfer::State::kDone
                                                     : IncrementalTransfer::State::kReceiving;
    if (state != want || (!tooLarge && transfer.Data() != expected) ||
        (tooLarge && !transfer.Data().empty()))
      abort();
  }
  return 0;
}
