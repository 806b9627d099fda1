#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/pasteboard.h"
#include "platform/x11/x11_connection.h"

namespace appkit {

// The general pasteboard on the CLIPBOARD selection. When the program sets contents, it takes
// the selection and answers requests for TARGETS, TIMESTAMP, UTF8_STRING,
// text/plain;charset=utf-8 and STRING (Latin-1, '?' for what Latin-1 lacks); answers above
// kIncrThresholdBytes go in INCR steps. XFixes reports when another client takes the selection:
// the pasteboard's change count grows and reads fetch that client's text (X11ClipboardReader,
// kept until the next change). Owned by the back end; main thread except the bridge calls.
class X11Clipboard : public PasteboardBridge {
 public:
  // Answers larger than this are sent in INCR steps of kIncrStepBytes.
  static constexpr size_t kIncrThresholdBytes = 64 * 1024;
  static constexpr size_t kIncrStepBytes = 64 * 1024;
  // An INCR transfer whose requestor has not asked for the next step for this long is dropped.
  static constexpr int64_t kIncrIdleLimitMs = 10000;

  X11Clipboard(X11Connection& connection, std::string displayName);
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Connects the general pasteboard.
  void Start();

  // PasteboardBridge (any thread).
  void ContentsChanged(int64_t changeCount) override;
  std::optional<std::string> ReadForeign(const std::string& type) override;
  std::vector<std::string> ForeignTypes() override;

  bool OwnsSelection() const { return owner_; }
  // INCR transfers that were answered to the end (tests).
  int IncrTransfersServedForTesting() const { return incrServed_; }

 private:
  struct Transfer {
    ::Window requestor;
    Atom property;
    Atom type;
    std::string data;
    size_t offset = 0;
    bool finished = false;  // the last, empty step is out
    int64_t lastActivityMs;
  };

  bool HandleEvent(XEvent& event);
  void Claim();
  void Answer(const XSelectionRequestEvent& request);
  // Puts the answer for `target` into the property; false when the target is not offered.
  bool Convert(::Window requestor, Atom property, Atom target);
  void ContinueTransfer(const XPropertyEvent& event);
  void OtherOwner();

  X11Connection& connection_;
  std::string displayName_;
  X11Connection::HandlerId handler_ = 0;
  bool owner_ = false;
  Time ownedSince_ = CurrentTime;
  std::atomic<bool> claimPosted_{false};
  std::vector<Transfer> transfers_;
  int incrServed_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Foreign text, read once per pasteboard change (any thread).
  std::mutex cacheMutex_;
  int64_t cachedChangeCount_ = -1;
  std::optional<std::string> cachedText_;
};

}  // namespace appkit
