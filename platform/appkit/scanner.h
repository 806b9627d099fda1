#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace appkit {

// Reads numbers from a text, one after another from the current place (a byte offset). It skips
// nothing: a blank where a number should start makes the scan fail.
class Scanner {
 public:
  explicit Scanner(std::string text) : text_(std::move(text)) {}

  size_t ScanLocation() const { return location_; }
  void SetScanLocation(size_t location) { location_ = std::min(location, text_.size()); }
  bool IsAtEnd() const { return location_ >= text_.size(); }

  // An optional sign and at least one digit from the current place; the place moves past them.
  // A number beyond the int range gives the nearest end of the range. False (the place unmoved)
  // when no digit follows; `value` may be null.
  bool ScanInt(int* value);
  // At least one digit from the current place (no sign); the place moves past them. A number
  // beyond 64 bits gives the largest one. False (the place unmoved) when no digit follows.
  bool ScanUnsignedLongLong(uint64_t* value);

 private:
  std::string text_;
  size_t location_ = 0;
};

}  // namespace appkit
