#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace appkit {

// What other clients hand over in window properties, as bytes: the length Xlib gives a property
// value in memory, atom lists (TARGETS, XdndTypeList) and transfers in INCR steps. Pure functions
// and plain objects; any thread.

// The bytes in memory of `count` items of `format` bits as XGetWindowProperty returns them:
// format 32 comes as longs, whatever their size; a format other than 8, 16 or 32 holds nothing.
size_t PropertyValueBytes(int format, unsigned long count);

// The atoms of a format-32 property value (longs in memory); a partial long at the end is
// dropped.
std::vector<Atom> AtomList(const std::string& value);

// Whether `atoms` holds any of `wanted`.
bool HoldsAnyOf(const std::vector<Atom>& atoms, std::initializer_list<Atom> wanted);

// A transfer in INCR steps put together: each new value of the property is one step and an empty
// step ends it. One that would grow past `limit` bytes is refused.
class IncrementalTransfer {
 public:
  enum class State { kReceiving, kDone, kTooLarge };

  explicit IncrementalTransfer(size_t limit) : limit_(limit) {}

  // Takes the next step; after kDone or kTooLarge further steps change nothing.
  State Add(const std::string& step);
  State Current() const { return state_; }
  // The steps so far, whole once the state is kDone; empty after kTooLarge.
  std::string& Data() { return data_; }

 private:
  size_t limit_;
  State state_ = State::kReceiving;
  std::string data_;
};

}  // namespace appkit
