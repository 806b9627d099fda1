/*
 * Decodes property values that were already read into byte strings, and joins INCR steps until an
 * empty one ends the transfer or the limit stops it.
 */
#include "platform/x11/x11_selection_data.h"

#include <algorithm>
#include <cstring>

namespace appkit {

size_t PropertyValueBytes(int format, unsigned long count) {
  switch (format) {
    case 8:
      return count;
    case 16:
      return count * sizeof(short);
    case 32:
      return count * sizeof(long);
    default:
      return 0;
  }
}

std::vector<Atom> AtomList(const std::string& value) {
  std::vector<Atom> atoms(value.size() / sizeof(long));
  for (size_t i = 0; i < atoms.size(); ++i) {
    long atom;
    // Copied out because the string's bytes need not be aligned for a long.
    memcpy(&atom, value.data() + i * sizeof(long), sizeof atom);
    atoms[i] = static_cast<Atom>(atom);
  }
  return atoms;
}

bool HoldsAnyOf(const std::vector<Atom>& atoms, std::initializer_list<Atom> wanted) {
  return std::any_of(atoms.begin(), atoms.end(), [&](Atom atom) {
    return std::find(wanted.begin(), wanted.end(), atom) != wanted.end();
  });
}

IncrementalTransfer::State IncrementalTransfer::Add(const std::string& step) {
  if (state_ != State::kReceiving)
    return state_;
  // Held data never exceeds the limit, so the subtraction below cannot wrap: with limit 10 and 8
  // bytes held, 2 more fit and 3 are refused.
  if (step.empty()) {
    state_ = State::kDone;
  } else if (step.size() > limit_ - data_.size()) {
    state_ = State::kTooLarge;
    data_.clear();
  } else {
    data_ += step;
  }
  return state_;
}

}  // namespace appkit
