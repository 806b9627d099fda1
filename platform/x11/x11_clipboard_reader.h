#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace appkit {

class X11Connection;

// Reads what another client holds on the CLIPBOARD selection, on a connection of its own, so
// that it can wait for the owner's answer (a bounded wait) on any thread without the main loop.
// Text is asked for as UTF8_STRING, then text/plain;charset=utf-8, then STRING (Latin-1), and
// is received whole or in INCR steps. Any thread; one read per object.
class X11ClipboardReader {
 public:
  // How long the owner may take to answer one request or send one INCR step.
  static constexpr int kAnswerTimeoutMs = 3000;
  // Larger answers are refused (a runaway owner cannot exhaust memory).
  static constexpr size_t kMaxBytes = 256u << 20;

  explicit X11ClipboardReader(const std::string& displayName) : displayName_(displayName) {}

  // The text as UTF-8; nullopt when there is no owner, it offers no text or does not answer.
  std::optional<std::string> ReadText();
  // Whether the owner offers text (its TARGETS).
  bool OffersText();

  // INCR transfers received by all readers (tests).
  static int IncrTransfersForTesting() { return incrTransfers_.load(); }

 private:
  // Converts the selection to `target` into a property of ours and reads it; `type` and `format`
  // receive the type and the format the owner gave it (for INCR, its steps' format; 0 when they
  // differ).
  std::optional<std::string> Convert(X11Connection& connection,
                                     Atom target,
                                     Atom* type,
                                     int* format);

  std::string displayName_;
  static std::atomic<int> incrTransfers_;
};

}  // namespace appkit
